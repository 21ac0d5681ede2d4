// What the window shows of a step: the match and the inserted letters in the
// work string, the status line, a loop stopped at its first repeat, rows that
// can never fire, and the options of the menus remembered between starts.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "main/check_set_model.h"
#include "main/check_set_win.h"
#include "qt_env.h"

namespace divere {

namespace {
bool IsGreen(const QColor& c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; }
bool IsRed(const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
}  // namespace

class StepViewTest : public MainFormTest {
 protected:
  // The work string field as drawn, and the letter cell at a position in it.
  QImage Field() { return form->WorkEdit->grab().toImage(); }
  QRect Letter(std::size_t position) { return form->WorkEdit->LetterRect(position); }
  // The background of a letter's cell: a pixel of its top row, above the glyph.
  QColor Background(const QImage& field, std::size_t position) {
    const QRect r = Letter(position);
    return field.pixelColor(r.left() + r.width() / 2, r.top() + 1);
  }
  // Whether some pixel of the letter is drawn in the colour (away from the
  // cell's sides, which a wide glyph beside it may reach).
  bool Drawn(const QImage& field, std::size_t position, bool (*colour)(const QColor&)) {
    const QRect r = Letter(position).adjusted(3, 0, -3, 0).intersected(field.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (colour(field.pixelColor(x, y))) return true;
    return false;
  }
  // The bar that marks the place before a letter.
  QColor Bar(const QImage& field, std::size_t position) {
    const QRect r = Letter(position);
    return field.pixelColor(r.left(), r.center().y());
  }
  QString Status() { return form->StatusLine->text(); }
  // Opens a menu of the menu bar and clicks one of its commands, by mouse.
  void ClickMenu(QMenu* menu, QAction* command) {
    QMenuBar* bar = form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(command).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
  }
  void Shot(const char* name) {
    if (const char* dir = std::getenv("DIVERE_SHOT_DIR")) form->grab().save(QString::fromLocal8Bit(dir) + "/" + name);
  }
  // A new window on the same settings, as the next start of the program.
  void Restart() {
    form.reset();
    QApplication::processEvents();
    form = std::make_unique<TMainForm>(dialogs);
    protocol = new TProtocolWin(form.get());
    form->SetProtocolWin(protocol);
    form->show();
    QApplication::processEvents();
  }
};

// F8 highlights the row and, in the work string, the letters it will replace
// in the row's green; the next F8 shows the letters it inserted in the
// protocol's red beside the next match, which may share letters with them.
TEST_F(StepViewTest, MatchAndInsertedLettersInTheWorkString) {
  Program({{"ab", "ba", ""}}, "aab");
  Press(Qt::Key_F8);
  QImage field = Field();
  EXPECT_FALSE(IsGreen(Background(field, 0)));
  EXPECT_TRUE(IsGreen(Background(field, 1)));
  EXPECT_TRUE(IsGreen(Background(field, 2)));
  EXPECT_FALSE(Drawn(field, 1, IsRed));
  Shot("work_match.png");

  Press(Qt::Key_F8);  // aab -> aba; the next match is "ab" at 0
  ASSERT_EQ(form->WorkText(), "aba");
  field = Field();
  EXPECT_TRUE(IsGreen(Background(field, 0)));
  EXPECT_TRUE(IsGreen(Background(field, 1)));
  EXPECT_FALSE(IsGreen(Background(field, 2)));
  EXPECT_FALSE(Drawn(field, 0, IsRed));
  EXPECT_TRUE(Drawn(field, 1, IsRed));
  EXPECT_TRUE(Drawn(field, 2, IsRed));
  Shot("work_match_inserted.png");

  // Step back: the undone step's match again, the letters of the step before it (none).
  Press(Qt::Key_F8, Qt::ShiftModifier);
  field = Field();
  EXPECT_TRUE(IsGreen(Background(field, 1)));
  EXPECT_FALSE(Drawn(field, 1, IsRed));

  // An edit of the word drops the marks: they stood for the word before it.
  form->WorkEdit->SetBytes("bbb");
  field = Field();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(IsGreen(Background(field, i))) << i;
    EXPECT_FALSE(Drawn(field, i, IsRed)) << i;
  }
}

// An empty pattern marks the insertion point, an empty replacement the
// place where letters were erased.
TEST_F(StepViewTest, EmptyPatternAndEmptyReplacementMarkAPlace) {
  Program({{"", ".x", ""}}, "ab");
  Press(Qt::Key_F8);
  EXPECT_TRUE(IsGreen(Bar(Field(), 0)));
  Press(Qt::Key_F8);
  ASSERT_EQ(form->WorkText(), "xab");
  QImage field = Field();
  EXPECT_TRUE(Drawn(field, 0, IsRed));
  EXPECT_FALSE(Drawn(field, 1, IsRed));

  Program({{"b", "", ""}}, "abc");
  Press(Qt::Key_F8);
  Press(Qt::Key_F8);  // abc -> ac, and the sequence ends
  ASSERT_EQ(form->WorkText(), "ac");
  field = Field();
  EXPECT_TRUE(IsRed(Bar(field, 1)));
  EXPECT_FALSE(Drawn(field, 0, IsRed));
  Shot("work_erased.png");
}

// A match far along a long word is scrolled into view; turned off in
// "Отладка", nothing is marked, and that is remembered.
TEST_F(StepViewTest, ScrollsToTheMatchAndTurnsOff) {
  Program({{"b", "c", ""}}, std::string(300, 'a') + "b" + std::string(300, 'a'));
  Press(Qt::Key_F8);
  const QRect shown = form->WorkEdit->rect();
  EXPECT_TRUE(shown.contains(Letter(300))) << Letter(300).x();
  EXPECT_TRUE(IsGreen(Background(Field(), 300)));
  Shot("work_match_scrolled.png");

  ASSERT_TRUE(form->ShowMatchMI->isChecked());  // on at first start
  EXPECT_EQ(form->ShowMatchMI->text(), QStringLiteral("Показывать замену в рабочей строке"));
  EXPECT_TRUE(form->DebugMenu->actions().contains(form->ShowMatchMI));
  ClickMenu(form->DebugMenu, form->ShowMatchMI);
  EXPECT_FALSE(form->ShowMatchMI->isChecked());
  EXPECT_FALSE(IsGreen(Background(Field(), 300)));
  EXPECT_FALSE(form->WorkEdit->MatchMark().has_value());
  Press(Qt::Key_F8);
  EXPECT_FALSE(Drawn(Field(), 300, IsRed));
  Restart();
  EXPECT_FALSE(form->ShowMatchMI->isChecked());
}

// The status line: hidden at first start, shown from the first command of
// "Отладка" on, and from then as "Окна › Строка состояния" says, at every start.
TEST_F(StepViewTest, StatusLineAppearsWithTheAidsAndIsRemembered) {
  const int designed = form->ProgrGrid->height();
  EXPECT_FALSE(form->StatusLine->isVisible());
  EXPECT_FALSE(form->StatusLineMI->isChecked());
  EXPECT_TRUE(form->N3->actions().contains(form->StatusLineMI));
  Program({{"a", "b", ""}}, "aa");
  Press(Qt::Key_F8);
  EXPECT_FALSE(form->StatusLine->isVisible());  // a run command is not an aid
  Press(Qt::Key_F5);                            // a breakpoint is
  EXPECT_TRUE(form->StatusLine->isVisible());
  EXPECT_TRUE(form->StatusLineMI->isChecked());
  EXPECT_LT(form->ProgrGrid->height(), designed);
  EXPECT_EQ(Status(), QStringLiteral("Шаг 0 · выделена строка 1"));
  Shot("status_line.png");

  Restart();
  EXPECT_TRUE(form->StatusLine->isVisible());
  ClickMenu(form->N3, form->StatusLineMI);  // hidden by the user: the aids no longer bring it back
  EXPECT_FALSE(form->StatusLine->isVisible());
  Restart();
  EXPECT_FALSE(form->StatusLine->isVisible());
  ClickMenu(form->DebugMenu, form->LoopCheckMI);
  EXPECT_FALSE(form->StatusLine->isVisible());
  ClickMenu(form->N3, form->StatusLineMI);
  EXPECT_TRUE(form->StatusLine->isVisible());
}

// The step since the run began, the row, and why the run stands.
TEST_F(StepViewTest, StatusLineTexts) {
  form->StatusLineMI->trigger();
  form->VMaxMI->trigger();

  // A breakpoint pauses the run.
  Program({{"a", "b", ""}, {"b", "c", ""}}, "aaa");
  form->ProgrGrid->SetCurrentCell(1, 2);
  Press(Qt::Key_F5);
  Press(Qt::Key_F9);
  EXPECT_EQ(Status(), QStringLiteral("Шаг 3 · выделена строка 2 · точка останова в строке 2"));
  Shot("status_breakpoint.png");
  Press(Qt::Key_F8);
  EXPECT_EQ(Status(), QStringLiteral("Шаг 4 · выделена строка 2"));
  Press(Qt::Key_Escape);  // ends the step sequence
  EXPECT_EQ(Status(), QStringLiteral("Шаг 4 · сработала строка 2 · остановлено пользователем"));
  form->ClearBreakpointsMI->trigger();

  // The end of the algorithm.
  Program({{"a", "b", ""}, {"b", "c", ""}}, "ab");
  Press(Qt::Key_F9);
  EXPECT_EQ(Status(), QStringLiteral("Шаг 3 · сработала строка 2 · алгорифм завершён"));

  // A loop: the steps it names.
  Program({{"x", "y", ""}, {"y", "z", ""}, {"z", "y", ""}}, "x");
  Press(Qt::Key_F9);
  EXPECT_EQ(Status(), QStringLiteral("Шаг 3 · сработала строка 3 · зацикливание: шаг 3 повторяет шаг 1"));
  Shot("status_loop.png");
  Program({{"ab", "ba", ""}, {"ba", "ab", ""}}, "ab");
  Press(Qt::Key_F9);
  EXPECT_EQ(Status(), QStringLiteral("Шаг 2 · сработала строка 2 · зацикливание: шаг 2 повторяет исходное слово"));
}

// The loop check is on at first start and remembered; a run or a step
// sequence stops right after the first repeat, however late the check
// finds it: the word, the protocol, the count and the marks stand at the
// step the message names.
TEST_F(StepViewTest, ALoopStopsAtItsFirstRepeat) {
  EXPECT_TRUE(form->LoopCheckMI->isChecked());
  EXPECT_TRUE(form->Runner().LoopDetection());
  form->VMaxMI->trigger();
  const std::string a300(300, 'a');
  struct Looping {
    const char* what;
    TableRows rows;
    std::string word;
    std::string repeated;  // the word after the first repeat
    LoopProof first;
  };
  const Looping loops[] = {
      {"period 1", {{"x", "x", ""}}, "x", "x", {1, 0}},
      {"period 2 after a tail", {{"x", "y", ""}, {"y", "z", ""}, {"z", "y", ""}}, "x", "y", {3, 1}},
      // A marker bouncing between brackets: the check finds it hundreds of steps late.
      {"a long period",
       {{"x", "", ""}, {"R]", "L]", ""}, {"Ra", "aR", ""}, {"[L", "[R", ""}, {"aL", "La", ""}},
       "xxx[R" + a300 + "]",
       "[R" + a300 + "]",
       {605, 3}},
  };
  for (const Looping& c : loops) {
    SCOPED_TRACE(c.what);
    for (const bool stepping : {false, true}) {
      dialogs.Messages.clear();
      Program(c.rows, c.word);
      if (stepping) {
        for (int presses = 0; dialogs.Messages.empty() && presses < 2000; ++presses) Press(Qt::Key_F8);
      } else {
        Press(Qt::Key_F9);
      }
      ASSERT_EQ(dialogs.Messages.size(), 1u);
      EXPECT_EQ(dialogs.Messages[0].Text, LoopFoundMessage(c.first));
      EXPECT_EQ(dialogs.Messages[0].Detail, StepCountText(c.first.Step));
      EXPECT_EQ(form->WorkText(), c.repeated);
      EXPECT_EQ(form->WorkEdit->Bytes(), c.repeated);
      EXPECT_EQ(form->Protocol().LineCount(), 2 * c.first.Step);
      EXPECT_EQ(form->Runner().State().HighlightedRow, -1);
      // The current row is the one that fired at the named step, and the
      // letters it inserted are the ones marked.
      const std::optional<RecordedStep> last = form->Runner().LastStep();
      ASSERT_TRUE(last.has_value());
      EXPECT_EQ(form->ProgrGrid->Row(), last->Row);
      ASSERT_TRUE(form->WorkEdit->InsertedMark().has_value());
      EXPECT_EQ(form->WorkEdit->InsertedMark()->From, last->Position == std::string::npos ? 0 : last->Position);
    }
  }

  form->LoopCheckMI->trigger();
  Restart();
  EXPECT_FALSE(form->LoopCheckMI->isChecked());
  EXPECT_FALSE(form->Runner().LoopDetection());
}

// The check window's runs stop at the first repeat as well: the steps it
// shows for a looping case are those the loop names.
TEST_F(StepViewTest, TheCheckWindowCountsALoopToItsFirstRepeat) {
  form->ProgrGrid->Model().SetRows(
      {{"x", "", ""}, {"R]", "L]", ""}, {"Ra", "aR", ""}, {"[L", "[R", ""}, {"aL", "La", ""}});
  form->CheckSetMI->trigger();
  TCheckSetWin* win = form->CheckSetWin;
  ASSERT_TRUE(win);
  QAbstractItemModel* cells = win->CasesGrid->model();
  cells->setData(cells->index(0, kInputColumn), QString::fromStdString("xxx[R" + std::string(300, 'a') + "]"));
  cells->setData(cells->index(0, kExpectedColumn), QStringLiteral("x"));
  win->CheckBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([win] { return !win->Running(); }, 60'000));
  EXPECT_EQ(cells->index(0, kResultColumn).data().toString(), QStringLiteral("зацикливание (период 602)"));
  EXPECT_EQ(cells->index(0, kStepsColumn).data().toString(), QStringLiteral("605"));
}

// A row that can never fire: grey italic number and light grey cells; its
// hint gives the reason and no count from before the edit that killed it.
TEST_F(StepViewTest, DeadRowsAreSeenAndTheirHintIsCurrent) {
  form->VMaxMI->trigger();
  Program({{"a", "b", ""}, {"b", "c", ""}}, "ab");
  Press(Qt::Key_F9);
  ASSERT_EQ(form->Runner().RowFireCount(2), 2u);
  EXPECT_EQ(form->ProgrGridFixedCellHint(2), QStringLiteral("Срабатываний: 2"));

  SetCell(kPatternColumn, 1, "");  // an empty pattern above: row 2 can never fire
  SetCell(kReplacementColumn, 1, ".b");
  form->ProgrGrid->SetCurrentCell(1, 1);
  ASSERT_EQ(form->DeadRows().size(), 1u);
  EXPECT_EQ(form->ProgrGridFixedCellHint(2).toStdString(), DeadRowText(form->DeadRows()[0]));
  EXPECT_EQ(form->ProgrGridFixedCellHint(1), QStringLiteral("Срабатываний: 1"));

  const QImage grid = form->ProgrGrid->grab().toImage();
  for (const int col : {kPatternColumn, kReplacementColumn, kCommentColumn})
    EXPECT_EQ(CellPixel(grid, col, 2, 3, 3), TMainForm::kDeadRowBackground) << col;
  EXPECT_NE(CellPixel(grid, kCommentColumn, 3, 3, 3), TMainForm::kDeadRowBackground);
  Shot("dead_row_cells.png");
}

// The file dialogs start in the program's folder while it can be written,
// else in the documents, else at home.
TEST(FirstDialogFolder, ProgramFolderOnlyWhenWritable) {
  namespace fs = std::filesystem;
  QTemporaryDir tmp;
  const fs::path root = tmp.path().toStdString();
  const fs::path program = root / "program", documents = root / "Documents", home = root / "home";
  for (const fs::path& p : {program, documents, home}) fs::create_directories(p);
  EXPECT_EQ(FirstDialogFolder(program, documents, home), program / "");
  EXPECT_EQ(FirstDialogFolder(root / "missing", documents, home), documents / "");
  EXPECT_EQ(FirstDialogFolder(root / "missing", root / "no-documents", home), home / "");
  EXPECT_EQ(FirstDialogFolder(root / "missing", fs::path(), home), home / "");
  // A folder the user cannot write (the superuser writes anywhere).
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0) {
    EXPECT_EQ(FirstDialogFolder(program, documents, home), documents / "");
  }
  fs::permissions(program, fs::perms::owner_all);
}

}  // namespace divere
