#pragma once
// The program as data: the pattern, replacement and comment cells of the data
// rows, without the window. The window's table, task files and the
// command-line runner all meet in this form.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/rule_source.h"

namespace divere {

struct TableRow {
  std::string PatternCell;
  std::string ReplacementCell;
  std::string CommentCell;
  bool operator==(const TableRow&) const = default;
};

using TableRows = std::vector<TableRow>;

// A RuleSource over rows held in memory. Row r of the source is rows[r - 1].
class ProgramTable : public RuleSource {
 public:
  ProgramTable() = default;
  explicit ProgramTable(TableRows rows) : rows_(std::move(rows)) {}

  int RowCount() const override { return static_cast<int>(rows_.size()) + 1; }
  std::string_view Cell(int column, int row) const override;
  std::uint64_t Revision() const override { return revision_; }

  const TableRows& Rows() const { return rows_; }
  // Every change goes through here, so the revision always moves with it.
  TableRows& Edit() {
    revision_ = NextRevision();
    return rows_;
  }

 private:
  // Revisions are unique across all tables of the process, so a cache never
  // mistakes a new table for an old one that lived at the same address.
  static std::uint64_t NextRevision();

  TableRows rows_;
  std::uint64_t revision_ = NextRevision();
};

}  // namespace divere
