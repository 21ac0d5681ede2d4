#pragma once
// Rows of a program that no work string can make fire, each with the reason.
//
// A row is reported when its pattern or replacement cell holds some text
// (after trimming) and one of these holds, tested in this order:
//  - it reads as an empty pattern with an empty replacement (a lone "." or
//    two quotes as the replacement), so it never applies;
//  - a row above it reads exactly the same;
//  - a row above it has an empty pattern and a non-empty replacement: that
//    row applies to every word, so the search never gets further;
//  - its pattern contains the non-empty pattern of a row above it: wherever
//    it occurs the upper pattern occurs too, and the upper row (or one above
//    that) fires first. Whether the upper row is terminal does not matter.
// Rows whose two cells are blank (a fresh table's filler, a comment line) are
// never reported, nor do they hide rows below them.

#include <string>
#include <vector>

#include "engine/rule_source.h"

namespace divere {

enum class DeadRowReason {
  kEmpty,         // reads as an empty pattern and an empty replacement
  kDuplicate,     // reads the same as row Cause
  kBelowAlways,   // row Cause has an empty pattern and a non-empty replacement
  kSamePattern,   // row Cause has the same pattern
  kContainsAbove  // the pattern contains the pattern of row Cause
};

struct DeadRow {
  int Row = 0;
  DeadRowReason Reason = DeadRowReason::kEmpty;
  int Cause = 0;  // the row above that fires instead (the topmost one); 0 for kEmpty
  bool operator==(const DeadRow&) const = default;
};

// The dead rows of a table, top to bottom.
std::vector<DeadRow> FindDeadRows(const RuleSource& rows);

// Why the row can never fire, in a sentence for its tooltip (UTF-8).
std::string DeadRowText(const DeadRow& dead);

}  // namespace divere
