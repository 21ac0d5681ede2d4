#pragma once
// The protocol's record of one step: two lines of text and where the matched
// and the inserted words stand in the second line.

#include <string>
#include <string_view>
#include <vector>

#include "engine/substitution.h"
#include "engine/run_controller.h"

namespace divere {

// One recorded step. Positions are 1-based in the step's second line.
struct TInfo {
  std::string Pattern;
  std::string Replacement;
  int PatternPos = 0;
  int ReplacementPos = 0;
};

// Builds the step's two lines into `ruleLine` and `workLine`, reusing their
// storage, and returns the positions of the coloured words:
//   ruleLine: 3: "ab" -> "d"
//   workLine:     "xaby" -> "xdy"
// The pattern is looked for in `workBefore` as it is now; when it is empty or
// absent, the replacement goes in front and both positions refer to the start.
void FormatStep(int row, const Substitution& s, std::string_view workBefore, std::string& ruleLine,
                std::string& workLine, int& patternPos, int& replacementPos);

// Style indices the protocol colours its lines with.
struct ProtocolStyles {
  char WorkLineStyle = 0;  // the whole second line of a step
  char RuleLineStyle = 0;  // the whole first line of a step
  char ChangeStyle = 0;    // the matched and the inserted words
};

// The line attribute string of protocol line `lineNo` (0-based) holding `line`:
// even lines in the rule style, odd lines in the work style with the words of
// step lineNo / 2 (when `info` has it) in the change style.
void ProtocolLineAttrs(int lineNo, std::string_view line, const std::vector<TInfo>& info,
                       const ProtocolStyles& styles, std::string& attrs);

// The protocol stops a run, with an error box, before its text passes this
// many bytes: a run that never ends must not take all of the memory.
inline constexpr std::size_t kMaxProtocolBytes = std::size_t{1} << 30;

// The protocol without a window: its lines and its records, for the
// command-line runner and until a text view shows them.
class ProtocolLog {
 public:
  explicit ProtocolLog(std::size_t maxBytes = kMaxProtocolBytes) : maxBytes_(maxBytes) {}

  void ClearProtocol();
  // Throws RunError when the step would take the protocol past its limit.
  void AddStep(int row, const Substitution& s, std::string_view workBefore);

  std::size_t LineCount() const { return lines_.size(); }
  const std::string& Line(std::size_t i) const { return lines_[i]; }
  const std::vector<TInfo>& InfoList() const { return info_; }

 private:
  std::vector<std::string> lines_;
  std::vector<TInfo> info_;
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
};

}  // namespace divere
