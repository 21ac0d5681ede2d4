/*
 * Tests the rule engine. ReadRow turns two table cells into a Substitution, stripping quotes and
 * blanks and reading a dot mark as terminal. FindRule and a caching RuleFinder must pick the same
 * row, rule and match position, and the finder must see every table edit. Rewrite replaces the
 * leftmost occurrence, and FindBytes must agree with std::string_view::find.
 */
#include "engine/find_rule.h"
#include "engine/program_table.h"
#include "engine/substitution.h"

#include <gtest/gtest.h>

#include "cp.h"

using namespace divere;

// Each case lists the raw cells, then the pattern, replacement and terminal flag ReadRow must
// give. For example "б.." yields "б." and terminal, while "'.'" yields a plain "." because the dot
// is quoted.
TEST(ReadRow, WorkedExamplesAndEdgeCases) {
  struct Case {
    const char* pattern;
    const char* replacement;
    const char* wantPattern;
    const char* wantReplacement;
    bool terminal;
  } cases[] = {
      {"а", "бв", "а", "бв", false},
      {"'а'", "'бв'", "а", "бв", false},
      {"\"а\"", "\"бв\"", "а", "бв", false},
      {"   а   ", "бв", "а", "бв", false},
      {"'а'", "'б '.", "а", "б ", true},
      {"\"а\"", "\"б \".", "а", "б ", true},
      {"*", ".", "*", "", true},
      {"а", ".б", "а", "б", true},
      {"а", "'.'", "а", ".", false},
      {"а", "..", "а", ".", true},
      {"а", "б..", "а", "б.", true},
      {"''", "x", "''", "x", false},
      {"\"\"", "x", "\"\"", "x", false},
      {"а", "''", "а", "", false},
      {"'а\"", "б", "'а\"", "б", false},
      {"", "x", "", "x", false},
      {"", ".", "", "", true},
      {" \t\x01 ", "x", "", "x", false},        // blanks and control characters only
      {"а", ". ", "а", "", true},               // dot and blank
      {"а", "'а'.", "а", "а", true},            // quoted, then the mark
      {"а", "'а.'", "а", "а.", false},          // the dot inside the quotes
      {"а", ".  'б ' ", "а", "б ", true},       // the mark, then a quoted word
      {"' а '", "x", " а ", "x", false},        // blanks inside quotes belong to the word
      {"a.b", "c", "a.b", "c", false},          // a dot in the pattern is ordinary
      {"\t'x'\r\n", "\t'y'\r\n", "x", "y", false},
  };
  // Both raw cells go into every message, so a failing case can be found among the list.
  for (const Case& c : cases) {
    const Substitution s = ReadRow(Cp(c.pattern), Cp(c.replacement));
    EXPECT_EQ(s.Pattern, Cp(c.wantPattern)) << c.pattern << " | " << c.replacement;
    EXPECT_EQ(s.Replacement, Cp(c.wantReplacement)) << c.pattern << " | " << c.replacement;
    EXPECT_EQ(s.Terminal, c.terminal) << c.pattern << " | " << c.replacement;
  }
}

namespace {
// Builds a ProgramTable from pattern and replacement pairs, leaving each row's third cell empty.
ProgramTable Table(std::initializer_list<std::pair<const char*, const char*>> rows) {
  TableRows r;
  for (auto [p, q] : rows) r.push_back({Cp(p), Cp(q), ""});
  return ProgramTable(std::move(r));
}
}  // namespace

// Rows are counted from 1, and -1 means no row applies. Both finders are run on each case.
TEST(FindRule, SelectionExamples) {
  struct Case {
    ProgramTable table;
    const char* work;
    int row;
  } cases[] = {
      {Table({{"а", "б"}, {"", "x"}}), "ваа", 1},
      {Table({{"а", "б"}, {"", "x"}}), "вв", 2},
      {Table({{"", ""}, {"а", "б"}}), "а", 2},
      {Table({{"а", "б"}, {"в", "г"}}), "xyz", -1},
      {Table({}), "а", -1},                                  // header only
      {Table({{"", ""}, {" ", "\t"}}), "а", -1},             // empty rows
      {Table({{"", "."}, {"а", "б"}}), "б", -1},             // empty terminal row never fires
      {Table({{"А", "x"}, {"a", "y"}}), "аA", -1},           // case and script both matter
      {Table({{"''", ""}, {"x", "y"}}), "a''b", 1},          // two apostrophes are a word
      {Table({{"x", "y"}, {"", "z"}, {"a", "b"}}), "a", 2},  // empty pattern shadows rows below
  };
  for (const Case& c : cases) {
    Substitution plain;
    EXPECT_EQ(FindRule(c.table, Cp(c.work), plain), c.row) << c.work;
    RuleFinder finder;
    // The finder starts fresh for each case, so this checks selection alone, not reuse of a cache.
    const Selection cached = finder.Select(c.table, Cp(c.work), 0);
    EXPECT_EQ(cached.Row, c.row) << c.work;
    // Rule and Position are compared only when a row was found, because plain is left unfilled
    // otherwise.
    if (c.row > 0) {
      EXPECT_EQ(cached.Rule->Pattern, plain.Pattern);
      EXPECT_EQ(cached.Rule->Replacement, plain.Replacement);
      EXPECT_EQ(cached.Position, MatchPosition(plain, Cp(c.work)));
    }
  }
}

// Every cell but the pattern and replacement holds ".". A finder that read another column would
// pick up a dot and report the row as terminal, or a different pattern.
TEST(FindRule, CommentAndArrowColumnsAreIgnored) {
  class Grid : public RuleSource {
   public:
    int RowCount() const override { return 2; }
    std::string_view Cell(int column, int) const override {
      return column == kPatternColumn ? "a" : column == kReplacementColumn ? "b" : ".";
    }
    // The revision never changes, which is enough for a finder asked only once.
    std::uint64_t Revision() const override { return 1; }
  } grid;
  Substitution s;
  ASSERT_EQ(FindRule(grid, "a", s), 1);
  EXPECT_FALSE(s.Terminal);
}

TEST(RuleFinder, SeesEveryEditAtItsNextCall) {
  ProgramTable table = Table({{"a", "b"}});
  RuleFinder finder;
  ASSERT_EQ(finder.Select(table, "a", 0).Row, 1);
  // The edit goes through Edit() on the same object, and the very next Select must see it.
  table.Edit()[0].PatternCell = "c";
  EXPECT_EQ(finder.Select(table, "a", 0).Row, -1);
  EXPECT_EQ(finder.Select(table, "c", 1).Row, 1);
  // An empty-pattern row inserted on top shadows the old row, so row 1 now answers with "z".
  table.Edit().insert(table.Edit().begin(), TableRow{"", "z", ""});
  Selection s = finder.Select(table, "c", 1);
  EXPECT_EQ(s.Row, 1);
  EXPECT_EQ(s.Rule->Replacement, "z");
  // A different table with the same revision is not confused with the first.
  ProgramTable other = Table({{"q", "r"}});
  s = finder.Select(other, "q", 1);
  EXPECT_EQ(s.Row, 1);
  EXPECT_EQ(s.Rule->Replacement, "r");
}

// When the pattern is missing, the replacement goes in front, so "zz" on "abc" gives "qabc".
TEST(Rewrite, LeftmostOccurrenceEmptyPatternAndMissingPattern) {
  struct Case {
    const char* pattern;
    const char* replacement;
    const char* work;
    const char* after;
  } cases[] = {
      {"ab", "d", "xabyab", "xdyab"},
      {"ab", "", "abab", "ab"},
      {"", "x", "abc", "xabc"},
      {"zz", "q", "abc", "qabc"},  // the pattern vanished: replacement in front
      {"a", "aa", "a", "aa"},
  };
  for (const Case& c : cases) {
    const Substitution s{c.pattern, c.replacement, false};
    std::string w = c.work;
    const std::size_t match = MatchPosition(s, w);
    // LengthAfter is checked before Rewrite, since it must predict the length from the unchanged
    // word.
    EXPECT_EQ(LengthAfter(s, w, match), std::string(c.after).size());
    Rewrite(w, s, match);
    EXPECT_EQ(w, c.after);
  }
}

TEST(FindBytes, AgreesWithPlainSearchAcrossFalseStarts) {
  // Words full of the needle's first letter take the fallback path.
  const std::string needles[] = {"a", "ab", "aab", "aaaaaaaaaab", "ba", "\xff\x00"};
  std::string hay;
  // Since 7919 is not a multiple of 13, a 'b' falls exactly where i is a multiple of 13 (0, 13,
  // 26, …). The rest are 'a', the first letter of most needles.
  for (int i = 0; i < 3000; ++i) {
    hay += (i * 7919 % 13 == 0) ? 'b' : 'a';
    // The explicit length keeps the NUL byte, which the literal alone would drop.
    if (i % 500 == 499) hay += std::string("\xff\x00", 2);
  }
  for (const std::string& n : needles) {
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{40}, hay.size() / 2, hay.size()}) {
      // Each cut takes the last cut bytes, from the empty tail up to the whole text.
      const std::string_view h = std::string_view(hay).substr(hay.size() - cut);
      EXPECT_EQ(FindBytes(h, n), h.find(n)) << n << " in the last " << cut;
    }
  }
  // Every start matches 99 letters before failing on the last one.
  EXPECT_EQ(FindBytes(std::string(100, 'a'), std::string(99, 'a') + "b"), std::string_view::npos);
  // Two letters in a uniform word, the pair at every place around the blocks
  // that the fallback compares at once.
  for (std::size_t n = 0; n < 60; ++n) {
    // For example, n = 3 gives "aaaba", with "ab" at 2 and "ba" at 3.
    const std::string uniform = std::string(n, 'a') + "b" + std::string(n % 7, 'a');
    EXPECT_EQ(FindBytes(uniform, "ab"), uniform.find("ab")) << n;
    EXPECT_EQ(FindBytes(uniform, "ba"), uniform.find("ba")) << n;
    EXPECT_EQ(FindBytes(std::string(n, 'a'), "ab"), std::string_view::npos) << n;
  }
  // An empty needle is found at 0, as find does.
  EXPECT_EQ(FindBytes("abc", ""), 0u);
}
