#include "textview/model/zq_undo.h"

#include <gtest/gtest.h>

#include "fake_memo.h"

namespace divere {
namespace {

using test::FakeMemo;

TEST(UndoListTest, TypingAtOnePlaceMergesAndUndoesByBackspace) {
  FakeMemo m;
  m.Lines.Put(0, "ab");
  m.X = 1;
  for (char c : {'u', 'v', 'w'}) m.InsertChar(c);
  ASSERT_EQ(m.Undos.Count(), 1);
  EXPECT_EQ(m.Undos.Items(0)->Text, "uvw");
  EXPECT_EQ(m.Undos.Items(0)->EndX, 4);
  m.Undo();
  EXPECT_EQ(m.Text(), "ab");
  EXPECT_EQ(m.X, 1);
  EXPECT_EQ(m.Undos.Count(), 1);  // nothing was recorded while replaying
  m.Redo();
  EXPECT_EQ(m.Text(), "auvwb");
}

TEST(UndoListTest, DeleteRunsMergeInReverseAndRestoreInOrder) {
  FakeMemo m;
  m.Lines.Put(0, "axyzb");
  m.X = 1;
  for (int i = 0; i < 3; ++i) m.DeleteChar(-1, -1);
  ASSERT_EQ(m.Undos.Count(), 1);
  EXPECT_EQ(m.Undos.Items(0)->Text, "zyx");
  m.Undo();
  EXPECT_EQ(m.Text(), "axyzb");
  m.Redo();
  EXPECT_EQ(m.Text(), "ab");
}

TEST(UndoListTest, BackspaceRunsMergeInTextOrder) {
  FakeMemo m;
  m.Lines.Put(0, "xyz");
  m.X = 3;
  for (int i = 0; i < 3; ++i) m.BackSpace();
  ASSERT_EQ(m.Undos.Count(), 1);
  EXPECT_EQ(m.Undos.Items(0)->Text, "xyz");
  m.Undo();
  EXPECT_EQ(m.Text(), "xyz");
  EXPECT_EQ(m.X, 3);
  // A Backspace after a Delete starts a new record (the undone one is dropped).
  m.X = 1;
  m.DeleteChar(-1, -1);
  m.BackSpace();
  ASSERT_EQ(m.Undos.Count(), 2);
  EXPECT_TRUE(dynamic_cast<TDeleteCharUndo*>(m.Undos.Items(0))->ByBackspace);
  EXPECT_FALSE(dynamic_cast<TDeleteCharUndo*>(m.Undos.Items(1))->ByBackspace);
}

TEST(UndoListTest, LineBreaksTypedAndJoinedReplay) {
  FakeMemo m;
  m.Lines.Put(0, "abcd");
  m.X = 2;
  m.InsertChar('x');
  m.NewLine();
  m.InsertChar('y');
  ASSERT_EQ(m.Undos.Count(), 1);
  EXPECT_EQ(m.Undos.Items(0)->Text, "x\ry");
  EXPECT_EQ(m.Text(), "abx|ycd");
  m.Undo();
  EXPECT_EQ(m.Text(), "abcd");
  m.Redo();
  EXPECT_EQ(m.Text(), "abx|ycd");
}

TEST(UndoListTest, BlockRecordsReplayBothWays) {
  FakeMemo m;
  m.Lines.Assign(std::vector<std::string>{"one", "two", "three"});
  m.SetSelection(1, 0, 2, 2);
  m.X = 2, m.Y = 2;
  m.DeleteSelection(true);
  EXPECT_EQ(m.Text(), "oree");
  auto* rec = dynamic_cast<TDeleteBufUndo*>(m.Undos.Items(0));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Text, "ne\r\ntwo\r\nth");
  m.Undo();
  EXPECT_EQ(m.Text(), "one|two|three");
  m.Redo();
  EXPECT_EQ(m.Text(), "oree");

  m.InsertText("A\r\nB");
  EXPECT_EQ(m.Text(), "oA|Bree");
  m.Undo();
  EXPECT_EQ(m.Text(), "oree");
  m.Redo();
  EXPECT_EQ(m.Text(), "oA|Bree");
}

TEST(UndoListTest, DeletedLineComesBackInItsPlace) {
  for (int line : {0, 1, 2}) {
    FakeMemo m;
    m.Lines.Assign(std::vector<std::string>{"a", "b", "c"});
    m.Y = line;
    m.DeleteLine(-1, -1, -1, -1, -1, true);
    m.Undo();
    EXPECT_EQ(m.Text(), "a|b|c") << line;
    m.Redo();
    EXPECT_EQ(m.Lines.Count(), 2) << line;
    EXPECT_EQ(m.Text().find("abc"[line]), std::string::npos) << line;
  }
}

TEST(UndoListTest, NewRecordDropsTheRedoableOnes) {
  FakeMemo m;
  for (int i = 0; i < 4; ++i) m.Undos.Add(std::make_unique<TPasteUndo>(i, 0, i, 0, "t"));
  m.Undos.RedoCount = 3;
  EXPECT_EQ(m.Undos.Add(std::make_unique<TPasteUndo>(9, 0, 9, 0, "n")), 0);
  EXPECT_EQ(m.Undos.Count(), 2);
  EXPECT_EQ(m.Undos.RedoCount, 0);
  EXPECT_EQ(m.Undos.Items(0)->StartX, 9);
  EXPECT_EQ(m.Undos.Items(1)->StartX, 0);
  EXPECT_EQ(m.Undos.Items(0)->Memo, &m);
}

TEST(UndoListTest, LimitDropsTheOldestAndMergesDoNotNotify) {
  FakeMemo m;
  for (int i = 0; i < 100; ++i) m.Undos.Add(std::make_unique<TPasteUndo>(i, 0, i, 0, "t"));
  int before = m.UndoNotifications;
  m.Undos.Add(std::make_unique<TPasteUndo>(100, 0, 100, 0, "t"));
  EXPECT_EQ(m.Undos.Count(), 100);
  EXPECT_EQ(m.Undos.Items(99)->StartX, 1);
  EXPECT_EQ(m.UndoNotifications, before + 1);

  m.Undos.Add(std::make_unique<TInsertCharUndo>(0, 5, 1, 5, "a"));
  before = m.UndoNotifications;
  EXPECT_EQ(m.Undos.Add(std::make_unique<TInsertCharUndo>(1, 5, 2, 5, "b")), -1);
  EXPECT_EQ(m.Undos.Count(), 100);
  EXPECT_EQ(m.UndoNotifications, before);
  EXPECT_EQ(m.Undos.Items(0)->Text, "ab");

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
  cases[0] = {std::make_unique<TInsertCharUndo>(0, 0, 1, 0, "a"),
              std::make_unique<TInsertCharUndo>(2, 0, 3, 0, "b"), false};  // caret moved
  cases[1] = {std::make_unique<TDeleteCharUndo>(3, 0, 2, 0, "c", true),
              std::make_unique<TDeleteCharUndo>(2, 0, 2, 0, "d", false), false};  // other key
  cases[2] = {std::make_unique<TDeleteCharUndo>(3, 0, 2, 0, "c", true),
              std::make_unique<TDeleteCharUndo>(2, 0, 1, 0, "b", true), true};
  for (auto& c : cases) EXPECT_EQ(c.first->Merge(*c.next), c.merges);
  EXPECT_EQ(cases[2].first->Text, "bc");
  EXPECT_EQ(cases[2].first->EndX, 1);
  TPasteUndo paste(0, 0, 1, 0, "x");
  EXPECT_FALSE(paste.Merge(TPasteUndo(1, 0, 2, 0, "y")));
}

TEST(UndoListTest, SetLimitBringsValuesIntoRangeAndEmptiesOnChange) {
  FakeMemo m;
  m.Undos.Add(std::make_unique<TPasteUndo>(0, 0, 0, 0, "t"));
  m.Undos.SetLimit(100);  // unchanged: keeps the records
  EXPECT_EQ(m.Undos.Count(), 1);
  m.Undos.SetLimit(0);
  EXPECT_EQ(m.Undos.Limit(), 10);
  EXPECT_EQ(m.Undos.Count(), 0);
  m.Undos.SetLimit(500);
  EXPECT_EQ(m.Undos.Limit(), 100);
  m.Undos.SetLimit(-3);
  EXPECT_EQ(m.Undos.Limit(), 10);
}

}  // namespace
}  // namespace divere
