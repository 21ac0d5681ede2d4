#pragma once
// Selecting the substitution that fires next: the first row from the top that
// applies to the work string.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rule_source.h"
#include "engine/substitution.h"

namespace divere {

// Reads every row afresh. Returns the row number and its substitution in
// `found`, or -1 when no row applies (then `found` means nothing).
int FindRule(const RuleSource& rows, std::string_view work, Substitution& found);

// The same selection for the run loop, which calls it once per step: the
// parsed rows are kept while the source's revision stays the same, so an edit
// still takes effect at the next call but an unchanged table is not re-read.
class RuleFinder {
 public:
  // Returns the row number, or -1; `found` points into the finder and stays
  // valid until the next call.
  int FindRule(const RuleSource& rows, std::string_view work, const Substitution*& found);

 private:
  void Parse(const RuleSource& rows);

  struct ParsedRow {
    int row;
    Substitution substitution;
  };
  const RuleSource* source_ = nullptr;
  std::uint64_t revision_ = 0;
  // Only rows that can ever apply, top to bottom: rows with an empty pattern
  // and an empty replacement never fire and are left out.
  std::vector<ParsedRow> candidates_;
};

}  // namespace divere
