/*
 * Gives each ProgramTable a revision number that is unique across the process, and serves a cell
 * by column and 1-based data row.
 */
#include "engine/program_table.h"

#include <atomic>

namespace divere {

std::uint64_t ProgramTable::NextRevision() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

std::string_view ProgramTable::Cell(int column, int row) const {
  // Row 0, the header, and rows past the end read as an empty view.
  if (row < 1 || row > static_cast<int>(rows_.size())) return {};
  const TableRow& r = rows_[static_cast<std::size_t>(row - 1)];
  switch (column) {
    case kPatternColumn: return r.PatternCell;
    case kReplacementColumn: return r.ReplacementCell;
    case kCommentColumn: return r.CommentCell;
    default: return {};
  }
}

}  // namespace divere
