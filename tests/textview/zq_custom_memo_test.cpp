/*
 * Tests the memo view through a fixture that owns a RecordingMemo placed in a parent widget. The
 * view's geometry, meaning the frame, margin, gutter, text area and scroll bars, is checked
 * through TextRect, CellRect and the bar fields. Painting is checked on rendered images by pixel
 * colour, and repaint areas through the regions that RecordingMemo records. Scrolling, caret and
 * selection rules run through the view's setters. Editing through Lines, InsertText, InsertChar
 * and the delete calls is checked together with the undo records it leaves and their Undo and
 * Redo.
 */
#include "textview/zq_custom_memo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>

#include <set>
#include <vector>

#include "cp.h"
#include "memo_fixture.h"
#include "textview/model/zq_errors.h"

namespace divere {
namespace {


// Both constants carry full alpha, matching what Colours returns.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kSilver = 0xFFC0C0C0;

// A view that remembers what each paint covered.
class RecordingMemo : public TzqCustomMemo {
 public:
  using TzqCustomMemo::TzqCustomMemo;
  // One region per paint event, in the order the events came.
  std::vector<QRegion> painted;

 protected:
  void paintEvent(QPaintEvent* e) override {
    painted.push_back(e->region());
    TzqCustomMemo::paintEvent(e);
  }
};

class MemoTest : public test::MemoFixtureOf<RecordingMemo> {
 protected:
  // Lines are named prefix plus index, so the longest line is the last one.
  void Fill(int count, const std::string& prefix = "line ") {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(prefix + std::to_string(i));
    m->SetLines(lines);
  }

  // The colours found inside a rectangle.
  static std::set<QRgb> Colours(const QImage& img, const ZqRect& r) {
    std::set<QRgb> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) out.insert(img.pixel(x, y) | 0xFF000000);
    return out;
  }

  void ShowAndSettle() {
    parent.show();
    QApplication::processEvents();
    // The paints of the first show are dropped, so tests see only the repaints their own steps
    // cause.
    m->painted.clear();
  }
};

TEST_F(MemoTest, TextRectFollowsGutterAndBars) {
  struct Case {
    int gutter;
    TScrollStyle bars;
    ZqRect expected;
  } cases[] = {
      {0, ssBoth, {4, 2, W - 18, H - 18}},      {1, ssBoth, {4, 2, W - 18, H - 18}},
      {2, ssBoth, {4, 2, W - 18, H - 18}},      {3, ssBoth, {7, 2, W - 18, H - 18}},
      {20, ssNone, {24, 2, W - 2, H - 2}},      {0, ssVertical, {4, 2, W - 18, H - 2}},
      {0, ssHorizontal, {4, 2, W - 2, H - 18}},
  };
  for (const auto& c : cases) {
    m->SetGutterWidth(c.gutter);
    m->SetScrollBars(c.bars);
    EXPECT_EQ(m->TextRect(), c.expected) << c.gutter << " " << c.bars;
    // The gutter keeps the width exactly as set, even where the text rect does not move.
    EXPECT_EQ(m->Gutter.Width, c.gutter);
  }
}

TEST_F(MemoTest, DefaultsAndFontMetrics) {
  // A view made without a parent starts with one empty line, one black-on-white style and a 100 by
  // 40 size.
  TzqCustomMemo fresh;
  // The font is not measured yet; the PageRows call below triggers the measurement.
  EXPECT_EQ(fresh.CharWidth, 0);
  EXPECT_EQ(fresh.Lines.Count(), 1);
  EXPECT_EQ(fresh.Styles.Count(), 1);
  EXPECT_EQ(fresh.Styles.Items(0), (TCharStyle{clBlack, clWhite, 0}));
  EXPECT_EQ(fresh.width(), 100);
  EXPECT_EQ(fresh.height(), 40);
  EXPECT_EQ(fresh.UndoLimit(), 100);
  EXPECT_EQ(fresh.Font().family(), QStringLiteral("Courier New"));
  EXPECT_GT(fresh.PageRows(), -1);  // measures on demand
  EXPECT_GT(fresh.CharWidth, 0);
  // One pixel is added to the font's line height.
  EXPECT_EQ(fresh.CharHeight, QFontMetrics(fresh.Font()).height() + 1);
}

TEST_F(MemoTest, ProportionalFontIsRefusedSilently) {
  const int cw = m->CharWidth;
  const QFont before = m->Font();
  for (const char* family : {"Arial", "DejaVu Sans", "Liberation Serif"}) {
    try {
      m->SetFont(QFont(QString::fromLatin1(family), 14));
      ADD_FAILURE() << family;
    } catch (const EAbort& e) {
      EXPECT_STREQ(e.what(), "Monospace font required");
    }
    EXPECT_EQ(m->Font(), before);
    EXPECT_EQ(m->CharWidth, cw);
  }
  QFont bold(QStringLiteral("DejaVu Sans Mono"), 12, QFont::Bold);
  m->SetFont(bold);
  // A bold monospace font is taken, and its weight shows up as fsBold on style 0.
  EXPECT_EQ(m->Styles.Style(0), fsBold);
  EXPECT_NE(m->CharWidth, cw);
}

TEST_F(MemoTest, FrameMarginAndBackground) {
  m->SetBkColor(QColor(200, 230, 255));
  m->SetLines({"ab", "cd"});
  QImage img = Render();
  const QRgb bk = QColor(200, 230, 255).rgb();
  // The sunken frame: outer gray and inner black at the top and left, inner
  // light gray and outer white at the bottom and right.
  EXPECT_EQ(img.pixel(0, 50), 0xFF808080u);
  EXPECT_EQ(img.pixel(50, 0), 0xFF808080u);
  EXPECT_EQ(img.pixel(1, 50), 0xFF000000u);
  EXPECT_EQ(img.pixel(50, 1), 0xFF000000u);
  EXPECT_EQ(img.pixel(W - 2, 50), 0xFFD0D0D0u);
  EXPECT_EQ(img.pixel(W - 1, 50), kWhite);
  EXPECT_EQ(img.pixel(50, H - 1), kWhite);
  // The margin stays white whatever the background.
  const ZqRect tr = m->TextRect();
  // Two columns of margin lie between the gutter and the text rect.
  EXPECT_EQ(Colours(img, ZqRect{tr.Left - 2, tr.Top, tr.Left, tr.Bottom}), std::set<QRgb>{kWhite});
  // After the end of a line, and on the rows below the last line: background.
  EXPECT_EQ(Colours(img, ZqRect{tr.Left + 2 * m->CharWidth, tr.Top, tr.Right, tr.Top + 2 * m->CharHeight}),
            std::set<QRgb>{bk});
  EXPECT_EQ(Colours(img, ZqRect{tr.Left, tr.Top + 2 * m->CharHeight, tr.Right, tr.Bottom}),
            std::set<QRgb>{bk});
  // The text itself in the font colour on the background.
  auto text = Colours(img, m->CellRect(0, 0));
  EXPECT_TRUE(text.count(0xFF000000u));
  EXPECT_TRUE(text.count(bk));
}

TEST_F(MemoTest, WritingAColourItAlreadyHasRepaintsNothing) {
  ShowAndSettle();
  // The first three values are ones the view already has, so nothing is painted. A change of one
  // unit in the selection background then repaints the text rect exactly once.
  m->SetBkColor(QColor(255, 255, 255));
  m->SetSelColor(QColor(255, 255, 255));
  m->SetSelBkColor(QColor(0, 0, 128));
  QApplication::processEvents();
  EXPECT_TRUE(m->painted.empty());
  m->SetSelBkColor(QColor(0, 0, 127));
  QApplication::processEvents();
  ASSERT_EQ(m->painted.size(), 1u);
  EXPECT_EQ(m->painted[0].boundingRect(), m->TextRect().ToQRect());
}

TEST_F(MemoTest, SelectionColoursTakePrecedence) {
  m->SetSelColor(QColor(255, 255, 0));
  m->SetSelBkColor(QColor(0, 128, 0));
  int red = m->Styles.AddStyle(TRgb{255, 0, 0}, TRgb{0, 0, 255}, fsBold);
  // Every character of a line gets the red-on-blue bold style; the index is written as one byte
  // per character.
  m->OnGetLineAttrs = [&](TzqCustomMemo*, int line, std::string& a) {
    a.assign(m->Lines[line].size(), static_cast<char>(red));
  };
  m->SetLines({"HHHHHH", "HHHHHH", "HHHHHH", "HHHHHH", "HHHHHH"});
  // From column 3 of line 1 to column 1 of line 3.
  m->SetSelection(3, 1, 1, 3);
  QImage img = Render();
  const std::set<QRgb> selected{0xFFFFFF00u, 0xFF008000u};
  const std::set<QRgb> styled{0xFFFF0000u, 0xFF0000FFu};
  struct Cell {
    int col, row;
    bool sel;
  } cells[] = {{2, 1, false}, {3, 1, true}, {5, 1, true}, {0, 2, true}, {5, 2, true},
               {0, 3, true},  {1, 3, false}, {0, 4, false}, {0, 0, false}};
  for (const auto& c : cells)
    EXPECT_EQ(Colours(img, m->CellRect(c.col, c.row)), c.sel ? selected : styled) << c.col << "," << c.row;
  // The space after a line's end is never shown selected.
  EXPECT_EQ(Colours(img, m->CellRect(7, 2)), std::set<QRgb>{kWhite});
}

TEST_F(MemoTest, WithoutHandlerEverythingIsStyleZero) {
  m->Styles.AddStyle(TRgb{255, 0, 0}, TRgb{0, 0, 255}, 0);
  m->SetLines({"HH"});
  // Attributes stored on the line are ignored while there is no handler, so both cells are drawn
  // in style 0.
  m->Lines.SetLineAttrs(0, "\1\7");  // 7 is no style at all: the cache is not consulted
  QImage img = Render();
  EXPECT_EQ(Colours(img, m->CellRect(0, 0)), (std::set<QRgb>{0xFF000000u, kWhite}));
  EXPECT_EQ(Colours(img, m->CellRect(1, 0)), (std::set<QRgb>{0xFF000000u, kWhite}));
}

TEST_F(MemoTest, AttributeRefreshAsksOnlyForStaleLinesAndCarriesTheBuffer) {
  std::vector<int> asked;
  std::vector<std::string> received;
  m->Styles.AddStyle(TRgb{255, 0, 0}, TRgb{255, 255, 255}, 0);
  m->OnGetLineAttrs = [&](TzqCustomMemo* sender, int line, std::string& a) {
    EXPECT_EQ(sender, m);
    asked.push_back(line);
    received.push_back(a);
    // Only the first call gets an empty buffer; every later call receives what the previous line's
    // call left in it.
    if (a.empty()) a = "\1\1\1";
    a[0] = static_cast<char>(line % 2);  // changes only one character
  };
  Fill(4);
  Render();
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(received[0], "");
  EXPECT_EQ(received[2], std::string("\1\1\1"));
  // The second line's call turned the buffer into three ones, the third line received that, and 2
  // % 2 = 0 rewrote its first byte.
  EXPECT_EQ(m->LineAttrs(2), std::string("\0\1\1", 3));
  asked.clear();
  Render();
  // Nothing is stale, so a repaint asks for no attributes.
  EXPECT_TRUE(asked.empty());
  m->LineChanged(2);
  m->LinesChanged(3, 3);
  Render();
  EXPECT_EQ(asked, (std::vector<int>{2, 3}));
  // A style index outside the list ends that paint without crashing.
  m->OnGetLineAttrs = [](TzqCustomMemo*, int, std::string& a) { a = "\x09"; };
  m->LineChanged(0);
  Render();
}

TEST_F(MemoTest, ScrollBarsArePlacedAndPainted) {
  Fill(100);
  QImage img = Render();
  const ZqRect tr = m->TextRect();
  const auto& v = m->VertScrollBar;
  const auto& h = m->HorzScrollBar;
  EXPECT_EQ((ZqRect{v.Left, v.Top, v.Left + v.Width, v.Top + v.Height}),
            (ZqRect{tr.Right, tr.Top, tr.Right + 16, tr.Bottom + 1}));
  EXPECT_EQ((ZqRect{h.Left, h.Top, h.Left + h.Width, h.Top + h.Height}), (ZqRect{2, tr.Bottom, W - 18, tr.Bottom + 16}));
  EXPECT_EQ(v.Total, 100);
  // Max is the last top line that still fills a page.
  EXPECT_EQ(v.Max, 100 - m->PageRows());
  // The bar's left column is a silver edge; the corner square is silver.
  EXPECT_EQ(Colours(img, ZqRect{v.Left, v.Top, v.Left + 1, v.Top + v.Height}), std::set<QRgb>{kSilver});
  EXPECT_EQ(Colours(img, ZqRect{v.Left, h.Top + 1, v.Left + v.Width, h.Top + h.Height}),
            std::set<QRgb>{kSilver});

  m->SetScrollBars(ssNone);
  img = Render();
  // Without bars the text area reaches the frame, in the background colour.
  EXPECT_EQ(Colours(img, ZqRect{W - 10, H - 10, W - 2, H - 2}), std::set<QRgb>{kWhite});
}

TEST_F(MemoTest, ScrollingIsClampedToTheBarsRange) {
  Fill(100, std::string(80, 'x'));
  m->UpdateScrollBars();
  const int maxTop = 100 - m->PageRows();
  // A step far past the end stops at Max, so the last page stays full.
  m->ScrollBy(&m->VertScrollBar, 1000);
  EXPECT_EQ(m->TopLine, maxTop);
  EXPECT_EQ(m->CaretY, m->TopLine);  // the caret is pulled into the view
  m->ScrollBy(&m->VertScrollBar, -5000);
  EXPECT_EQ(m->TopLine, 0);
  m->ScrollPage(&m->VertScrollBar, 1);
  // A page step moves by PageRows lines.
  EXPECT_EQ(m->TopLine, m->PageRows());

  const int m82 = m->MaxLineLength();
  // Three columns are added past the longest line, so that line's end can be scrolled fully into
  // view.
  EXPECT_EQ(m->HorzScrollBar.Max, m82 - m->PageCols() + 3);
  m->ScrollBy(&m->HorzScrollBar, 500);
  EXPECT_EQ(m->LeftCol, m->HorzScrollBar.Max);
  m->ScrollBy(&m->HorzScrollBar, -500);
  EXPECT_EQ(m->LeftCol, 0);

  // Everything in view: nothing scrolls.
  Fill(5);
  m->UpdateScrollBars();
  // When every line fits, Max is 0, and any scroll step leaves TopLine at 0.
  EXPECT_EQ(m->VertScrollBar.Max, 0);
  m->ScrollBy(&m->VertScrollBar, 3);
  EXPECT_EQ(m->TopLine, 0);
}

TEST_F(MemoTest, DeletingLinesAtTheEndPullsTheViewUp) {
  Fill(100);
  m->SetCaretY(99);
  const int rows = m->PageRows();
  ASSERT_EQ(m->TopLine, 100 - rows);
  // Each Delete goes through the view, which pulls the caret and top line back in step.
  for (int i = 0; i < 10; ++i) m->Lines.Delete(m->Lines.Count() - 1);
  EXPECT_EQ(m->Lines.Count(), 90);
  EXPECT_EQ(m->LastVisibleLine(), 89);
  // The top line moves up by the ten removed lines so that the last page stays full.
  EXPECT_EQ(m->TopLine, 90 - rows);
  EXPECT_EQ(m->CaretY, 89);
}

TEST_F(MemoTest, StrictModeHoldsTheCaretWithoutBars) {
  Fill(100, std::string(100, 'x'));
  m->SetScrollBars(ssNone);
  m->SetScrollMode(smStrict);
  m->SetCaretX(90);
  // In strict mode without bars the view never scrolls, and the caret is held at the last visible
  // column or line.
  EXPECT_EQ(m->CaretX, m->LastVisibleCol());
  EXPECT_EQ(m->LeftCol, 0);
  m->SetCaretY(60);
  EXPECT_EQ(m->CaretY, m->LastVisibleLine());
  EXPECT_EQ(m->TopLine, 0);

  m->SetScrollMode(smAuto);
  m->SetCaretX(90);
  EXPECT_EQ(m->CaretX, 90);
  EXPECT_EQ(m->LastVisibleCol(), 92);  // two columns to spare
  m->SetCaretX(10);
  // Moving left also leaves two columns to spare: caret 10 puts column 8 at the left edge.
  EXPECT_EQ(m->LeftCol, 8);
  m->SetCaretY(60);
  EXPECT_EQ(m->LastVisibleLine(), 60);

  // A view too small for one cell holds nothing and does not recurse.
  m->SetScrollMode(smStrict);
  // At 6 by 6 pixels there is no cell to hold, and the two calls must return without hanging.
  m->resize(6, 6);
  m->SetCaretX(5);
  m->SetCaretY(5);
}

TEST_F(MemoTest, ScrollingRepaintsOnlyTheUncoveredStrip) {
  Fill(200);
  m->SetHiddenCaret(true);  // the caret would be repainted where it is dragged to
  ShowAndSettle();
  m->ScrollBy(&m->VertScrollBar, 2);
  QApplication::processEvents();
  ASSERT_FALSE(m->painted.empty());
  QRegion all;
  for (const auto& r : m->painted) all += r;
  const ZqRect tr = m->TextRect();
  // The rows that moved are not painted again; the bottom strip and the bar are.
  QRect movedRows(tr.Left, tr.Top + 1, tr.Width(), tr.Height() - 3 * m->CharHeight);
  EXPECT_FALSE(all.intersects(movedRows)) << all.boundingRect().y() << " " << all.boundingRect().height();
  EXPECT_TRUE(all.contains(QPoint(tr.Left + 5, tr.Bottom - 2)));
  EXPECT_TRUE(all.contains(QPoint(m->VertScrollBar.Left + 5, m->VertScrollBar.Top + 40)));
  EXPECT_EQ(m->TopLine, 2);
  // What is on screen equals a full repaint.
  EXPECT_EQ(m->grab().toImage(), Render());
}

TEST_F(MemoTest, WheelScrollsByNotchesWithASharedRemainder) {
  Fill(100);
  m->UpdateScrollBars();
  WheelDelta = 0;
  // WheelDelta keeps the wheel remainder outside the view and is reset here so earlier tests do
  // not affect this one.
  const int lines = WheelScrollLines();
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m, &e);
  };
  // Each 120 units is one notch, and a negative delta scrolls down: 240 is two notches of
  // WheelScrollLines each.
  wheel(-240);
  EXPECT_EQ(m->TopLine, 2 * lines);
  // Half a notch does not scroll; it stays in WheelDelta until a second half completes a notch
  // upwards and the remainder returns to 0.
  wheel(60);
  EXPECT_EQ(m->TopLine, 2 * lines);
  EXPECT_EQ(WheelDelta, 60);
  wheel(60);
  EXPECT_EQ(m->TopLine, lines);
  EXPECT_EQ(WheelDelta, 0);
}

TEST_F(MemoTest, BarArrowClickScrollsOneLine) {
  Fill(100);
  ShowAndSettle();
  const auto& v = m->VertScrollBar;
  // Eight pixels above the vertical bar's bottom is its down arrow.
  QPoint down(v.Left + 8, v.Top + v.Height - 8);
  QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, down);
  EXPECT_EQ(m->TopLine, 1);
  // A hidden bar takes no click.
  m->SetScrollBars(ssNone);
  // With the bars hidden, the same point no longer scrolls.
  QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, down);
  EXPECT_EQ(m->TopLine, 1);
}

TEST_F(MemoTest, CaretIsABarShownOnlyWithFocus) {
  m->SetLines({"HHHH"});
  ShowAndSettle();
  // The caret is shown only while the view has focus, so the window is activated and focused
  // first.
  parent.activateWindow();
  QApplication::setActiveWindow(&parent);
  m->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(m->hasFocus());
  m->SetCaretX(2);
  EXPECT_TRUE(m->CaretShown);
  const ZqRect cell = m->CellRect(2, 0);
  QImage img = m->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Two columns at the left of the cell, from one below its top to one above its bottom.
  EXPECT_NE(img.pixel(cell.Left, cell.Top + 1), img.pixel(cell.Left + 4, cell.Top + 1));
  EXPECT_EQ(img.pixel(cell.Left + 1, cell.Bottom - 2), img.pixel(cell.Left, cell.Bottom - 2));
  EXPECT_EQ(img.pixel(cell.Left, cell.Top), kWhite);

  m->SetHiddenCaret(true);
  // SetHiddenCaret clears CaretShown at once and the caret no longer appears in the image; losing
  // focus clears it as well.
  EXPECT_FALSE(m->CaretShown);
  img = m->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(img.pixel(cell.Left, cell.Top + 1), kWhite);
  m->SetHiddenCaret(false);
  EXPECT_TRUE(m->CaretShown);
  m->clearFocus();
  QApplication::processEvents();
  EXPECT_FALSE(m->CaretShown);
}

TEST_F(MemoTest, GutterDrawsRowsFromTopLine) {
  Fill(3);
  m->SetGutterWidth(20);
  m->SetGutterColor(QColor(10, 20, 30));
  std::vector<std::pair<int, ZqRect>> calls;
  // The handler is called once per visible line from TopLine, with a one-row rectangle from x 2 to
  // the gutter width.
  m->OnGutterDraw = [&](TzqCustomMemo*, QPainter&, int line, const ZqRect& r) { calls.push_back({line, r}); };
  QImage img = Render();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].first, 0);
  EXPECT_EQ(calls[2].second, (ZqRect{2, 2 + 2 * m->CharHeight, 20, 2 + 3 * m->CharHeight}));
  // The gutter is filled with its own colour. The gray separator lies one pixel past the gutter
  // width, with a white column before it.
  EXPECT_EQ(img.pixel(10, 30), QColor(10, 20, 30).rgb());
  EXPECT_EQ(img.pixel(21, 30), 0xFF808080u);
  EXPECT_EQ(img.pixel(20, 30), kWhite);

  // At width 2 the separator sits at x 3 and the text starts at 4.
  m->SetGutterWidth(2);
  img = Render();
  EXPECT_EQ(img.pixel(3, 30), 0xFF808080u);
  EXPECT_EQ(img.pixel(2, 30), kWhite);
  EXPECT_EQ(m->TextRect().Left, 4);
}

TEST_F(MemoTest, CaretBeyondTheLineFillsAndLeavingTrims) {
  m->SetLines({"abc", "x"});
  // A caret past the end pads the line with spaces up to the caret.
  m->SetCaretX(10);
  EXPECT_EQ(m->Lines[0], "abc       ");
  // Leaving a line trims its trailing blanks; the caret keeps column 10 and pads the new line to
  // it.
  m->SetCaretY(1);
  EXPECT_EQ(m->Lines[0], "abc");
  EXPECT_EQ(m->Lines[1], "x" + std::string(9, ' '));
  m->SetCaretX(0);
  // Stepping left from column 0 goes to the end of the previous line, which is trimmed again as it
  // is left.
  m->SetCaretX(-1);  // wraps to the end of the previous line
  EXPECT_EQ(m->CaretY, 0);
  EXPECT_EQ(m->CaretX, 3);
  EXPECT_EQ(m->Lines[1], "x");
}

TEST_F(MemoTest, SelectionTextAndEvents) {
  m->SetLines({"first", "second", "third"});
  int moves = 0, selections = 0, statuses = 0;
  m->OnMoveCursor = [&](TzqCustomMemo*) { ++moves; };
  m->OnSelectionChange = [&](TzqCustomMemo*) { ++selections; };
  m->OnStatusChange = [&](TzqCustomMemo*) { ++statuses; };
  m->SetCaretX(2);
  EXPECT_GE(statuses, 1);
  m->ResetSelection();
  // By now OnMoveCursor has fired once. Resetting an empty selection does not fire
  // OnSelectionChange.
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(selections, 0);  // nothing was selected
  m->SetCaretY(2);
  m->SetCaretX(3);
  // The selection runs from where it was reset, (2,0), to the caret at (3,2). Its lines are joined
  // with CRLF.
  m->ExtendSelection();
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(m->GetSelText(), "rst\r\nsecond\r\nthi");
  // The reversed ends are put in order, and the part past the six-character line adds nothing.
  m->SetSelection(9, 1, 1, 1);  // beyond the end: nothing from there
  EXPECT_EQ(m->GetSelText(), "econd");
  m->ResetSelection();
  EXPECT_EQ(selections, 2);
  EXPECT_EQ(m->GetSelText(), "");
}

TEST_F(MemoTest, LinesThroughTheViewFollowTheCaretAndRecordUndo) {
  m->setParent(&parent);  // placed in a parent window: Add goes through AddLine
  std::vector<std::pair<bool, bool>> undoStates;
  m->OnUndoChange = [&](TzqCustomMemo*, bool u, bool r) { undoStates.push_back({u, r}); };
  // The first Add takes over the single empty line, so the count stays 1.
  EXPECT_EQ(m->Lines.Add("first"), 0);  // fills the single empty line
  EXPECT_EQ(m->Lines.Count(), 1);
  for (int i = 1; i < 40; ++i) EXPECT_EQ(m->Lines.Add("line " + std::to_string(i)), i);
  EXPECT_EQ(m->CaretY, 39);
  EXPECT_EQ(m->CaretX, 7);
  EXPECT_EQ(m->LastVisibleLine(), 39);
  EXPECT_EQ(m->UndoList.Count(), 40);
  EXPECT_EQ(undoStates.back(), std::make_pair(true, false));

  m->Lines.Insert(1, "inserted");
  EXPECT_EQ(m->Lines[1], "inserted");
  EXPECT_EQ(m->Lines[2], "line 1");

  m->Lines.Clear();
  EXPECT_EQ(m->Lines.Count(), 1);
  EXPECT_EQ(m->Lines[0], "");
  EXPECT_EQ(m->UndoList.Count(), 82);  // 41 additions, 40 removals and the emptying
  m->SetUndoLimit(0);
  // A limit of 0 becomes 1, which empties the list and reports that neither undo nor redo is
  // possible. A limit of 250 becomes 100.
  EXPECT_EQ(m->UndoLimit(), 1);
  EXPECT_EQ(m->UndoList.Count(), 0);
  EXPECT_EQ(undoStates.back(), std::make_pair(false, false));
  m->SetUndoLimit(250);
  EXPECT_EQ(m->UndoLimit(), 100);
}

TEST_F(MemoTest, InsertAndDeleteTextUndoAndRedo) {
  m->SetLines({"one", "two", "three"});
  m->SetCaretX(1);
  m->ResetSelection();
  m->InsertText(Cp("Ж\r\nmid\r\nz"));
  EXPECT_EQ(m->Lines.Text(), Cp("oЖ\r\nmid\r\nzne\r\ntwo\r\nthree\r\n"));
  EXPECT_EQ(m->CaretY, 2);
  EXPECT_EQ(m->CaretX, 1);

  // The range (2,0) to (1,3) removes everything from after the inserted character up to and
  // including the "t" of "two".
  m->SetSelection(2, 0, 1, 3);
  const std::string selected = m->GetSelText();
  m->DeleteSelection(true);
  EXPECT_EQ(m->Lines.Text(), Cp("oЖwo\r\nthree\r\n"));
  // The record at index 0 is the newest and holds the removed text exactly as the selection
  // returned it.
  auto* rec = dynamic_cast<TDeleteBufUndo*>(m->UndoList.Items(0));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Text, selected);
  EXPECT_EQ(m->CaretX, 2);
  EXPECT_EQ(m->CaretY, 0);

  ASSERT_TRUE(m->CanUndo());
  m->Undo();
  EXPECT_EQ(m->Lines.Text(), Cp("oЖ\r\nmid\r\nzne\r\ntwo\r\nthree\r\n"));
  EXPECT_TRUE(m->CanRedo());
  m->Undo();
  EXPECT_EQ(m->Lines.Text(), "one\r\ntwo\r\nthree\r\n");
  EXPECT_FALSE(m->CanUndo());
  EXPECT_FALSE(m->UndoList.Locked);
  m->Redo();
  m->Redo();
  EXPECT_EQ(m->Lines.Text(), Cp("oЖwo\r\nthree\r\n"));
  EXPECT_FALSE(m->CanRedo());
  // Undo and Redo add no records of their own, and the list is not left locked.
  EXPECT_EQ(m->UndoList.Count(), 2);  // replays recorded nothing
}

TEST_F(MemoTest, TypingAndDeletingUndoThroughTheView) {
  m->SetLines({"ab", "cd"});
  m->SetCaretX(1);
  m->ResetSelection();
  m->InsertChar('x');
  // The tab fills with spaces up to the next tab stop: two spaces from column 2.
  m->InsertChar('\t');  // spaces up to the next tab stop
  m->NewLine();
  EXPECT_EQ(m->Lines.Text(), "ax\r\nb\r\ncd\r\n");  // the blanks were trimmed when the caret left
  // The character, the tab and the break merge into one record with the text "x  \r", so one Undo
  // takes them all back.
  EXPECT_EQ(m->UndoList.Count(), 1);
  EXPECT_EQ(m->UndoList.Items(0)->Text, "x  \r");
  m->Undo();
  EXPECT_EQ(m->Lines.Text(), "ab\r\ncd\r\n");

  m->SetLines({"ab", "cd"});
  m->ClearUndo();
  m->SetCaretX(2);
  // Deleting at the end of the line joins the next line onto it.
  m->DeleteChar(-1, -1);  // joins the next line
  EXPECT_EQ(m->Lines.Text(), "abcd\r\n");
  m->BackSpace();
  EXPECT_EQ(m->Lines.Text(), "acd\r\n");
  m->Undo();
  m->Undo();
  EXPECT_EQ(m->Lines.Text(), "ab\r\ncd\r\n");
}

TEST_F(MemoTest, DeletingALineAboveTheCaretKeepsItsLinesBlanks) {
  m->SetLines({"a", "b  c", "target"});
  m->SetCaretY(2);
  m->SetCaretX(3);
  m->Lines.Delete(0);
  // Only the removed line is gone; the blanks inside "b  c" stay, although that line moved.
  EXPECT_EQ(m->Lines.Text(), "b  c\r\ntarget\r\n");
  // The caret line's index drops from 2 to 0 as the line above it goes. The record keeps the
  // removed line's index for Undo.
  EXPECT_EQ(m->CaretY, 0);
  auto* rec = dynamic_cast<TDeleteLineUndo*>(m->UndoList.Items(0));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->LineIndex, 0);
  m->Undo();
  EXPECT_EQ(m->Lines.Text(), "a\r\nb  c\r\ntarget\r\n");
}

TEST_F(MemoTest, UndoingTheRemovalOfTheLastLinePutsItBackLast) {
  m->SetLines({"a", "b", "c"});
  m->Lines.Delete(2);
  EXPECT_EQ(m->Lines.Text(), "a\r\nb\r\n");
  m->Undo();
  EXPECT_EQ(m->Lines.Text(), "a\r\nb\r\nc\r\n");
  m->Redo();
  EXPECT_EQ(m->Lines.Text(), "a\r\nb\r\n");
}

TEST_F(MemoTest, AssigningNoLinesKeepsOneEmptyLine) {
  m->SetLines({"a", "b", "c"});
  m->SetCaretY(2);
  int changes = 0;
  m->OnChange = [&](TzqCustomMemo*) { ++changes; };
  m->SetLines(std::vector<std::string>{});
  EXPECT_EQ(m->Lines.Count(), 1);
  EXPECT_EQ(m->CaretY, 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m->GetSelText(), "");
  Render();
}

TEST_F(MemoTest, VisibilityAndPositions) {
  Fill(50);
  m->ScrollBy(&m->VertScrollBar, 0);
  m->UpdateScrollBars();
  m->ScrollBy(&m->VertScrollBar, 5);
  const int last = m->LastVisibleLine();
  EXPECT_FALSE(m->IsLineVisible(4));
  EXPECT_TRUE(m->IsLineVisible(5));
  // The row after the last full one is partly visible and still counts; the row after that does
  // not.
  EXPECT_TRUE(m->IsLineVisible(last + 1));
  EXPECT_FALSE(m->IsLineVisible(last + 2));
  const ZqRect tr = m->TextRect();
  TTextPos p = m->PointToPos(tr.Left + 2 * m->CharWidth + 1, tr.Top + 3 * m->CharHeight);
  EXPECT_EQ(p.Line, 8);
  EXPECT_EQ(p.Col, 2);
  TCell c = m->PointToCell(tr.Left - 3, tr.Top - 3);  // up to a cell outside maps to 0
  EXPECT_EQ(c.Col, 0);
  EXPECT_EQ(c.Row, 0);
  EXPECT_EQ(m->LinesRect(6, 5), (ZqRect{tr.Left, tr.Top, tr.Right, tr.Top + 2 * m->CharHeight}));
  // One pixel of the text rect's height is kept back before it is divided into rows.
  EXPECT_EQ(m->PageRows(), (tr.Height() - 1) / m->CharHeight);
}

}  // namespace
}  // namespace divere
