#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>

#include "cp.h"
#include "engine/find_rule.h"
#include "main/pictures.h"
#include "qt_env.h"

namespace divere {

namespace {

const QColor kLime(0, 255, 0);
const QColor kCurrentRow(212, 234, 255);
const QColor kArrowColumnBack(238, 238, 238);
const QColor kNavyArrow(0, 0, 127);
const QColor kGrayArrow(179, 179, 179);

}  // namespace

class GridTest : public MainFormTest {
 protected:
  TProgrGrid* grid() { return form->ProgrGrid; }
  QImage GridImage() { return grid()->grab().toImage(); }
  // The arrow's shaft pixel of row `row` (the image sits at +9, +8 in its cell).
  QColor ArrowPixel(const QImage& im, int row) { return CellPixel(im, 2, row, 9 + 2, 8 + 4); }
  void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid();
    QTest::keyClick(target, static_cast<Qt::Key>(key), m);
    QApplication::processEvents();  // the editor closes through a queued call
  }
  void TypeHere(const QString& text) {
    for (const QChar ch : text) Type(QApplication::focusWidget(), QString(ch));
  }
  void GoTo(int col, int row) {
    form->ArrowColumnAllowed = col == 2;
    grid()->SetCurrentCell(col, row);
    form->ArrowColumnAllowed = false;
    grid()->setFocus();
    QApplication::processEvents();
  }
  void SetRows(TableRows rows) { grid()->Model().SetRows(std::move(rows)); }
};

TEST(ArrowImages, PixelForPixel) {
  const char* shape[] = {
      "......#e...", "......##e..", "......###e.", "###########", "###########",
      "###########", "......###e.", "......##e..", "......#e...",
  };
  for (const bool gray : {false, true}) {
    const QImage im = ArrowImage(gray);
    ASSERT_EQ(im.size(), QSize(11, 9));
    EXPECT_EQ(im.depth(), 24);
    const QColor body = gray ? QColor(179, 179, 179) : QColor(0, 0, 127);
    const QColor edge = gray ? QColor(233, 233, 233) : QColor(151, 151, 203);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 11; ++x) {
        const char c = shape[y][x];
        const QColor want = c == '#' ? body : c == 'e' ? edge : QColor(Qt::white);
        EXPECT_EQ(im.pixelColor(x, y), want) << "gray " << gray << " at " << x << "," << y;
      }
  }
  // Drawn, the white background is left out.
  const QPixmap drawn = TransparentArrow(ArrowImage(false));
  QImage onRed(11, 9, QImage::Format_RGB32);
  onRed.fill(Qt::red);
  {
    QPainter p(&onRed);
    p.drawPixmap(0, 0, drawn);
  }
  EXPECT_EQ(onRed.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(onRed.pixelColor(6, 0), QColor(0, 0, 127));
  EXPECT_EQ(onRed.pixelColor(7, 0), QColor(151, 151, 203));
}

TEST_F(GridTest, FreshTable) {
  EXPECT_EQ(grid()->RowCount(), 11);
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(grid()->CellText(0, r), std::to_string(r));
  EXPECT_EQ(grid()->CellText(1, 0), Cp("Образец"));
  EXPECT_EQ(grid()->CellText(3, 0), Cp("Замена"));
  EXPECT_EQ(grid()->CellText(4, 0), Cp("Комментарий"));
  EXPECT_EQ(grid()->CellText(2, 0), "");
  for (int r = 0; r <= 10; ++r) EXPECT_EQ(grid()->rowHeight(r == 0 ? 0 : r - 1), 24);
  EXPECT_EQ(grid()->horizontalHeader()->height(), 24);

  const QImage im = GridImage();
  // A normal arrow in row 1, grey arrows below; the arrow column is light grey.
  EXPECT_EQ(ArrowPixel(im, 1), kNavyArrow);
  for (int r = 2; r <= 10; ++r) EXPECT_EQ(ArrowPixel(im, r), kGrayArrow) << r;
  EXPECT_EQ(CellPixel(im, 2, 5, 3, 3), kArrowColumnBack);
  EXPECT_EQ(CellPixel(im, 2, 5, 9 + 2, 8 + 1), kArrowColumnBack);  // white of the image not drawn
  // Row 1 is the current row: light blue in columns 1..4 (the arrow cell too).
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(CellPixel(im, c, 1, 4, 4), kCurrentRow) << c;
  EXPECT_EQ(CellPixel(im, 1, 2, 4, 4), grid()->palette().color(QPalette::Base));
  // The fixed row and column.
  const QColor face = form->palette().color(QPalette::Button);
  EXPECT_EQ(CellPixel(im, 0, 3, 2, 2), face);
  EXPECT_EQ(CellPixel(im, 1, 0, 2, 2), face);
  EXPECT_EQ(CellPixel(im, 0, 0, 2, 2), face);

  // "Комментарий" starts at the left of its header, "Замена" is centred.
  auto darkColumns = [&](int col, int from, int to) {
    const QRect r = grid()->CellRect(col, 0);
    int n = 0;
    for (int x = r.left() + from; x < r.left() + to; ++x)
      for (int y = r.top() + 4; y < r.bottom() - 4; ++y) n += im.pixelColor(x, y).lightness() < 100;
    return n;
  };
  EXPECT_GT(darkColumns(4, 2, 12), 0);
  EXPECT_EQ(darkColumns(3, 2, 30), 0);
  EXPECT_GT(darkColumns(3, 60, 90), 0);
}

TEST_F(GridTest, ArrowTurnsNormalWhenTheRowGetsText) {
  GoTo(1, 3);
  TypeHere("ab");
  Key(Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_EQ(grid()->Model().Cell(1, 3), "ab");
  EXPECT_EQ(ArrowPixel(GridImage(), 3), kNavyArrow);
  EXPECT_EQ(ArrowPixel(GridImage(), 4), kGrayArrow);
  // A replacement alone counts as well; blanks do not.
  SetCell(3, 5, "x");
  SetCell(1, 6, "  ");
  const QImage im = GridImage();
  EXPECT_EQ(ArrowPixel(im, 5), kNavyArrow);
  EXPECT_EQ(ArrowPixel(im, 6), kGrayArrow);
}

TEST_F(GridTest, TheCurrentRowFollowsTheCursor) {
  GoTo(3, 4);
  const QImage im = GridImage();
  EXPECT_EQ(form->CurrentRow, 4);
  EXPECT_EQ(CellPixel(im, 1, 4, 4, 4), kCurrentRow);
  EXPECT_EQ(CellPixel(im, 4, 4, 4, 4), kCurrentRow);
  EXPECT_EQ(CellPixel(im, 1, 1, 4, 4), grid()->palette().color(QPalette::Base));
  EXPECT_TRUE(form->UpBtn->isEnabled());
  EXPECT_TRUE(form->DownBtn->isEnabled());
}

// Right and Left over the arrow column, as the table's own movement and the
// one-shot permission make them.
TEST_F(GridTest, ArrowsAcrossTheArrowColumn) {
  struct Case {
    int startCol;
    bool permission;
    std::vector<int> keys;
    int endCol;
    bool endPermission;
  };
  const Case cases[] = {
      {1, false, {Qt::Key_Right}, 2, false},
      {1, false, {Qt::Key_Right, Qt::Key_Right}, 3, false},
      {3, false, {Qt::Key_Left}, 1, true},
      {3, false, {Qt::Key_Left, Qt::Key_Right}, 3, true},
      {2, false, {Qt::Key_Left}, 1, false},
      {2, false, {Qt::Key_Right}, 3, false},
      {4, false, {Qt::Key_Left}, 3, false},
      {1, false, {Qt::Key_Left}, 1, false},
      {1, true, {Qt::Key_Right}, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from column " << c.startCol << " with " << c.keys.size() << " keys");
    GoTo(c.startCol, 5);
    form->ArrowColumnAllowed = c.permission;
    for (int k : c.keys) Key(k);
    EXPECT_EQ(grid()->Col(), c.endCol);
    EXPECT_EQ(grid()->Row(), 5);
    EXPECT_EQ(form->ArrowColumnAllowed, c.endPermission);
  }
}

TEST_F(GridTest, AClickOnTheArrowColumnNeedsALeftoverPermission) {
  GoTo(4, 1);
  const QPoint arrowCell = grid()->visualRect(grid()->Model().index(2, 1)).center();  // (2, 3)
  QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, arrowCell);
  EXPECT_EQ(grid()->Col(), 4);
  EXPECT_EQ(grid()->Row(), 1);
  EXPECT_EQ(form->CurrentRow, 1);

  GoTo(3, 1);
  Key(Qt::Key_Left);
  ASSERT_TRUE(form->ArrowColumnAllowed);
  QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, arrowCell);
  EXPECT_EQ(grid()->Col(), 2);
  EXPECT_EQ(grid()->Row(), 3);
  EXPECT_EQ(form->CurrentRow, 3);
  EXPECT_FALSE(form->ArrowColumnAllowed);
}

TEST_F(GridTest, EnterMovesFromPatternToReplacementToTheNextRow) {
  GoTo(1, 2);
  TypeHere("ab");
  ASSERT_TRUE(grid()->Editing());
  Key(Qt::Key_Return);
  EXPECT_FALSE(grid()->Editing());
  EXPECT_EQ(grid()->Model().Cell(1, 2), "ab");
  EXPECT_EQ(grid()->Col(), 3);
  EXPECT_EQ(grid()->Row(), 2);

  TypeHere(QStringLiteral("вг"));
  Key(Qt::Key_Enter);
  EXPECT_EQ(grid()->Model().Cell(3, 2), Cp("вг"));
  EXPECT_EQ(grid()->Col(), 1);
  EXPECT_EQ(grid()->Row(), 3);
  EXPECT_EQ(form->CurrentRow, 3);

  // Enter opens the editor; a second Enter closes it and moves on.
  Key(Qt::Key_Return);
  ASSERT_TRUE(grid()->Editing());
  Key(Qt::Key_Return);
  EXPECT_EQ(grid()->Col(), 3);
  EXPECT_EQ(grid()->Row(), 3);

  // The replacement of the last row: only closes; no row is added.
  GoTo(3, 10);
  TypeHere("z");
  Key(Qt::Key_Return);
  EXPECT_FALSE(grid()->Editing());
  EXPECT_EQ(grid()->Col(), 3);
  EXPECT_EQ(grid()->Row(), 10);
  EXPECT_EQ(grid()->RowCount(), 11);

  // A comment: only closes.
  GoTo(4, 5);
  TypeHere("q");
  Key(Qt::Key_Return);
  EXPECT_FALSE(grid()->Editing());
  EXPECT_EQ(grid()->Col(), 4);
  EXPECT_EQ(grid()->Row(), 5);
  EXPECT_EQ(grid()->Model().Cell(4, 5), "q");
}

TEST_F(GridTest, EveryKeystrokeReachesTheCellAndMarksTheTask) {
  GoTo(1, 1);
  TypeHere("a");
  EXPECT_EQ(grid()->Model().Cell(1, 1), "a");
  EXPECT_TRUE(form->Document().Modified());
  const auto revision = grid()->Model().Revision();
  TypeHere("b");
  // The engine sees the text while it is typed, before the editor closes.
  EXPECT_EQ(grid()->Model().Cell(1, 1), "ab");
  EXPECT_NE(grid()->Model().Revision(), revision);
  Substitution s;
  EXPECT_EQ(FindRule(grid()->Model(), "xaby", s), 1);
}

TEST_F(GridTest, TheCellEditorRefusesCharactersOutsideCp1251) {
  GoTo(1, 1);
  TypeHere(QStringLiteral("ж"));
  ASSERT_TRUE(grid()->Editing());
  Type(grid()->Editor(), QStringLiteral("中"));
  EXPECT_EQ(grid()->Editor()->text(), QStringLiteral("ж"));
  EXPECT_EQ(grid()->Model().Cell(1, 1), Cp("ж"));
  EXPECT_TRUE(form->LastRefusal().contains(QStringLiteral("中")));
}

TEST_F(GridTest, InsertRows) {
  SetRows({{"a", "1", ""}, {"b", "2", "c2"}, {"c", "3", ""}});
  GoTo(1, 2);
  Key(Qt::Key_Tab, Qt::ControlModifier);  // insert below
  EXPECT_EQ(grid()->RowCount(), 5);
  EXPECT_EQ(grid()->Model().Rows(), (TableRows{{"a", "1", ""}, {"b", "2", "c2"}, {}, {"c", "3", ""}}));
  EXPECT_EQ(grid()->Row(), 2);
  EXPECT_EQ(grid()->CellText(0, 4), "4");
  EXPECT_TRUE(form->Document().Modified());

  Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);  // insert above
  EXPECT_EQ(grid()->Model().Rows(), (TableRows{{"a", "1", ""}, {}, {"b", "2", "c2"}, {}, {"c", "3", ""}}));
  EXPECT_EQ(grid()->Row(), 2);
  EXPECT_EQ(grid()->Col(), 1);
  EXPECT_EQ(form->CurrentRow, 2);
  EXPECT_TRUE(QApplication::focusWidget() == grid());
}

TEST_F(GridTest, DeleteAsksOnlyForARowWithText) {
  SetRows({{"a", "1", ""}, {}, {"", "", Cp("только комментарий")}, {"c", "", ""}});
  GoTo(1, 2);
  Key(Qt::Key_Delete, Qt::ControlModifier);  // empty: no question
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(grid()->RowCount(), 4);
  EXPECT_EQ(grid()->Model().Cell(4, 2), Cp("только комментарий"));

  dialogs.Answers = {DialogButton::No};
  Key(Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Warning);
  EXPECT_EQ(dialogs.Messages[0].Buttons, MessageButtons::YesNo);
  EXPECT_EQ(dialogs.Messages[0].Text, "Вы действительно хотите удалить текущую подстановку?");
  EXPECT_EQ(grid()->RowCount(), 4);

  dialogs.Answers = {DialogButton::Yes};
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(grid()->Model().Rows(), (TableRows{{"a", "1", ""}, {"c", "", ""}}));
  EXPECT_EQ(grid()->CellText(0, 2), "2");

  // Deleting the last row moves the cursor up with it.
  GoTo(1, 2);
  dialogs.Answers = {DialogButton::Yes};
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(grid()->RowCount(), 2);
  EXPECT_EQ(grid()->Row(), 1);
  EXPECT_EQ(form->CurrentRow, 1);

  // The last substitution row stays.
  dialogs.Messages.clear();
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(grid()->RowCount(), 2);
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(GridTest, MoveUpAndDownCarryTheSubstitutionAndMarkTheTask) {
  SetRows({{"a", "1", "c1"}, {"b", "2", "c2"}, {"c", "3", "c3"}});
  GoTo(4, 3);
  Key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(grid()->Model().Rows(), (TableRows{{"a", "1", "c1"}, {"c", "3", "c3"}, {"b", "2", "c2"}}));
  EXPECT_EQ(grid()->Row(), 2);
  EXPECT_EQ(grid()->Col(), 4);
  EXPECT_EQ(form->CurrentRow, 2);
  // The order decides what the program does: the task counts as changed.
  EXPECT_TRUE(form->Document().Modified());

  form->Document().ClearModified();
  Key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(grid()->Row(), 1);
  EXPECT_FALSE(form->UpBtn->isEnabled());
  Key(Qt::Key_Up, Qt::ControlModifier);  // nothing above row 1
  EXPECT_EQ(grid()->Model().Rows(), (TableRows{{"c", "3", "c3"}, {"a", "1", "c1"}, {"b", "2", "c2"}}));
  EXPECT_TRUE(form->Document().Modified());

  QTest::mouseClick(form->DownBtn, Qt::LeftButton);
  EXPECT_EQ(grid()->Row(), 2);
  QTest::mouseClick(form->DownBtn, Qt::LeftButton);
  EXPECT_EQ(grid()->Row(), 3);
  EXPECT_FALSE(form->DownBtn->isEnabled());
  EXPECT_EQ(grid()->Model().Rows(), (TableRows{{"a", "1", "c1"}, {"b", "2", "c2"}, {"c", "3", "c3"}}));
}

TEST_F(GridTest, AMoveKeepsTheHighlightAndTheStepSequence) {
  SetRows({{"x", "y", ""}, {"1", "2", ""}, {"", "", ""}});
  GoTo(1, 2);
  Key(Qt::Key_F8);  // highlights row 2 ("1" occurs in "1011")
  ASSERT_EQ(form->Runner().State().HighlightedRow, 2);
  form->Document().ClearModified();
  Key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(form->Runner().State().HighlightedRow, 2);
  EXPECT_TRUE(form->StopMI->isEnabled());
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_EQ(CellPixel(GridImage(), 1, 2, 4, 4), kLime);
}

TEST_F(GridTest, UpAndDownButtonsFollowTheCurrentRow) {
  GoTo(1, 10);
  EXPECT_TRUE(form->UpBtn->isEnabled());
  EXPECT_FALSE(form->DownBtn->isEnabled());
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(grid()->RowCount(), 12);
  EXPECT_FALSE(form->DownBtn->isEnabled());  // updated only when the current row changes
  Key(Qt::Key_Up);
  Key(Qt::Key_Down);
  EXPECT_TRUE(form->DownBtn->isEnabled());
  GoTo(1, 1);
  EXPECT_FALSE(form->UpBtn->isEnabled());
}

// A drag selects a range of cells; the current cell stays where the press put it.
TEST_F(GridTest, ADragSelectsARangeAndKeepsTheCurrentCell) {
  GoTo(4, 1);
  auto centre = [&](int col, int row) { return grid()->visualRect(grid()->Model().index(row - 1, col - 1)).center(); };
  QTest::mousePress(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(1, 2));
  QTest::mouseMove(grid()->viewport(), centre(3, 4));
  QTest::mouseMove(grid()->viewport(), centre(3, 5));
  QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(3, 5));
  EXPECT_EQ(grid()->Col(), 1);
  EXPECT_EQ(grid()->Row(), 2);
  EXPECT_EQ(form->CurrentRow, 2);
  EXPECT_GE(grid()->selectionModel()->selectedIndexes().size(), 4);
}

// Esc in a cell editor puts back the text the cell had when the editor
// opened, however the editor was opened and whatever was typed; the
// engine reads the text put back. Esc with nothing typed changes nothing.
TEST_F(GridTest, EscPutsBackTheCellText) {
  SetRows({{"ab", "ba", Cp("заметка")}, {"", "", ""}});
  form->Document().ClearModified();
  struct Case {
    int col, row;
    Qt::Key open;  // F2, or 0 to open by typing
    const char* typed;
    std::string kept;
  };
  const Case cases[] = {
      {1, 1, Qt::Key_F2, "xyz", "ab"},      // typed after the text
      {3, 1, Qt::Key_unknown, "q", "ba"},   // the editor opened by typing
      {4, 1, Qt::Key_F2, "!", Cp("заметка")},
      {1, 2, Qt::Key_unknown, "new", ""},   // an empty cell stays empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    GoTo(c.col, c.row);
    if (c.open != Qt::Key_unknown) Key(c.open);
    TypeHere(QString::fromLatin1(c.typed));
    ASSERT_TRUE(grid()->Editing());
    EXPECT_NE(grid()->Model().Cell(c.col, c.row), c.kept);  // the keystrokes reached the cell
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid()->Editing());
    EXPECT_EQ(grid()->Model().Cell(c.col, c.row), c.kept);
  }
  Substitution s;
  EXPECT_EQ(FindRule(grid()->Model(), "xaby", s), 1);
  EXPECT_EQ(s.Replacement, "ba");

  form->Document().ClearModified();
  GoTo(1, 1);
  Key(Qt::Key_F2);
  ASSERT_TRUE(grid()->Editing());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(grid()->Editing());
  EXPECT_EQ(grid()->Model().Cell(1, 1), "ab");
  EXPECT_FALSE(form->Document().Modified());
}

// Delete with no editor open empties the selected cells that can hold text,
// as one change of the table that marks the task; in an open editor Delete
// stays the editor's key. Selected empty cells change nothing.
TEST_F(GridTest, DeleteEmptiesTheSelectedCells) {
  SetRows({{"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}, {"", "", ""}});
  form->Document().ClearModified();
  auto centre = [&](int col, int row) { return grid()->visualRect(grid()->Model().index(row - 1, col - 1)).center(); };
  GoTo(1, 1);
  QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(3, 1));
  QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(4, 2));
  QSignalSpy changes(&grid()->Model(), &QAbstractItemModel::dataChanged);
  Key(Qt::Key_Delete);
  EXPECT_EQ(changes.count(), 1);
  const TableRows want{{"a1", "", ""}, {"a2", "", ""}, {"a3", "b3", "c3"}, {"", "", ""}};
  for (std::size_t r = 0; r < want.size(); ++r) {
    EXPECT_EQ(grid()->Model().Rows()[r].PatternCell, want[r].PatternCell) << r;
    EXPECT_EQ(grid()->Model().Rows()[r].ReplacementCell, want[r].ReplacementCell) << r;
    EXPECT_EQ(grid()->Model().Rows()[r].CommentCell, want[r].CommentCell) << r;
  }
  EXPECT_EQ(grid()->RowCount(), 5);  // rows stay; only their cells are emptied
  EXPECT_TRUE(form->Document().Modified());
  Substitution s;
  EXPECT_EQ(FindRule(grid()->Model(), "a2", s), 2);
  EXPECT_EQ(s.Replacement, "");

  // Empty cells selected: nothing to change, the task stays as it is.
  form->Document().ClearModified();
  GoTo(1, 4);
  Key(Qt::Key_Delete);
  EXPECT_FALSE(form->Document().Modified());

  // In the editor Delete removes the letter after the caret, and nothing else.
  GoTo(1, 3);
  Key(Qt::Key_F2);
  ASSERT_TRUE(grid()->Editing());
  Key(Qt::Key_Home);
  Key(Qt::Key_Delete);
  EXPECT_EQ(grid()->Model().Cell(1, 3), "3");
  EXPECT_EQ(grid()->Model().Cell(3, 3), "b3");
  EXPECT_TRUE(grid()->Editing());
}

// A cell longer than it is wide shows its start, cut with "…" where the cell
// ends, as Qt cuts a line: three cells of 10 MB look exactly like cells that
// hold only the start of their text, cut that way. A cell that fits is drawn
// whole, as ever.
TEST_F(GridTest, ALongCellShowsItsStartCut) {
  const std::string start = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string longText = start + std::string(10 << 20, 'x');
  const int columns[] = {kPatternColumn, kReplacementColumn, kCommentColumn};
  TableRow cut;
  for (const int col : columns) {
    QFont font = grid()->font();
    font.setBold(col != kCommentColumn);
    const QString shown = QFontMetrics(font).elidedText(ToQString(start + std::string(200, 'x')), Qt::ElideRight,
                                                       grid()->ColWidth(col) - 4);
    ASSERT_TRUE(shown.endsWith(QStringLiteral("…")));
    (col == kPatternColumn ? cut.PatternCell : col == kReplacementColumn ? cut.ReplacementCell : cut.CommentCell) =
        *FromQString(shown);
  }
  SetRows({{longText, longText, longText}, cut, {"1", "0", Cp("обычная строка")}});
  GoTo(1, 3);
  const QImage im = GridImage();
  for (const int col : columns)
    EXPECT_EQ(im.copy(grid()->CellRect(col, 1)), im.copy(grid()->CellRect(col, 2))) << col;
  if (const char* dir = std::getenv("DIVERE_SHOT_DIR")) form->grab().save(QString::fromLocal8Bit(dir) + "/grid_long_cells.png");
}

}  // namespace divere
