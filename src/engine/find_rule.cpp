#include "engine/find_rule.h"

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
  for (int r = 1; r < rows.RowCount(); ++r) {
    Substitution s = ReadRow(rows.Cell(kPatternColumn, r), rows.Cell(kReplacementColumn, r));
    if (!s.Pattern.empty() || !s.Replacement.empty()) candidates_.push_back({r, std::move(s)});
  }
  source_ = &rows;
  revision_ = rows.Revision();
}

int RuleFinder::FindRule(const RuleSource& rows, std::string_view work, const Substitution*& found) {
  if (source_ != &rows || revision_ != rows.Revision()) Parse(rows);
  for (const ParsedRow& c : candidates_) {
    if (Applies(c.substitution, work)) {
      found = &c.substitution;
      return c.row;
    }
  }
  found = nullptr;
  return -1;
}

}  // namespace divere
