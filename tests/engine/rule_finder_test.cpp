// The rule finder's knowledge of the word: the cases where an incremental
// search goes wrong most easily, and every way the word can change under it.

#include "engine/find_rule.h"

#include <gtest/gtest.h>

#include "engine/run_controller.h"
#include "fake_run_host.h"
#include "reference_run.h"

using namespace divere;

namespace {

ProgramTable Table(std::initializer_list<std::pair<std::string, std::string>> rows) {
  TableRows r;
  for (const auto& [p, q] : rows) r.push_back({p, q, ""});
  return ProgramTable(std::move(r));
}

}  // namespace

TEST(RuleFinder, AgreesWithTheReferenceWhereIncrementalSearchIsHard) {
  const std::string a40(40, 'a');
  struct Case {
    const char* what;
    ProgramTable table;
    std::string word;
    std::string after;
  } cases[] = {
      {"an empty pattern inserts in front and shadows every row below it",
       Table({{"aab", "x."}, {"", ""}, {"", "a"}, {"b", "c"}}), "b", "x"},
      {"an empty pattern builds up, in front, a pattern of a row above it",
       Table({{"bb", "."}, {"", "b"}}), "ab", "ab"},
      {"overlapping occurrences: the next one starts inside the destroyed one",
       Table({{"aa", "b"}}), "aaaaa", "bba"},
      {"overlapping occurrences, all destroyed at once", Table({{"aba", "x"}}), "ababa", "xba"},
      {"an occurrence created to the left of the edit", Table({{"xa", "ok."}, {"b", "a"}}), "xb", "ok"},
      {"an occurrence created across the join of a deletion", Table({{"ac", "z."}, {"b", ""}}), "abbbc", "z"},
      {"deletions at the very start, the last one completing a pattern", Table({{"ab", "."}, {"c", ""}}), "ccaccb",
       ""},
      {"a pattern longer than the word", Table({{"aaaa", "."}, {"b", "a"}}), "abab", ""},
      {"a very long pattern completed by the last letter",
       Table({{a40, "L."}, {"b", "a"}}), std::string(20, 'a') + "b" + std::string(19, 'a'), "L"},
      {"a very long pattern across a join", Table({{a40, "L."}, {"cb", ""}}),
       std::string(25, 'a') + "cb" + std::string(15, 'a'), "L"},
      {"a marker walking right, then carrying letters back",
       Table({{"*a", "a*"}, {"*b", "b*"}, {"a*", "*A"}, {"b*", "*B"}, {"*", "."}, {"", "*"}}), "abba", "ABBA"},
      {"a row above the firing one that appears only later",
       Table({{"bc", "."}, {"ba", "ab"}}), "baaac", "aaa"},
      {"rows whose pattern an earlier row has never fire, short and long ones",
       Table({{"b", "."}, {a40, "L."}, {"ab", "x"}, {"b", "y"}, {a40, "y."}, {"c", "a"}, {"ab", "z"}}),
       std::string(39, 'a') + "c", "L"},
  };
  for (const Case& c : cases) {
    for (const MatcherSettings& way : reference::kEveryWay) {
      RuleFinder finder(way);
      std::string word = c.word;
      EXPECT_EQ(reference::Compare(finder, c.table, word, 1000), "") << c.what;
      EXPECT_EQ(word, c.after) << c.what;
    }
  }
}

TEST(RuleFinder, WordReplacedWithANewRevisionIsSearchedAfresh) {
  ProgramTable table = Table({{"a", "b"}, {"x", "y"}});
  RuleFinder finder;
  std::string word = "xa";
  Selection s = finder.Select(table, word, 7);
  EXPECT_EQ(s.Position, 1u);
  // The same length, so only the revision tells the finder.
  word = "ax";
  s = finder.Select(table, word, 8);
  EXPECT_EQ(s.Row, 1);
  EXPECT_EQ(s.Position, 0u);
  finder.Rewrite(word, s, 8);
  EXPECT_EQ(word, "bx");
  EXPECT_EQ(finder.Select(table, word, 8).Row, 2);
}

TEST(RuleFinder, WordReplacedBetweenSelectionAndRewrite) {
  struct Case {
    const char* edited;
    std::uint64_t revision;  // the word's revision after the edit
    std::size_t position;
    const char* after;
  } cases[] = {
      {"abx", 2, 0, "bax"},                  // the pattern moved
      {"xyz", 2, std::string::npos, "baxyz"},  // it vanished: the replacement goes in front
      // A host that changed the word's length without a new revision: the
      // finder must not go on from what it knew of the old word.
      {"abab", 1, 0, "baab"},
  };
  for (const Case& c : cases) {
    ProgramTable table = Table({{"ab", "ba"}, {"z", ""}});
    RuleFinder finder;
    std::string word = "xab";
    const Selection s = finder.Select(table, word, 1);
    ASSERT_EQ(s.Position, 1u);
    word = c.edited;  // during the wait before the step
    EXPECT_EQ(finder.PositionNow(s, word, c.revision), c.position);
    finder.Rewrite(word, s, c.revision);
    EXPECT_EQ(word, c.after);
    std::string same = word;
    EXPECT_EQ(reference::Compare(finder, table, same, 100, c.revision), "") << c.edited;
  }
}

TEST(RuleFinder, TableEditedBetweenSelectionAndRewrite) {
  // A big program's patterns are read in the table's cells, which the edit
  // moves or frees: the rewrite must not look at them, whichever way it
  // searches. A small program's are copied.
  for (const MatcherSettings& way : reference::kEveryWay) {
    for (const std::size_t filler : {std::size_t{0}, std::size_t{70000}}) {
      ProgramTable table = Table({{"a", "b"}, {"c", "d"}});
      if (filler > 0) table.Edit().push_back({std::string(filler, 'z'), "", ""});
      RuleFinder finder(way);
      std::string word = "ca";
      const Selection s = finder.Select(table, word, 0);
      // Row commands while the row is highlighted: the selected step still
      // happens, and the next selection reads the new table. The rows are
      // replaced, so every old cell is freed.
      TableRows edited = table.Rows();
      edited.insert(edited.begin(), TableRow{"c", "e", ""});
      edited[1].PatternCell = std::string(100, 'q');
      table.Edit() = std::move(edited);
      finder.Rewrite(word, s, 0);
      EXPECT_EQ(word, "cb");
      EXPECT_EQ(reference::Compare(finder, table, word, 10), "");
      EXPECT_EQ(word, "eb");
    }
  }
}

namespace {
using Rig = RunRig;
}  // namespace

TEST(RunController, WorkStringEditDuringAPauseIsHonoured) {
  // The edit keeps the word's length, and "a" stays where the last
  // selection found one, so only the revision shows the change.
  Rig rig({{"a", "b", ""}, {"x", "y", ""}}, "xaaa", 500);
  rig.host.onMessages = [&] {
    if (rig.host.clock == 10) rig.ctl.PauseBtnClick();
  };
  rig.ctl.RunBtnClick();
  ASSERT_EQ(rig.host.work, "xbaa");
  ASSERT_EQ(rig.ctl.State().HighlightedRow, 1);
  rig.host.onMessages = nullptr;
  rig.host.EditWork("axxa");
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.work, "bxxa");
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.work, "bxxb");
  EXPECT_EQ(rig.host.steps, (std::vector<std::string>{"1:a>b@xaaa", "1:a>b@axxa", "1:a>b@bxxa"}));
}

TEST(RunController, WorkStringEditDuringAWaitMovesTheStep) {
  Rig rig({{"ab", "ba", ""}}, "xxab", 100);
  rig.host.onMessages = [&] {
    if (rig.host.clock == 20) rig.host.EditWork("abxx");  // the same length, the pattern elsewhere
  };
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "baxx");
  EXPECT_EQ(rig.host.steps, std::vector<std::string>{"1:ab>ba@abxx"});
}

TEST(RunController, WorkStringEditBetweenRunsIsHonoured) {
  Rig rig({{"ab", "ba", ""}}, "abab", 0);
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "bbaa");
  rig.host.EditWork("aabb");
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "bbaa");
  EXPECT_EQ(rig.host.steps.size(), 4u);
}

