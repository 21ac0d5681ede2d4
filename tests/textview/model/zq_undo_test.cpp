#include "textview/model/zq_undo.h"

#include <gtest/gtest.h>

#include "fake_memo.h"

namespace divere {
namespace {

using test::FakeMemo;

TLineSnapshot Snap(int first, int span, std::vector<std::string> lines) {
  TLineSnapshot s;
  s.First = first;
  s.Span = span;
  for (const auto& l : lines) s.Append(l);
  return s;
}

std::vector<std::string> LinesOf(const TLineSnapshot& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.Count(); ++i) out.emplace_back(s.Line(i));
  return out;
}

// Two edits in a row whose regions meet combine into one snapshot of the
// lines before the first, standing for the lines after the second.
TEST(LineSnapshotTest, ComposeCoversBothRegions) {
  struct Case {
    const char* what;
    TLineSnapshot first, second;
    bool meets;
    int outFirst, outSpan;
    std::vector<std::string> outLines;
  } cases[] = {
      {"typing on one line", Snap(5, 1, {"ab"}), Snap(5, 1, {"axb"}), true, 5, 1, {"ab"}},
      {"a break, then typing on the new line", Snap(5, 2, {"ab"}), Snap(6, 1, {"b"}), true, 5, 2, {"ab"}},
      {"backspace joins upwards", Snap(4, 1, {"x", "  y  "}), Snap(3, 1, {"p", "xy"}), true, 3, 1,
       {"p", "x", "  y  "}},
      {"delete joins downwards", Snap(2, 1, {"a  ", "b"}), Snap(2, 1, {"ab", "c"}), true, 2, 1,
       {"a  ", "b", "c"}},
      {"regions apart", Snap(2, 1, {"a"}), Snap(5, 1, {"b"}), false, 0, 0, {}},
  };
  for (const auto& c : cases) {
    TLineSnapshot out;
    ASSERT_EQ(TLineSnapshot::Compose(c.first, c.second, &out), c.meets) << c.what;
    if (!c.meets) continue;
    EXPECT_EQ(out.First, c.outFirst) << c.what;
    EXPECT_EQ(out.Span, c.outSpan) << c.what;
    EXPECT_EQ(LinesOf(out), c.outLines) << c.what;
  }
}

// A record swaps its snapshot with the lines it stands for, both ways, and
// puts the caret where the edit began (Undo) or ended (Redo).
TEST(UndoListTest, ReplaySwapsTheSnapshotBothWays) {
  FakeMemo m;
  m.Lines.Assign(std::vector<std::string>{"top", "ab", "c", "end"});
  auto rec = std::make_unique<TInsertCharUndo>(1, 1, 0, 2, "\r");
  rec->Snapshot = Snap(1, 2, {"a  b  "});
  m.Undos.Add(std::move(rec));
  TUndo* r = m.Undos.Items(0);
  r->Undo();
  EXPECT_EQ(m.Lines.Text(), "top\r\na  b  \r\nend\r\n");
  EXPECT_EQ(m.Log.back(), "PlaceCaret 1 1");
  r->Redo();
  EXPECT_EQ(m.Lines.Text(), "top\r\nab\r\nc\r\nend\r\n");
  EXPECT_EQ(m.Log.back(), "PlaceCaret 0 2");
}

TEST(UndoListTest, AnUndoneRecordTakesNoMerge) {
  FakeMemo m;
  auto typed = [](int x, const char* t) {
    auto r = std::make_unique<TInsertCharUndo>(x, 0, x + 1, 0, t);
    r->Snapshot = Snap(0, 1, {"line"});
    return r;
  };
  EXPECT_EQ(m.Undos.Add(typed(0, "a")), 0);
  EXPECT_EQ(m.Undos.Add(typed(1, "b")), -1);  // continues: merged
  m.Undos.RedoCount = 1;                      // as after an Undo
  EXPECT_EQ(m.Undos.Add(typed(2, "z")), 0);   // would continue, but starts a record of its own
  EXPECT_EQ(m.Undos.Count(), 1);
  EXPECT_EQ(m.Undos.Items(0)->Text, "z");
  EXPECT_EQ(m.Undos.RedoCount, 0);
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

  auto a = std::make_unique<TInsertCharUndo>(0, 5, 1, 5, "a");
  auto b = std::make_unique<TInsertCharUndo>(1, 5, 2, 5, "b");
  a->Snapshot = Snap(5, 1, {""});
  b->Snapshot = Snap(5, 1, {"a"});
  m.Undos.Add(std::move(a));
  before = m.UndoNotifications;
  EXPECT_EQ(m.Undos.Add(std::move(b)), -1);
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
  for (auto& c : cases) {
    c.first->Snapshot = Snap(0, 1, {"abc"});
    c.next->Snapshot = Snap(0, 1, {"abc"});
    EXPECT_EQ(c.first->Merge(*c.next), c.merges);
  }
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
