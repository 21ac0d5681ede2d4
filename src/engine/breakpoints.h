#pragma once
// The table rows a continuous run pauses at, before they fire. A breakpoint
// belongs to its substitution: it moves with the row when rows are inserted,
// deleted or moved. Breakpoints are not part of the task.

#include <cstddef>
#include <vector>

namespace divere {

class BreakpointSet {
 public:
  // Looked up before every step of a run: nothing but a test while none is set.
  bool Has(int row) const {
    return count_ != 0 && row >= 0 && static_cast<std::size_t>(row) < marks_.size() && marks_[static_cast<std::size_t>(row)];
  }
  bool Empty() const { return count_ == 0; }
  // The rows with a breakpoint, in order.
  std::vector<int> Rows() const;

  void Set(int row, bool on);
  void Toggle(int row) { Set(row, !Has(row)); }
  void Clear();

  // What the table's row commands do to the rows (1-based).
  void RowInserted(int row);         // a new empty row at `row`: rows from it on move down
  void RowDeleted(int row);          // row `row` removed, with its breakpoint: the rows below move up
  void RowsExchanged(int a, int b);  // move up / move down

 private:
  std::vector<bool> marks_;  // by row number
  std::size_t count_ = 0;
};

}  // namespace divere
