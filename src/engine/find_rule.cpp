#include "engine/find_rule.h"

#include <algorithm>
#include <unordered_set>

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
  // Never reallocated while `patterns` looks at the candidates' patterns.
  candidates_.reserve(static_cast<std::size_t>(std::max(rows.RowCount() - 1, 0)));
  std::unordered_set<std::string_view> patterns;
  std::vector<std::string> list;
  for (int r = 1; r < rows.RowCount(); ++r) {
    Substitution s = ReadRow(rows.Cell(kPatternColumn, r), rows.Cell(kReplacementColumn, r));
    if (s.Pattern.empty() && s.Replacement.empty()) continue;  // never applies
    candidates_.push_back({r, std::move(s)});
    const std::string& pattern = candidates_.back().substitution.Pattern;
    if (!patterns.insert(pattern).second) {  // shadowed by an earlier row
      candidates_.pop_back();
      continue;
    }
    list.push_back(pattern);
    if (pattern.empty()) break;  // fires whenever it is reached: no row below it ever does
  }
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
