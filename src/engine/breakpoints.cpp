/*
 * Stores one flag per 1-based row number in a vector, with index 0 unused, plus a count of set
 * flags. The count lets Has return at once while nothing is set. The row-edit calls shift or swap
 * the flags so that each breakpoint stays with its row.
 */
#include "engine/breakpoints.h"

#include <utility>

namespace divere {

std::vector<int> BreakpointSet::Rows() const {
  std::vector<int> rows;
  for (std::size_t r = 0; r < marks_.size(); ++r)
    if (marks_[r]) rows.push_back(static_cast<int>(r));
  return rows;
}

void BreakpointSet::Set(int row, bool on) {
  // Setting a row to the state it already has does nothing, which keeps count_ exact.
  if (row < 1 || Has(row) == on) return;
  const auto r = static_cast<std::size_t>(row);
  if (r >= marks_.size()) marks_.resize(r + 1, false);
  marks_[r] = on;
  on ? ++count_ : --count_;
}

void BreakpointSet::Clear() {
  marks_.clear();
  count_ = 0;
}

void BreakpointSet::RowInserted(int row) {
  // A row inserted past the last stored flag needs no shift, since no mark lies below it.
  if (row < 1 || static_cast<std::size_t>(row) >= marks_.size()) return;
  marks_.insert(marks_.begin() + row, false);
}

void BreakpointSet::RowDeleted(int row) {
  if (row < 1 || static_cast<std::size_t>(row) >= marks_.size()) return;
  if (marks_[static_cast<std::size_t>(row)]) --count_;
  marks_.erase(marks_.begin() + row);
}

void BreakpointSet::RowsExchanged(int a, int b) {
  const bool atA = Has(a);
  const bool atB = Has(b);
  if (atA == atB) return;
  Set(a, atB);
  Set(b, atA);
}

}  // namespace divere
