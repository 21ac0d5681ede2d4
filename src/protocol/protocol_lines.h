#pragma once
// The protocol's record of one step: two lines of text and where the matched
// and the inserted words stand in the second line. One definition for the
// protocol window and the command-line runner.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/substitution.h"

namespace divere {

// What colouring needs of one recorded step: where the matched pattern and
// the inserted replacement stand in the step's second line (1-based) and how
// long they are. The words themselves are in the line.
struct TInfo {
  int PatternPos = 0;
  int PatternLength = 0;
  int ReplacementPos = 0;
  int ReplacementLength = 0;
};

// Builds the step's two lines into `ruleLine` and `workLine`, reusing their
// storage, and returns where the coloured words stand:
//   ruleLine: 3: "ab" -> "d"
//   workLine:     "xaby" -> "xdy"
// `position` is where the step rewrote `workBefore` (0-based), as the engine
// found it; npos: the replacement went in front (an empty pattern, or one
// that no longer occurs after an edit). Nothing is searched here, so a step
// costs the two lines it writes.
void FormatStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
                std::string& ruleLine, std::string& workLine, TInfo& info);

// The lengths of the two lines FormatStep would build, without building them.
std::size_t StepLinesLength(int row, const Substitution& s, std::string_view workBefore, std::size_t position);

// The two halves of FormatStep, for a caller that keeps the second line
// elsewhere: the first line, and the second written to `out`, which has room
// for exactly WorkLineLength characters.
void FormatRuleLine(int row, const Substitution& s, std::string& ruleLine);
std::size_t RuleLineLength(int row, const Substitution& s);
// The second line's quotes, arrow and indent.
inline constexpr std::size_t kWorkLineFrame = 12;
// Where the step rewrote the old word: `at` 0-based, `removed` characters.
// A position outside the word (npos: none) puts the replacement in front.
struct RewrittenLetters {
  std::size_t at = 0;
  std::size_t removed = 0;
};
inline RewrittenLetters LettersRewritten(const Substitution& s, std::string_view workBefore, std::size_t position) {
  if (position == std::string_view::npos || position > workBefore.size()) return {};
  return {position, std::min(s.Pattern.size(), workBefore.size() - position)};
}
// Inline: the protocol counts every step's.
inline std::size_t WorkLineLength(const Substitution& s, std::string_view workBefore, std::size_t position) {
  const std::size_t removed = LettersRewritten(s, workBefore, position).removed;
  return kWorkLineFrame + 2 * workBefore.size() - removed + s.Replacement.size();
}
TInfo WriteWorkLine(const Substitution& s, std::string_view workBefore, std::size_t position, char* out);

// `count` characters of the second line from column `from` (0-based; fewer
// at its end) into `out`, without building the rest of it, and where the
// coloured words stand in the whole line: what a view shows of a line far
// longer than its width.
TInfo WorkLinePart(const Substitution& s, std::string_view workBefore, std::size_t position, std::size_t from,
                   std::size_t count, std::string& out);

// Style indices the protocol colours its lines with.
struct ProtocolStyles {
  char WorkLineStyle = 0;  // the whole second line of a step
  char RuleLineStyle = 0;  // the whole first line of a step
  char ChangeStyle = 0;    // the matched and the inserted words
};

// The line attribute string of protocol line `lineNo` (0-based) holding
// `line`: even lines in the rule style; odd lines in the work style, with the
// words of the step's record `info` (when there is one) in the change style.
// A range that does not lie inside the line colours nothing.
void ProtocolLineAttrs(int lineNo, std::string_view line, const TInfo* info, const ProtocolStyles& styles,
                       std::string& attrs);
// The same for `partLength` characters from column `from` of a line of
// `lineLength` characters.
void ProtocolLineAttrsPart(int lineNo, std::size_t lineLength, std::size_t from, std::size_t partLength,
                           const TInfo* info, const ProtocolStyles& styles, std::string& attrs);

}  // namespace divere
