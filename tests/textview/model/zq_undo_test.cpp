/*
 * Tests undo records and the undo list that FakeMemo owns. A record holds a list of text changes
 * that Undo takes back from last to first and Redo applies again from first to last, placing the
 * caret at the start or end of the edit. The list puts new records at index 0 and merges a record
 * into the newest one when it continues it. It drops redoable records when a new one arrives and
 * the oldest one past its limit. It notifies the memo only for records it actually adds. Locked
 * and SetLimit change what Add and the list's contents do.
 */
#include "textview/model/zq_undo.h"

#include <gtest/gtest.h>

#include "fake_memo.h"

namespace divere {
namespace {

using test::FakeMemo;

// A piece of two empty lines, {"", ""}, stands for one line break.
TTextPiece Piece(std::vector<std::string_view> lines) { return TTextPiece::FromLines(lines); }

// Replaces whatever changes the record holds with the given list, so replay and merging can be
// tested without the memo producing the changes.
std::unique_ptr<TUndo> WithChanges(std::unique_ptr<TUndo> rec, std::vector<TTextChange> changes) {
  rec->Changes = std::move(changes);
  return rec;
}

// Undo takes a record's changes back from the last to the first and puts the
// caret where the edit began; Redo makes them again and puts it where the
// edit ended. Here: a break at column 1, after the blanks at the line's end
// were cut off.
TEST(UndoListTest, ReplayTakesTheChangesBackAndMakesThemAgain) {
  FakeMemo m;
  m.Lines.Assign(std::vector<std::string>{"top", "a", "b", "end"});
  // Undo first takes back the break at (1,1), turning "a" and "b" into "a  b". It then puts the
  // trimmed blanks back at column 4, giving "a  b  ". Redo trims at (4,1) and breaks at (1,1)
  // again.
  m.Undos.Add(WithChanges(std::make_unique<TInsertCharUndo>(1, 1, 0, 2, "\r"),
                          {{4, 1, Piece({"  "}), Piece({""})}, {1, 1, Piece({"  "}), Piece({"", ""})}}));
  // Index 0 is the newest record.
  TUndo* r = m.Undos.Items(0);
  r->Undo();
  EXPECT_EQ(m.Lines.Text(), "top\r\na  b  \r\nend\r\n");
  EXPECT_EQ(m.Log.back(), "PlaceCaret 1 1");
  r->Redo();
  EXPECT_EQ(m.Lines.Text(), "top\r\na\r\nb\r\nend\r\n");
  EXPECT_EQ(m.Log.back(), "PlaceCaret 0 2");
}

// Records that continue each other merge, and so do their changes where one
// goes on from the other: the merged record holds one change per run of
// typing or deleting.
TEST(UndoListTest, MergedRecordsHoldOneChangePerRun) {
  struct Case {
    const char* what;
    std::unique_ptr<TUndo> first, next;
    std::vector<TTextChange> merged;
  };
  auto typed = [](int x, int y, int ex, int ey, TTextChange c) {
    return WithChanges(std::make_unique<TInsertCharUndo>(x, y, ex, ey, "t"), {std::move(c)});
  };
  // The flag tells Backspace (true) from Delete (false); the tests below merge only records with
  // the same flag.
  auto deleted = [](int x, int ex, bool back, TTextChange c) {
    return WithChanges(std::make_unique<TDeleteCharUndo>(x, 0, ex, 0, "d", back), {std::move(c)});
  };
  Case cases[] = {
      {"typing on", typed(2, 0, 3, 0, {2, 0, {}, Piece({"a"})}), typed(3, 0, 4, 0, {3, 0, {}, Piece({"b"})}),
       {{2, 0, {}, Piece({"ab"})}}},
      {"typing on after a break", typed(2, 0, 0, 1, {2, 0, {}, Piece({"", ""})}),
       typed(0, 1, 1, 1, {0, 1, {}, Piece({"c"})}), {{2, 0, {}, Piece({"", "c"})}}},
      {"a break that took blanks with it", typed(2, 0, 3, 0, {2, 0, {}, Piece({"a"})}),
       typed(3, 0, 0, 1, {3, 0, Piece({"  "}), Piece({"", ""})}),
       {{2, 0, {}, Piece({"a"})}, {3, 0, Piece({"  "}), Piece({"", ""})}}},
      {"Backspace on", deleted(5, 4, true, {4, 0, Piece({"y"}), {}}), deleted(4, 3, true, {3, 0, Piece({"x"}), {}}),
       {{3, 0, Piece({"xy"}), {}}}},
      {"Delete on", deleted(4, 4, false, {4, 0, Piece({"x"}), {}}), deleted(4, 4, false, {4, 0, Piece({"y"}), {}}),
       {{4, 0, Piece({"xy"}), {}}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.first->Merge(*c.next));
    ASSERT_EQ(c.first->Changes.size(), c.merged.size());
    for (std::size_t i = 0; i < c.merged.size(); ++i) {
      EXPECT_EQ(c.first->Changes[i].X, c.merged[i].X);
      EXPECT_EQ(c.first->Changes[i].Y, c.merged[i].Y);
      // Pieces are compared with operator==, and only the position and the two pieces of each
      // change are checked.
      EXPECT_TRUE(c.first->Changes[i].Removed == c.merged[i].Removed);
      EXPECT_TRUE(c.first->Changes[i].Inserted == c.merged[i].Inserted);
    }
  }
}

TEST(UndoListTest, AnUndoneRecordTakesNoMerge) {
  FakeMemo m;
  auto typed = [](int x, const char* t) { return std::make_unique<TInsertCharUndo>(x, 0, x + 1, 0, t); };
  // Add returns the new record's index, 0, or -1 when nothing was added as a record of its own.
  EXPECT_EQ(m.Undos.Add(typed(0, "a")), 0);
  EXPECT_EQ(m.Undos.Add(typed(1, "b")), -1);  // continues: merged
  // The one record is now counted as undone, so the next Add drops it instead of merging into it.
  m.Undos.RedoCount = 1;                      // as after an Undo
  EXPECT_EQ(m.Undos.Add(typed(2, "z")), 0);   // would continue, but starts a record of its own
  EXPECT_EQ(m.Undos.Count(), 1);
  EXPECT_EQ(m.Undos.Items(0)->Text, "z");
  EXPECT_EQ(m.Undos.RedoCount, 0);
}

TEST(UndoListTest, NewRecordDropsTheRedoableOnes) {
  FakeMemo m;
  // Four records with StartX 3, 2, 1, 0 from index 0 onwards.
  for (int i = 0; i < 4; ++i) m.Undos.Add(std::make_unique<TPasteUndo>(i, 0, i, 0, "t"));
  // The three newest, at indices 0 to 2, count as undone; only the oldest, StartX 0, survives the
  // next Add.
  m.Undos.RedoCount = 3;
  EXPECT_EQ(m.Undos.Add(std::make_unique<TPasteUndo>(9, 0, 9, 0, "n")), 0);
  EXPECT_EQ(m.Undos.Count(), 2);
  EXPECT_EQ(m.Undos.RedoCount, 0);
  EXPECT_EQ(m.Undos.Items(0)->StartX, 9);
  EXPECT_EQ(m.Undos.Items(1)->StartX, 0);
  // An added record is pointed at the memo that owns the list.
  EXPECT_EQ(m.Undos.Items(0)->Memo, &m);
}

TEST(UndoListTest, LimitDropsTheOldestAndMergesDoNotNotify) {
  FakeMemo m;
  for (int i = 0; i < 100; ++i) m.Undos.Add(std::make_unique<TPasteUndo>(i, 0, i, 0, "t"));
  int before = m.UndoNotifications;
  // The 101st record pushes out the oldest, StartX 0, so the last index now holds StartX 1.
  m.Undos.Add(std::make_unique<TPasteUndo>(100, 0, 100, 0, "t"));
  EXPECT_EQ(m.Undos.Count(), 100);
  EXPECT_EQ(m.Undos.Items(99)->StartX, 1);
  EXPECT_EQ(m.UndoNotifications, before + 1);

  auto a = std::make_unique<TInsertCharUndo>(0, 5, 1, 5, "a");
  auto b = std::make_unique<TInsertCharUndo>(1, 5, 2, 5, "b");
  m.Undos.Add(std::move(a));
  before = m.UndoNotifications;
  // The merge folds "b" into the record at index 0: the count stays at 100 and no notification is
  // sent.
  EXPECT_EQ(m.Undos.Add(std::move(b)), -1);
  EXPECT_EQ(m.Undos.Count(), 100);
  EXPECT_EQ(m.UndoNotifications, before);
  EXPECT_EQ(m.Undos.Items(0)->Text, "ab");

  // While locked, Add returns -1 and neither adds nor merges.
  m.Undos.Locked = true;
  EXPECT_EQ(m.Undos.Add(std::make_unique<TPasteUndo>(0, 0, 0, 0, "x")), -1);
  EXPECT_EQ(m.Undos.Items(0)->Text, "ab");
}

TEST(UndoListTest, MergeRulesNeedContinuationAndSameKind) {
  struct Case {
    std::unique_ptr<TUndo> first, next;
    bool merges;
  };
  Case cases[3];
  // The second insert starts at column 2, but the first ended at column 1, so they do not merge.
  cases[0] = {std::make_unique<TInsertCharUndo>(0, 0, 1, 0, "a"),
              std::make_unique<TInsertCharUndo>(2, 0, 3, 0, "b"), false};  // caret moved
  cases[1] = {std::make_unique<TDeleteCharUndo>(3, 0, 2, 0, "c", true),
              std::make_unique<TDeleteCharUndo>(2, 0, 2, 0, "d", false), false};  // other key
  // Two Backspaces in a row merge: the earlier character is put first ("bc") and the end moves to
  // column 1.
  cases[2] = {std::make_unique<TDeleteCharUndo>(3, 0, 2, 0, "c", true),
              std::make_unique<TDeleteCharUndo>(2, 0, 1, 0, "b", true), true};
  for (auto& c : cases) EXPECT_EQ(c.first->Merge(*c.next), c.merges);
  EXPECT_EQ(cases[2].first->Text, "bc");
  EXPECT_EQ(cases[2].first->EndX, 1);
  // Paste records never merge, even when the second starts where the first ended.
  TPasteUndo paste(0, 0, 1, 0, "x");
  EXPECT_FALSE(paste.Merge(TPasteUndo(1, 0, 2, 0, "y")));
}

TEST(UndoListTest, SetLimitBringsValuesIntoRangeAndEmptiesOnChange) {
  FakeMemo m;
  m.Undos.Add(std::make_unique<TPasteUndo>(0, 0, 0, 0, "t"));
  // Setting the limit it already has keeps the record; any other value empties the list.
  m.Undos.SetLimit(100);  // unchanged: keeps the records
  EXPECT_EQ(m.Undos.Count(), 1);
  m.Undos.SetLimit(0);
  // Values below 10 become 10 and values above 100 become 100, as 0, -3 and 500 show.
  EXPECT_EQ(m.Undos.Limit(), 10);
  EXPECT_EQ(m.Undos.Count(), 0);
  m.Undos.SetLimit(500);
  EXPECT_EQ(m.Undos.Limit(), 100);
  m.Undos.SetLimit(-3);
  EXPECT_EQ(m.Undos.Limit(), 10);
}

}  // namespace
}  // namespace divere
