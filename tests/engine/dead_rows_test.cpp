// Rows that can never fire: each rule, the cells that read as empty, blank
// filler rows, and upper rows that are terminal.

#include "engine/dead_rows.h"

#include <gtest/gtest.h>

#include "engine/program_table.h"

using namespace divere;

namespace {
using R = DeadRowReason;

// One expectation for FindDeadRows: the table's rows and the findings in row order. Each DeadRow
// holds the 1-based dead row, its reason and the row above that hides it, or 0 when no other row
// is named (kEmpty).
struct Case {
  const char* what;
  TableRows rows;
  std::vector<DeadRow> dead;
};

// Findings name only live rows. In "a row below a dead one", row 3 "abc" is hidden by row 1 "a"
// and not by the dead row 2 "ab". In the empty-pattern case, row 2 repeats row 1, and row 3 is
// named against row 1 because an empty pattern with a replacement applies to any word.
const Case kCases[] = {
    {"a fresh table of blank rows", TableRows(10), {}},
    {"a comment line and blank cells are no findings", {{"", "", "раздел 1"}, {" \t", " ", ""}, {"a", "b", ""}}, {}},
    {"a lone terminal mark reads as empty and empty", {{"a", "b", ""}, {"", ".", ""}, {"", " . ", ""}},
     {{2, R::kEmpty, 0}, {3, R::kEmpty, 0}}},
    {"two quotes as the replacement under an empty pattern", {{"", "''", ""}, {"a", "b", ""}}, {{1, R::kEmpty, 0}}},
    {"two quotes as the pattern are a word, not empty", {{"''", "", ""}, {"a", "b", ""}}, {}},
    {"every row below an empty pattern with a replacement",
     {{"a", "b", ""}, {"", "x", ""}, {"c", "d", ""}, {"", "", ""}, {"", "y.", ""}},
     {{3, R::kBelowAlways, 2}, {5, R::kBelowAlways, 2}}},
    {"an empty pattern with a replacement below another one repeats it or is hidden",
     {{"", "x", ""}, {"", "x", ""}, {"", "y", ""}}, {{2, R::kDuplicate, 1}, {3, R::kBelowAlways, 1}}},
    {"a row identical to one above, also after quoting", {{"ab", "c", ""}, {"'ab'", "\"c\"", ""}},
     {{2, R::kDuplicate, 1}}},
    {"the same pattern with another replacement", {{"ab", "c", ""}, {"ab", "d.", ""}}, {{2, R::kSamePattern, 1}}},
    {"a pattern holding the pattern of a row above", {{"b", "c", ""}, {"xay", "z", ""}, {"abc", "z", ""}},
     {{3, R::kContainsAbove, 1}}},
    {"the topmost of several rows above is named", {{"bc", "q", ""}, {"c", "r", ""}, {"abcd", "s", ""}},
     {{3, R::kContainsAbove, 1}}},
    {"the upper row is terminal: the lower still never fires", {{"a", ".", ""}, {"ba", "x", ""}, {"a", "y.", ""}},
     {{2, R::kContainsAbove, 1}, {3, R::kSamePattern, 1}}},
    {"a shorter pattern below a longer one can fire", {{"abc", "x", ""}, {"b", "y", ""}}, {}},
    {"case matters, and so does every byte", {{"А", "x", ""}, {"а", "y", ""}, {"a ", "z", ""}}, {}},
    {"a row below a dead one is judged by the live rows", {{"a", "1", ""}, {"ab", "2", ""}, {"abc", "3", ""}},
     {{2, R::kContainsAbove, 1}, {3, R::kContainsAbove, 1}}},
    {"an empty-and-empty row hides nothing", {{"", ".", ""}, {"a", "b", ""}}, {{1, R::kEmpty, 0}}},
};

}  // namespace

TEST(DeadRows, TableOfPrograms) {
  for (const Case& c : kCases) {
    const ProgramTable table(c.rows);
    // The whole vector is compared, so a finding that is missing, extra or out of order fails the
    // case.
    EXPECT_EQ(FindDeadRows(table), c.dead) << c.what;
  }
}

TEST(DeadRows, Texts) {
  // The one message checked word for word; the loop below checks only the shared prefix and the
  // named row for every reason.
  EXPECT_EQ(DeadRowText({4, R::kBelowAlways, 2}),
            "Эта подстановка никогда не сработает: в строке 2 пустой образец и непустая замена, а такая строка "
            "применима к любому слову.");
  for (R reason : {R::kEmpty, R::kDuplicate, R::kBelowAlways, R::kSamePattern, R::kContainsAbove}) {
    const std::string text = DeadRowText({5, reason, 3});
    // rfind from position 0 finds the prefix only at the start, so this tests that the text begins
    // with it.
    EXPECT_EQ(text.rfind("Эта подстановка никогда не сработает: ", 0), 0u);
    // The row above may appear in any of three grammatical forms, and kEmpty must name no other
    // row at all.
    EXPECT_EQ(text.find("строки 3") != std::string::npos || text.find("строке 3") != std::string::npos ||
                  text.find("строку 3") != std::string::npos,
              reason != R::kEmpty)
        << text;
  }
}
