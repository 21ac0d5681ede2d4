#include "protocol/protocol_lines.h"

#include <charconv>

namespace divere {
namespace {
constexpr std::string_view kArrow = "\" -> \"";   // between the two words of a line
constexpr std::string_view kWorkIndent = "    \"";  // four blanks and a quote
}  // namespace

void FormatStep(int row, const Substitution& s, std::string_view workBefore, std::string& ruleLine,
                std::string& workLine, int& patternPos, int& replacementPos) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, row);
  ruleLine.assign(digits, end);
  ruleLine += ": \"";
  ruleLine += s.Pattern;
  ruleLine += kArrow;
  ruleLine += s.Replacement;
  ruleLine += '"';

  const std::size_t match = MatchPosition(s, workBefore);
  const std::size_t removed = match == std::string_view::npos ? 0 : s.Pattern.size();
  const std::size_t at = match == std::string_view::npos ? 0 : match;
  workLine.assign(kWorkIndent);
  workLine += workBefore;
  workLine += kArrow;
  workLine.append(workBefore.substr(0, at));
  workLine += s.Replacement;
  workLine.append(workBefore.substr(at + removed));
  workLine += '"';

  // P is the 1-based match position, 1 when the replacement went in front.
  const int p = static_cast<int>(at) + 1;
  patternPos = p + 5;
  replacementPos = static_cast<int>(workBefore.size()) + 11 + p;
}

void ProtocolLineAttrs(int lineNo, std::string_view line, const std::vector<TInfo>& info,
                       const ProtocolStyles& styles, std::string& attrs) {
  if (lineNo % 2 == 0) {
    attrs.assign(line.size(), styles.RuleLineStyle);
    return;
  }
  attrs.assign(line.size(), styles.WorkLineStyle);
  const std::size_t step = static_cast<std::size_t>(lineNo / 2);
  if (lineNo < 0 || step >= info.size()) return;  // a line without a record stays plain
  const TInfo& i = info[step];
  // Colours a 1-based range, only where it lies inside the line.
  auto colour = [&](int pos, std::size_t length) {
    if (length == 0 || pos < 1 || static_cast<std::size_t>(pos) - 1 + length > attrs.size()) return;
    attrs.replace(static_cast<std::size_t>(pos) - 1, length, length, styles.ChangeStyle);
  };
  colour(i.PatternPos, i.Pattern.size());
  colour(i.ReplacementPos, i.Replacement.size());
}

void ProtocolLog::ClearProtocol() {
  lines_.clear();
  info_.clear();
  bytes_ = 0;
}

void ProtocolLog::AddStep(int row, const Substitution& s, std::string_view workBefore) {
  // Both lines hold the word before and after the step, plus at most 60
  // bytes of row number, quotes, arrows and the two words of the rule.
  const std::size_t stepBytes = 2 * (workBefore.size() + s.Replacement.size() + s.Pattern.size()) + 60;
  if (bytes_ + stepBytes > maxBytes_)
    throw RunError("Протокол замен стал бы больше " + std::to_string(maxBytes_ >> 20) +
                   " МБ. Выполнение остановлено.");
  bytes_ += stepBytes;
  TInfo& i = info_.emplace_back(TInfo{s.Pattern, s.Replacement, 0, 0});
  lines_.resize(lines_.size() + 2);
  FormatStep(row, s, workBefore, lines_[lines_.size() - 2], lines_.back(), i.PatternPos,
             i.ReplacementPos);
}

}  // namespace divere
