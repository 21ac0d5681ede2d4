// The mouse on the text view, by pixel: clicks in a cell, past a line's end,
// in the gutter, the margin and the frame; Shift+click, drags (within the
// text and out of it, with the view scrolled), double clicks, the wheel.

#include <QMouseEvent>
#include <QWheelEvent>

#include "memo_fixture.h"

namespace divere {
namespace {

using test::MemoFixture;

class MouseTest : public MemoFixture {
 protected:
  // A pixel of the cell (col, row) of the view: its middle by default.
  QPoint CellPixel(int col, int row, int dx = -1, int dy = -1) const {
    const ZqRect r = m->CellRect(col, row);
    return QPoint(r.Left + (dx < 0 ? m->CharWidth / 2 : dx), r.Top + (dy < 0 ? m->CharHeight / 2 : dy));
  }
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), m->mapToGlobal(QPointF(p)), button, buttons, mods);
    QApplication::sendEvent(m, &e);
  }
  void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
    Send(QEvent::MouseButtonPress, p, b, b, mods);
  }
  void Move(QPoint p) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { Send(QEvent::MouseButtonRelease, p, b, Qt::NoButton); }
  void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
    Press(p, mods, b);
    Release(p, b);
  }
  // A double click as a platform delivers it: a click, then the second
  // press followed by the double-click event, then the release.
  void DoubleClick(QPoint p) {
    Click(p);
    Press(p);
    Send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    Release(p);
  }
};

TEST_F(MouseTest, ClicksByPixel) {
  struct Case {
    const char* what;
    QPoint at;
    int x, y;           // caret after; unchanged from (1, 0) when outside the text
    std::string line;   // the clicked line after
  };
  Set({"abcdef", "ab", "xyz"}, 1, 0);
  const ZqRect tr = m->TextRect();
  const Case cases[] = {
      {"the middle of a cell", CellPixel(2, 1), 2, 1, "ab"},
      {"the last pixel of a cell", CellPixel(4, 0, m->CharWidth - 1, m->CharHeight - 1), 4, 0, "abcdef"},
      {"past the line's end, which fills with spaces", CellPixel(6, 1), 6, 1, "ab    "},
      {"below the last line", CellPixel(1, 7), 1, 2, "xyz"},
      {"the margin, left of the text", QPoint(tr.Left - 1, tr.Top + 3), 1, 0, "abcdef"},
      {"the frame", QPoint(1, 30), 1, 0, "abcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m->SetCaretX(0);
    m->SetCaretY(0);
    m->SetCaretX(1);
    m->ResetSelection();
    Click(c.at);
    EXPECT_EQ(m->CaretX, c.x);
    EXPECT_EQ(m->CaretY, c.y);
    EXPECT_EQ(m->Lines[c.y], c.line);
    EXPECT_TRUE(m->SelectionEmpty());
  }
  // The line the click left loses the spaces it gained.
  Click(CellPixel(8, 1));
  Click(CellPixel(0, 0));
  EXPECT_EQ(m->Lines[1], "ab");
}

TEST_F(MouseTest, ShiftClickExtendsAndOtherButtonsOnlyReport) {
  Set({"abcdef", "ghijkl"}, 1, 0);
  int downs = 0;
  m->OnMouseDown = [&](TzqCustomMemo*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++downs; };
  Click(CellPixel(3, 1), Qt::ShiftModifier);
  EXPECT_EQ(m->GetSelText(), "bcdef\r\nghi");
  Click(CellPixel(5, 0), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(m->CaretX, 3);
  EXPECT_EQ(m->CaretY, 1);
  EXPECT_EQ(m->GetSelText(), "bcdef\r\nghi");
  EXPECT_EQ(downs, 2);
}

TEST_F(MouseTest, GutterClicksReportTheLine) {
  std::vector<std::string> lines(30, "line");
  Set(lines, 2, 0);
  m->SetGutterWidth(20);
  std::vector<int> clicked;
  m->OnGutterClick = [&](TzqCustomMemo*, int line) { clicked.push_back(line); };
  const int rowY = CellPixel(0, 3).y();
  Click(QPoint(10, rowY));
  m->ScrollBy(&m->VertScrollBar, 5);
  Click(QPoint(10, rowY));
  m->ScrollBy(&m->VertScrollBar, 100);  // the last lines in view
  Click(QPoint(10, m->TextRect().Bottom - 1));
  EXPECT_EQ(clicked, (std::vector<int>{3, 8}));
  m->SetGutterWidth(0);
  Click(QPoint(2, rowY));  // no gutter, no report
  EXPECT_EQ(clicked.size(), 2u);
}

TEST_F(MouseTest, DragSelectsAcrossLinesWithTheViewScrolled) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back("line " + std::to_string(i) + " of the text");
  Set(lines);
  Show();
  m->ScrollBy(&m->VertScrollBar, 10);
  ASSERT_EQ(m->TopLine, 10);
  Press(CellPixel(2, 1));
  EXPECT_FALSE(m->CaretShown);  // hidden while the button is down
  Move(CellPixel(4, 2));
  Move(CellPixel(5, 3));
  EXPECT_EQ(m->SelStartX, 2);
  EXPECT_EQ(m->SelStartY, 11);
  EXPECT_EQ(m->SelEndX, 5);
  EXPECT_EQ(m->SelEndY, 13);
  Release(CellPixel(5, 3));
  EXPECT_TRUE(m->CaretShown);
  EXPECT_EQ(m->GetSelText(), "ne 11 of the text\r\nline 12 of the text\r\nline ");
  Move(CellPixel(8, 5));  // no button: nothing changes
  EXPECT_EQ(m->SelEndY, 13);
}

// Out of the text the drag goes on by itself, a line (or three columns) a
// step, until the button comes up.
TEST_F(MouseTest, DragOutOfTheTextScrollsAndFollows) {
  std::vector<std::string> lines(200, std::string(100, 'w'));
  Set(lines);
  Show();
  Press(CellPixel(1, 1));
  const int below = m->TextRect().Bottom + 20;
  Move(QPoint(CellPixel(1, 1).x(), below));
  EXPECT_EQ(m->TopLine, 1);
  EXPECT_EQ(m->CaretY, m->LastVisibleLine());
  const int top = m->TopLine;
  for (int i = 0; i < 100 && m->TopLine < top + 2; ++i) QTest::qWait(10);
  EXPECT_GE(m->TopLine, top + 2);
  EXPECT_EQ(m->SelStartY, 1);
  EXPECT_EQ(m->SelEndY, m->CaretY);
  Release(QPoint(CellPixel(1, 1).x(), below));
  const int stopped = m->TopLine;
  QTest::qWait(120);
  EXPECT_EQ(m->TopLine, stopped);

  // Past the right edge: three columns a step.
  Press(CellPixel(1, 1));
  Move(QPoint(m->TextRect().Right + 10, CellPixel(1, 1).y()));
  EXPECT_EQ(m->LeftCol, 3);
  EXPECT_EQ(m->CaretX, m->LastVisibleCol() - 2);
  Release(QPoint(m->TextRect().Right + 10, CellPixel(1, 1).y()));
}

TEST_F(MouseTest, DoubleClickSelectsAWord) {
  struct Case {
    const char* what;
    std::string line;
    int col;
    int anchor, end;  // selection after; equal: nothing selected
  } cases[] = {
      {"underscore belongs to the word", "ab x_y cd", 4, 3, 6},
      {"a full stop ends a word", "a.b", 2, 2, 3},
      {"a delimiter alone", "a.b", 1, 2, 1},
      {"a quote ends a word too", "say \"hi\"", 6, 5, 7},
      {"a space selects nothing", "ab  cd", 2, 2, 2},
      {"past the line's end nothing", "ab", 6, 6, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Set({c.line, "next"}, 0, 1);
    DoubleClick(CellPixel(c.col, 0));
    EXPECT_EQ(m->SelStartX, c.anchor);
    EXPECT_EQ(m->SelEndX, c.end);
    EXPECT_EQ(m->SelStartY, 0);
    EXPECT_EQ(m->CaretX, c.col);  // the caret stays where it was clicked
    EXPECT_FALSE(m->SkipMouseDown);
  }
  // A double click delivered alone swallows the mouse-down that follows it.
  Set({"word here"}, 0, 0);
  Click(CellPixel(1, 0));
  Send(QEvent::MouseButtonDblClick, CellPixel(1, 0), Qt::LeftButton, Qt::LeftButton);
  Release(CellPixel(1, 0));
  EXPECT_EQ(m->GetSelText(), "word");
  // Shift+Right then keeps the anchor at the word's start.
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(m->GetSelText(), "wo");
}

// After the wheel pulled the caret along, Shift+Down starts a new selection.
TEST_F(MouseTest, WheelScrollDragsTheCaretAndAShiftMoveStartsAfresh) {
  std::vector<std::string> lines(100, "text");
  Set(lines);
  Press(CellPixel(0, 1));
  Move(CellPixel(2, 2));
  Release(CellPixel(2, 2));
  WheelDelta = 0;
  QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120 * 10), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(m, &wheel);
  ASSERT_GT(m->TopLine, 2);
  EXPECT_EQ(m->CaretY, m->TopLine);
  EXPECT_EQ(m->SelEndY, 2);  // the selection stayed
  const int y = m->CaretY;
  Key(Qt::Key_Down, Qt::ShiftModifier);  // the caret left the selection's end: a new one starts
  EXPECT_TRUE(m->SelectionEmpty());
  EXPECT_EQ(m->SelStartY, y + 1);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(m->SelStartY, y + 1);
  EXPECT_EQ(m->SelEndY, y + 2);
}

}  // namespace
}  // namespace divere
