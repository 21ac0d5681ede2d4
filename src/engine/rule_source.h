#pragma once
// Where the engine reads substitutions from: anything that gives the text of a
// cell of the program table. Row 0 is the header; data rows are 1 .. RowCount()-1.

#include <cstdint>
#include <string_view>

namespace divere {

// Columns of the program table.
enum TableColumn : int { kNumberColumn = 0, kPatternColumn = 1, kArrowColumn = 2, kReplacementColumn = 3, kCommentColumn = 4 };

class RuleSource {
 public:
  virtual ~RuleSource() = default;
  // Rows including the header row, as the grid counts them.
  virtual int RowCount() const = 0;
  virtual std::string_view Cell(int column, int row) const = 0;
  // Changes whenever a cell or the row count changes, so readers may cache
  // what they parsed and still see every edit at their next read.
  virtual std::uint64_t Revision() const = 0;
};

}  // namespace divere
