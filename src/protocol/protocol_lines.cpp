/*
 * Builds the two protocol lines of a step, the rule line and the work line, and finds where the
 * matched and inserted words stand in the work line. The length functions add up the same pieces
 * the writers put down, so a caller can size a buffer, build into it, or take only a window of a
 * long work line through WorkLinePart; ProtocolLineAttrsPart turns a TInfo into one style
 * character per column.
 */
#include "protocol/protocol_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace divere {
namespace {
constexpr std::string_view kArrow = "\" -> \"";   // between the two words of a line
constexpr std::string_view kWorkIndent = "    \"";  // four blanks and a quote

// Counts what to_chars writes for row, a minus sign included, so that RuleLineLength agrees with
// FormatRuleLine.
std::size_t DecimalLength(int row) {
  char digits[16];
  return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, row).ptr - digits);
}

// Where the coloured words stand in the work line. P is the 1-based match
// position, 1 when the replacement went in front; the old word starts at
// column 6 and the new one at L + 12.
TInfo InfoOf(const Substitution& s, std::string_view workBefore, const RewrittenLetters& r) {
  // With workBefore "xaby", position 1 and pattern "ab", p is 2: PatternPos is 7, the a, and
  // ReplacementPos is 4 + 11 + 2 = 17, the d of "xdy". At npos p is 1 and PatternLength 0, so only
  // the replacement is coloured.
  const int p = static_cast<int>(r.at) + 1;
  TInfo info;
  info.PatternPos = p + 5;
  info.PatternLength = static_cast<int>(r.removed);
  info.ReplacementPos = static_cast<int>(workBefore.size()) + 11 + p;
  info.ReplacementLength = static_cast<int>(s.Replacement.size());
  return info;
}

char* Put(char* out, std::string_view text) {
  // memcpy wants valid pointers even for zero bytes, and an empty view's data() may be null.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}
}  // namespace

// Five characters of indent, six of arrow and the closing quote must add up to the header's frame.
static_assert(kWorkLineFrame == kWorkIndent.size() + kArrow.size() + 1);

std::size_t RuleLineLength(int row, const Substitution& s) {
  return DecimalLength(row) + 3 + s.Pattern.size() + kArrow.size() + s.Replacement.size() + 1;
}

std::size_t StepLinesLength(int row, const Substitution& s, std::string_view workBefore, std::size_t position) {
  return RuleLineLength(row, s) + WorkLineLength(s, workBefore, position);
}

void FormatRuleLine(int row, const Substitution& s, std::string& ruleLine) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, row);
  ruleLine.assign(digits, end);
  ruleLine += ": \"";
  ruleLine += s.Pattern;
  ruleLine += kArrow;
  ruleLine += s.Replacement;
  ruleLine += '"';
}

// Writes exactly WorkLineLength characters and no terminator; out must have that room.
TInfo WriteWorkLine(const Substitution& s, std::string_view workBefore, std::size_t position, char* out) {
  const RewrittenLetters r = LettersRewritten(s, workBefore, position);
  out = Put(out, kWorkIndent);
  out = Put(out, workBefore);
  out = Put(out, kArrow);
  out = Put(out, workBefore.substr(0, r.at));
  out = Put(out, s.Replacement);
  out = Put(out, workBefore.substr(r.at + r.removed));
  *out = '"';
  return InfoOf(s, workBefore, r);
}

TInfo WorkLinePart(const Substitution& s, std::string_view workBefore, std::size_t position, std::size_t from,
                   std::size_t count, std::string& out) {
  const RewrittenLetters r = LettersRewritten(s, workBefore, position);
  const std::string_view pieces[] = {kWorkIndent, workBefore, kArrow, workBefore.substr(0, r.at), s.Replacement,
                                     workBefore.substr(r.at + r.removed), "\""};
  out.clear();
  std::size_t at = 0;  // where the piece starts in the line
  // A piece ending at or before from is passed over; the others are cut to what count still lacks.
  // From 3, count 4: the indent gives a blank and the quote, the word "xaby" gives "xa", and the
  // loop stops.
  for (std::string_view piece : pieces) {
    if (out.size() >= count) break;
    const std::size_t end = at + piece.size();
    if (end > from) {
      const std::size_t skip = from > at ? from - at : 0;
      out.append(piece.substr(skip, count - out.size()));
    }
    at = end;
  }
  return InfoOf(s, workBefore, r);
}

void FormatStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
                std::string& ruleLine, std::string& workLine, TInfo& info) {
  FormatRuleLine(row, s, ruleLine);
  workLine.resize(WorkLineLength(s, workBefore, position));
  info = WriteWorkLine(s, workBefore, position, workLine.data());
}

void ProtocolLineAttrs(int lineNo, std::string_view line, const TInfo* info, const ProtocolStyles& styles,
                       std::string& attrs) {
  ProtocolLineAttrsPart(lineNo, line.size(), 0, line.size(), info, styles, attrs);
}

void ProtocolLineAttrsPart(int lineNo, std::size_t lineLength, std::size_t from, std::size_t partLength,
                           const TInfo* info, const ProtocolStyles& styles, std::string& attrs) {
  // Even lines are rule lines and take no colour from info.
  if (lineNo % 2 == 0) {
    attrs.assign(partLength, styles.RuleLineStyle);
    return;
  }
  attrs.assign(partLength, styles.WorkLineStyle);
  if (!info) return;  // a line without a record stays plain
  // Colours a 1-based range, only where it lies inside the line, and of it
  // what lies in the part.
  auto colour = [&](int pos, int length) {
    if (length <= 0 || pos < 1) return;
    const std::size_t a = static_cast<std::size_t>(pos) - 1;
    const std::size_t n = static_cast<std::size_t>(length);
    // A range reaching past the line's end colours nothing rather than being cut. One at column 7
    // of length 2 covers columns 6 and 7 counted from 0; a part from column 7 colours only its own
    // first character.
    if (a > lineLength || n > lineLength - a) return;
    const std::size_t lo = std::max(a, from), hi = std::min(a + n, from + partLength);
    if (lo < hi) attrs.replace(lo - from, hi - lo, hi - lo, styles.ChangeStyle);
  };
  colour(info->PatternPos, info->PatternLength);
  colour(info->ReplacementPos, info->ReplacementLength);
}

}  // namespace divere
