#include "protocol/protocol_lines.h"

#include <charconv>

namespace divere {
namespace {
constexpr std::string_view kArrow = "\" -> \"";   // between the two words of a line
constexpr std::string_view kWorkIndent = "    \"";  // four blanks and a quote

std::size_t DecimalLength(int row) {
  char digits[16];
  return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, row).ptr - digits);
}
}  // namespace

std::size_t StepLinesLength(int row, const Substitution& s, std::string_view workBefore, std::size_t position) {
  const std::size_t rule = DecimalLength(row) + 3 + s.Pattern.size() + kArrow.size() + s.Replacement.size() + 1;
  const std::size_t work =
      kWorkIndent.size() + workBefore.size() + kArrow.size() + LengthAfter(s, workBefore, position) + 1;
  return rule + work;
}

void FormatStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
                std::string& ruleLine, std::string& workLine, TInfo& info) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, row);
  ruleLine.assign(digits, end);
  ruleLine += ": \"";
  ruleLine += s.Pattern;
  ruleLine += kArrow;
  ruleLine += s.Replacement;
  ruleLine += '"';

  const bool inFront = position == std::string_view::npos || position > workBefore.size();
  const std::size_t at = inFront ? 0 : position;
  const std::size_t removed = inFront ? 0 : std::min(s.Pattern.size(), workBefore.size() - at);
  workLine.clear();
  workLine.reserve(kWorkIndent.size() + 2 * workBefore.size() + kArrow.size() + s.Replacement.size() + 1);
  workLine += kWorkIndent;
  workLine += workBefore;
  workLine += kArrow;
  workLine.append(workBefore.substr(0, at));
  workLine += s.Replacement;
  workLine.append(workBefore.substr(at + removed));
  workLine += '"';

  // P is the 1-based match position, 1 when the replacement went in front;
  // the old word starts at column 6 and the new one at L + 12.
  const int p = static_cast<int>(at) + 1;
  info.PatternPos = p + 5;
  info.PatternLength = static_cast<int>(removed);
  info.ReplacementPos = static_cast<int>(workBefore.size()) + 11 + p;
  info.ReplacementLength = static_cast<int>(s.Replacement.size());
}

void ProtocolLineAttrs(int lineNo, std::string_view line, const TInfo* info, const ProtocolStyles& styles,
                       std::string& attrs) {
  if (lineNo % 2 == 0) {
    attrs.assign(line.size(), styles.RuleLineStyle);
    return;
  }
  attrs.assign(line.size(), styles.WorkLineStyle);
  if (!info) return;  // a line without a record stays plain
  // Colours a 1-based range, only where it lies inside the line.
  auto colour = [&](int pos, int length) {
    if (length <= 0 || pos < 1) return;
    const std::size_t from = static_cast<std::size_t>(pos) - 1;
    const std::size_t n = static_cast<std::size_t>(length);
    if (from > attrs.size() || n > attrs.size() - from) return;
    attrs.replace(from, n, n, styles.ChangeStyle);
  };
  colour(info->PatternPos, info->PatternLength);
  colour(info->ReplacementPos, info->ReplacementLength);
}

}  // namespace divere
