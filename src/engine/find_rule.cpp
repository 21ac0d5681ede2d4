#include "engine/find_rule.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace divere {

int FindRule(const RuleSource& rows, std::string_view work, Substitution& found) {
  for (int r = 1; r < rows.RowCount(); ++r) {
    found = ReadRow(rows.Cell(kPatternColumn, r), rows.Cell(kReplacementColumn, r));
    if (Applies(found, work)) return r;
  }
  return -1;
}

void RuleFinder::Parse(const RuleSource& rows) {
  candidates_.clear();
  candidates_.reserve(static_cast<std::size_t>(std::max(rows.RowCount() - 1, 0)));
  for (int r = 1; r < rows.RowCount(); ++r) {
    Substitution s = ReadRow(rows.Cell(kPatternColumn, r), rows.Cell(kReplacementColumn, r));
    if (s.Pattern.empty() && s.Replacement.empty()) continue;  // never applies
    const bool always = s.Pattern.empty();
    candidates_.push_back({r, std::move(s)});
    if (always) break;  // fires whenever it is reached: no row below it ever does
  }
  // A row whose pattern an earlier row has is shadowed by it: dropped. The
  // rows kept so far are looked up by their pattern's hash in a table of
  // their indices, open addressing, at most half full.
  std::size_t slots = 16;
  while (slots < 2 * candidates_.size()) slots *= 2;
  constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
  std::vector<std::uint32_t> byPattern(slots, kEmpty);
  std::vector<bool> shadowed(candidates_.size(), false);
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    const std::string_view pattern = candidates_[i].substitution.Pattern;
    std::size_t at = std::hash<std::string_view>{}(pattern) & (slots - 1);
    for (; byPattern[at] != kEmpty; at = (at + 1) & (slots - 1))
      if (candidates_[byPattern[at]].substitution.Pattern == pattern) {
        shadowed[i] = true;
        break;
      }
    if (!shadowed[i]) byPattern[at] = static_cast<std::uint32_t>(i);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < candidates_.size(); ++i)
    if (!shadowed[i]) {
      if (kept != i) candidates_[kept] = std::move(candidates_[i]);
      ++kept;
    }
  candidates_.resize(kept);
  // The matcher reads the patterns in place: candidates_ is not changed again before the next Parse.
  std::vector<std::string_view> list;
  list.reserve(kept);
  for (const ParsedRow& c : candidates_) list.push_back(c.substitution.Pattern);
  matcher_.SetPatterns(std::move(list), settings_);
  source_ = &rows;
  tableRevision_ = rows.Revision();
  rowCountRead_ = rows.RowCount();
  ++generation_;
  tracking_ = false;
}

Selection RuleFinder::Select(const RuleSource& rows, std::string_view work, std::uint64_t workRevision) {
  if (source_ != &rows || tableRevision_ != rows.Revision()) Parse(rows);
  if (!Tracks(work, workRevision)) {
    matcher_.Forget();
    tracking_ = true;
    workRevision_ = workRevision;
    length_ = work.size();
  }
  const IncrementalMatcher::Hit hit = matcher_.First(work);
  selectionPending_ = hit.index >= 0;
  if (hit.index < 0) return Selection{};
  const ParsedRow& c = candidates_[static_cast<std::size_t>(hit.index)];
  return Selection{c.row, &c.substitution, hit.position};
}

}  // namespace divere
