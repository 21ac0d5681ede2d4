// When the view reports caret moves, selection changes and status changes,
// and what it does with positions outside the text or attribute strings of
// the wrong length: clamp or do nothing, never fail.

#include <QMouseEvent>

#include <functional>
#include <set>

#include "memo_fixture.h"

namespace divere {
namespace {

using test::MemoFixture;

class EventsTest : public MemoFixture {
 protected:
  void SetUp() override {
    MemoFixture::SetUp();
    m->OnMoveCursor = [this](TzqCustomMemo*) { ++moves; };
    m->OnSelectionChange = [this](TzqCustomMemo*) { ++selections; };
    m->OnStatusChange = [this](TzqCustomMemo*) { ++statuses; };
  }
  void Reset() { moves = selections = statuses = 0; }
  QPoint Cell(int col, int row) const {
    const ZqRect r = m->CellRect(col, row);
    return QPoint(r.Left + 2, r.Top + 2);
  }
  int moves = 0, selections = 0, statuses = 0;
};

TEST_F(EventsTest, CaretSelectionAndStatusEventsPerAction) {
  struct Case {
    const char* what;
    std::function<void()> action;
    int moves, selections;
    bool status;  // at least one status change
  };
  const std::vector<Case> cases = {
      {"a plain click: the click and the reset", [&] { QTest::mouseClick(m, Qt::LeftButton, {}, Cell(2, 1)); }, 2, 0,
       true},
      {"Shift+click: the click and the extension", [&] { QTest::mouseClick(m, Qt::LeftButton, Qt::ShiftModifier, Cell(4, 2)); },
       2, 1, true},
      {"a click that collapses a selection", [&] { QTest::mouseClick(m, Qt::LeftButton, {}, Cell(1, 0)); }, 2, 1, true},
      {"a right click", [&] { QTest::mouseClick(m, Qt::RightButton, {}, Cell(3, 3)); }, 0, 0, false},
      {"a click on the frame", [&] { QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(1, 1)); }, 0, 0, false},
      {"an arrow", [&] { Key(Qt::Key_Right); }, 1, 0, true},
      {"Shift+arrow", [&] { Key(Qt::Key_Right, Qt::ShiftModifier); }, 1, 1, true},
      {"a reset with nothing selected", [&] { m->ResetSelection(); m->ResetSelection(); }, 2, 1, false},
      {"a word selected", [&] { m->SelectWordAt(1, 2); }, 0, 1, true},
      {"the caret placed, no selection event", [&] { m->SetCaretX(5); }, 0, 0, true},
  };
  Set({"alpha beta", "gamma delta", "epsilon zeta", "eta"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    c.action();
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(selections, c.selections);
    EXPECT_EQ(statuses > 0, c.status);
  }
}

TEST_F(EventsTest, PositionsOutsideTheTextClampOrDoNothing) {
  Set({"one", "two"});
  m->CaretY = 1000;  // a program wrote the fields directly
  m->CaretX = -5;
  Key(Qt::Key_A);
  EXPECT_EQ(Text(), "one|atwo");
  m->CaretY = -3;  // line 0, column 1
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Text(), "ne|atwo");
  // A selection whose end comes before its start, and one past the text.
  m->SetSelection(2, 1, 1, 0);
  EXPECT_EQ(m->GetSelText(), "e\r\nat");
  m->SetSelection(0, 0, 50, 99);
  EXPECT_EQ(m->GetSelText(), "ne\r\natwo");
  m->DeleteSelection(true);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(m->CaretY, 0);
  // Lines that are not there.
  Set({"a", "b"});
  m->DeleteLine(7, -1, -1, -1, -1, true);
  m->Lines.Delete(-1);
  m->Lines.Delete(2);
  EXPECT_EQ(Text(), "a|b");
  m->Lines.Insert(-4, "first");
  m->Lines.Insert(40, "last");
  EXPECT_EQ(Text(), "first|a|last|b");
  m->SetCaretY(99);
  EXPECT_EQ(m->CaretY, 3);
  m->SelectWordAt(3, 50);
  EXPECT_TRUE(m->SelectionEmpty());
}

// An attribute string of the wrong length: what is missing is style 0, what
// is too much is not read.
TEST_F(EventsTest, AttributeStringsOfTheWrongLength) {
  const int red = m->Styles.AddStyle(TRgb{255, 0, 0}, TRgb{0, 0, 255}, 0);
  m->OnGetLineAttrs = [&](TzqCustomMemo*, int line, std::string& a) {
    a.assign(line == 0 ? 2 : 40, static_cast<char>(red));
  };
  Set({"HHHH", "HH"});
  const QImage img = Render();
  auto colours = [&](int col, int row) {
    std::set<QRgb> out;
    const ZqRect r = m->CellRect(col, row);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) out.insert(img.pixel(x, y) | 0xFF000000);
    return out;
  };
  const std::set<QRgb> styled{0xFFFF0000u, 0xFF0000FFu}, plain{0xFF000000u, 0xFFFFFFFFu};
  EXPECT_EQ(colours(1, 0), styled);
  EXPECT_EQ(colours(2, 0), plain);
  EXPECT_EQ(colours(1, 1), styled);
  EXPECT_EQ(colours(2, 1), std::set<QRgb>{0xFFFFFFFFu});  // past the line: background
}

}  // namespace
}  // namespace divere
