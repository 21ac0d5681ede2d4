// The teaching aids of the main window: the menu "Отладка", step back,
// breakpoints on rows, the counters, the loop check and the dead rows.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <cstdlib>
#include <set>

#include "protocol/protocol_win.h"
#include "qt_env.h"

namespace divere {

namespace {
const char* const kFinished = "Выполнение программы завершено.";
}  // namespace

class DebugAidsTest : public MainFormTest {
 protected:
  // A click on the number cell of a row.
  void ClickNumber(int row) {
    QHeaderView* numbers = form->ProgrGrid->verticalHeader();
    const int y = numbers->sectionViewportPosition(row - 1) + numbers->sectionSize(row - 1) / 2;
    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(numbers->width() / 2, y));
  }
  std::vector<int> Breakpoints() { return form->Runner().Breakpoints().Rows(); }
  std::string Protocol() {
    std::string text;
    for (std::size_t i = 0; i < form->Protocol().LineCount(); ++i) text += std::string(form->Protocol().Line(i)) + "\n";
    return text;
  }
  // What a step shows: the word, the row about to fire, the protocol.
  struct View {
    std::string Word;
    int Highlighted;
    std::string Protocol;
    bool operator==(const View&) const = default;
  };
  View Now() { return {std::string(form->WorkText()), form->Runner().State().HighlightedRow, Protocol()}; }
};

// The menu sits right after "Скорость"; its commands are off or empty at
// start, and no shortcut of the window is used twice or by a key of the
// table or the text fields.
TEST_F(DebugAidsTest, MenuShortcutsAndStartState) {
  QStringList menus;
  for (QAction* a : form->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"Файл", "Выполнение", "Скорость", "Отладка", "Окна", "?"}));

  struct Item {
    QAction* action;
    const char* caption;
    QKeySequence key;
  };
  const Item items[] = {
      {form->StepBackMI, "Шаг назад", QKeySequence(Qt::SHIFT | Qt::Key_F8)},
      {form->BreakpointMI, "Точка останова", QKeySequence(Qt::Key_F5)},
      {form->ClearBreakpointsMI, "Снять все точки останова", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)},
      {form->LoopCheckMI, "Обнаруживать зацикливание", QKeySequence()},
      {form->ShowMatchMI, "Показывать замену в рабочей строке", QKeySequence()},
      {form->CheckSetMI, "Проверить на наборе слов…", QKeySequence(Qt::CTRL | Qt::Key_F9)},
  };
  for (const Item& i : items) {
    EXPECT_EQ(i.action->text(), QString::fromUtf8(i.caption));
    EXPECT_EQ(i.action->shortcut(), i.key) << i.caption;
    EXPECT_FALSE(i.action->toolTip().isEmpty()) << i.caption;
  }
  EXPECT_FALSE(form->StepBackMI->isEnabled());
  EXPECT_FALSE(form->ClearBreakpointsMI->isEnabled());
  EXPECT_TRUE(form->LoopCheckMI->isCheckable());
  EXPECT_TRUE(form->LoopCheckMI->isChecked());
  EXPECT_TRUE(form->Runner().LoopDetection());
  EXPECT_TRUE(form->ShowMatchMI->isCheckable());
  EXPECT_TRUE(form->ShowMatchMI->isChecked());
  EXPECT_TRUE(form->Runner().Breakpoints().Empty());
  EXPECT_TRUE(form->DeadRows().empty());
  EXPECT_TRUE(form->ProgrGridFixedCellHint(1).isEmpty());
  EXPECT_TRUE(form->CheckSetWin.isNull());
  if (const char* dir = std::getenv("DIVERE_SHOT_DIR")) {
    form->ProgrGrid->SetCurrentCell(1, 1);
    form->DebugMenu->popup(form->mapToGlobal(QPoint(240, 20)));
    QApplication::processEvents();
    form->DebugMenu->grab().save(QString::fromLocal8Bit(dir) + "/debug_menu.png");
    form->DebugMenu->hide();
  }

  // Every shortcut of the window once, none of them a key of the table or
  // of the text fields.
  std::set<QKeySequence> fieldKeys;
  for (const auto k : {Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, Qt::CTRL | Qt::Key_Backtab,
                       Qt::CTRL | Qt::Key_Delete, Qt::CTRL | Qt::Key_Up, Qt::CTRL | Qt::Key_Down,
                       Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_Y,
                       Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_Insert,
                       Qt::SHIFT | Qt::Key_Insert, Qt::SHIFT | Qt::Key_Delete, Qt::CTRL | Qt::SHIFT | Qt::Key_Insert,
                       Qt::CTRL | Qt::Key_Backspace, Qt::CTRL | Qt::Key_Left, Qt::CTRL | Qt::Key_Right,
                       Qt::CTRL | Qt::Key_Home, Qt::CTRL | Qt::Key_End, Qt::CTRL | Qt::Key_PageUp,
                       Qt::CTRL | Qt::Key_PageDown, Qt::ALT | Qt::Key_Backspace})
    fieldKeys.insert(QKeySequence(k));
  std::set<QKeySequence> seen;
  for (QAction* a : form->findChildren<QAction*>()) {
    // The protocol window's shortcuts act in that window only.
    if (a->shortcut().isEmpty() || qobject_cast<TProtocolWin*>(a->parent())) continue;
    EXPECT_TRUE(seen.insert(a->shortcut()).second) << a->shortcut().toString().toStdString();
    EXPECT_EQ(fieldKeys.count(a->shortcut()), 0u) << a->shortcut().toString().toStdString();
  }
  for (const Item& i : items) {
    if (!i.key.isEmpty()) {
      EXPECT_EQ(seen.count(i.key), 1u);
    }
  }
}

// Shift+F8 walks a step sequence back to its start, word, highlight and
// protocol as they were at every step; F8 then walks the same path forward.
// It goes through the record of the run, kept whether the protocol window
// was ever shown or not, and by the main window itself without one.
TEST_F(DebugAidsTest, StepBackAndForwardAgain) {
  ASSERT_FALSE(protocol->isVisible());
  for (const bool withProtocolWindow : {true, false}) {
  SCOPED_TRACE(withProtocolWindow ? "the protocol window never shown" : "no protocol window");
  if (!withProtocolWindow) {
    form->StopBtnClick();  // the first pass ended in a step sequence
    form->SetProtocolWin(nullptr);
  }
  // The empty pattern fires last, terminal.
  Program({{"ab", "b", ""}, {"b", "c", ""}, {"", ".x", ""}}, "aabb");
  dialogs.Messages.clear();
  std::vector<View> path;
  Press(Qt::Key_F8);
  path.push_back(Now());
  while (form->Runner().State().HighlightedRow >= 1 && path.size() < 20) {
    Press(Qt::Key_F8);
    path.push_back(Now());
  }
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, kFinished);
  EXPECT_EQ(dialogs.Messages[0].Detail, "Выполнено шагов: 5");
  EXPECT_EQ(form->WorkText(), "xcc");
  EXPECT_EQ(form->Protocol().Recorded(), 5u);
  EXPECT_EQ(form->Runner().StepsBack(), 0u);  // the runner keeps no history of its own
  // The sequence has ended; its steps can still be undone, back to the start.
  EXPECT_TRUE(form->StepBackMI->isEnabled());
  const std::size_t steps = path.size() - 1;
  for (std::size_t i = steps; i-- > 0;) {
    ASSERT_TRUE(form->StepBackMI->isEnabled()) << i;
    Press(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(Now(), path[i]) << i;
  }
  EXPECT_FALSE(form->StepBackMI->isEnabled());
  for (std::size_t i = 1; i < path.size() - 1; ++i) {
    Press(Qt::Key_F8);
    EXPECT_EQ(Now(), path[i]) << i;
  }
  EXPECT_FALSE(form->Document().Modified());

  // An edit of the word ends the history.
  Press(Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_TRUE(form->StepBackMI->isEnabled());
  form->WorkEdit->SetBytes("a");
  EXPECT_FALSE(form->StepBackMI->isEnabled());
  }
}

// A click on a row's number and F5 toggle its breakpoint without moving the
// cursor or changing the task; the marks move with the row commands; New
// clears them.
TEST_F(DebugAidsTest, BreakpointsToggleAndFollowRows) {
  Program({{"a", "b", ""}, {"b", "c", ""}, {"c", "d", ""}}, "a");
  form->ProgrGrid->SetCurrentCell(1, 3);
  ClickNumber(2);
  EXPECT_EQ(Breakpoints(), std::vector<int>{2});
  EXPECT_EQ(form->ProgrGrid->Row(), 3);
  EXPECT_EQ(form->ProgrGrid->Col(), 1);
  EXPECT_TRUE(form->ClearBreakpointsMI->isEnabled());
  {
    const QImage grid = form->ProgrGrid->grab().toImage();
    const QRect cell = form->ProgrGrid->CellRect(0, 2);
    const QColor dot = grid.pixelColor(cell.left() + 5, cell.center().y());
    EXPECT_GT(dot.red(), 150);
    EXPECT_LT(dot.green(), 60);
    const QRect plain = form->ProgrGrid->CellRect(0, 1);
    EXPECT_EQ(grid.pixelColor(plain.left() + 5, plain.center().y()), form->palette().color(QPalette::Button));
  }
  Press(Qt::Key_F5);  // on the current row, 3
  EXPECT_EQ(Breakpoints(), (std::vector<int>{2, 3}));
  ClickNumber(3);
  EXPECT_EQ(Breakpoints(), std::vector<int>{2});
  EXPECT_FALSE(form->Document().Modified());

  form->ProgrGrid->SetCurrentCell(1, 2);
  Press(Qt::Key_Up, Qt::ControlModifier);  // move up: the mark goes with the substitution
  EXPECT_EQ(Breakpoints(), std::vector<int>{1});
  Press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);  // insert above row 1
  EXPECT_EQ(Breakpoints(), std::vector<int>{2});
  Press(Qt::Key_Tab, Qt::ControlModifier);  // insert below row 1
  EXPECT_EQ(Breakpoints(), std::vector<int>{3});
  Press(Qt::Key_Delete, Qt::ControlModifier);  // row 1 is empty: deleted without a question
  EXPECT_EQ(Breakpoints(), std::vector<int>{2});
  form->ProgrGrid->SetCurrentCell(1, 2);
  Press(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Breakpoints(), std::vector<int>{3});
  dialogs.Answers = {DialogButton::Yes};
  Press(Qt::Key_Delete, Qt::ControlModifier);  // the row with the mark goes, and the mark with it
  EXPECT_TRUE(form->Runner().Breakpoints().Empty());

  ClickNumber(1);
  form->Document().ClearModified();
  form->NewBtnClick();
  EXPECT_TRUE(form->Runner().Breakpoints().Empty());
  EXPECT_FALSE(form->ClearBreakpointsMI->isEnabled());
}

// A run pauses when a row with a breakpoint is about to fire, with no box;
// Shift+F8 and F8 go back and forth from there, and F9 runs on to the next stop.
TEST_F(DebugAidsTest, RunPausesAtBreakpoint) {
  Program({{"a", "b", ""}, {"b", "c", ""}}, "aaa");
  form->VMaxMI->trigger();
  form->ProgrGrid->SetCurrentCell(1, 2);
  form->BreakpointMI->trigger();
  Press(Qt::Key_F9);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(form->WorkText(), "bbb");
  EXPECT_EQ(form->Runner().State().HighlightedRow, 2);
  EXPECT_TRUE(form->RunBtn->isVisible());
  EXPECT_EQ(form->Protocol().LineCount(), 6u);

  Press(Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(form->WorkText(), "bba");
  EXPECT_EQ(form->Runner().State().HighlightedRow, 1);
  EXPECT_EQ(form->Protocol().LineCount(), 4u);
  Press(Qt::Key_F8);
  EXPECT_EQ(form->WorkText(), "bbb");
  EXPECT_EQ(form->Runner().State().HighlightedRow, 2);

  Press(Qt::Key_F9);  // resumes past the breakpoint it stands on, and stops there again
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(form->WorkText(), "cbb");
  EXPECT_EQ(form->Runner().State().HighlightedRow, 2);
  form->ClearBreakpointsMI->trigger();
  Press(Qt::Key_F9);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, kFinished);
  EXPECT_EQ(dialogs.Messages[0].Detail, "Выполнено шагов: 2");
  EXPECT_EQ(form->WorkText(), "ccc");
  EXPECT_FALSE(form->Document().Modified());
}

// The counters: the end box's detail and the hint of the row numbers; the
// loop check, on again, ends a run that comes back to a word.
TEST_F(DebugAidsTest, CountersAndLoopMessage) {
  Program({{"a", "b", ""}, {"b", "a", ""}, {"c", "", ""}}, "cca");
  form->VMaxMI->trigger();
  // Without the loop check the run goes on until it is stopped.
  form->LoopCheckMI->trigger();
  EXPECT_FALSE(form->Runner().LoopDetection());
  QTimer::singleShot(50, form.get(), [this] { form->StopBtnClick(); });
  Press(Qt::Key_F9);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Программа остановлена пользователем.");
  EXPECT_EQ(dialogs.Messages[0].Detail, StepCountText(form->Runner().StepCount()));
  EXPECT_GT(form->Runner().StepCount(), 2u);

  form->WorkEdit->SetBytes("cca");
  form->LoopCheckMI->trigger();
  EXPECT_TRUE(form->Runner().LoopDetection());
  Press(Qt::Key_F9);
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  ASSERT_TRUE(form->Runner().LastLoop().has_value());
  EXPECT_EQ(form->Runner().LastLoop()->Period(), 2u);
  EXPECT_EQ(dialogs.Messages[1].Text, LoopFoundMessage(*form->Runner().LastLoop()));
  EXPECT_EQ(dialogs.Messages[1].Kind, MessageKind::Information);
  EXPECT_EQ(dialogs.Messages[1].Detail, StepCountText(form->Runner().StepCount()));
  const std::uint64_t steps = form->Runner().StepCount();
  EXPECT_EQ(form->ProgrGridFixedCellHint(1), QStringLiteral("Срабатываний: %1").arg((steps + 1) / 2));
  EXPECT_EQ(form->ProgrGridFixedCellHint(2), QStringLiteral("Срабатываний: %1").arg(steps / 2));
  EXPECT_EQ(form->ProgrGridFixedCellHint(3), QStringLiteral("Срабатываний: 0"));
}

// Rows that can never fire are found again after every edit of the table,
// and their number's hint says why.
TEST_F(DebugAidsTest, DeadRowsFollowEdits) {
  Program({{"ab", "x", ""}, {"b", "y", ""}, {"abc", "z", ""}}, "a");
  ASSERT_EQ(form->DeadRows().size(), 1u);
  EXPECT_EQ(form->DeadRows()[0].Row, 3);
  EXPECT_EQ(form->ProgrGridFixedCellHint(3).toStdString(), DeadRowText(form->DeadRows()[0]));
  EXPECT_TRUE(form->ProgrGridFixedCellHint(2).isEmpty());
  if (const char* dir = std::getenv("DIVERE_SHOT_DIR")) {
    form->ProgrGrid->SetCurrentCell(1, 2);
    form->BreakpointMI->trigger();
    form->grab().save(QString::fromLocal8Bit(dir) + "/dead_row.png");
  }

  // Typed into the table: the row above changes, the mark moves.
  form->ProgrGrid->SetCurrentCell(1, 1);
  Focus(form->ProgrGrid);
  Press(Qt::Key_Return);
  Press(Qt::Key_End);
  Type(QApplication::focusWidget(), QStringLiteral("q"));
  Press(Qt::Key_Return);
  ASSERT_EQ(form->DeadRows().size(), 1u);
  EXPECT_EQ(form->DeadRows()[0].Row, 3);  // "abc" still contains "b"
  EXPECT_EQ(form->DeadRows()[0].Cause, 2);
  SetCell(kPatternColumn, 2, "y");
  EXPECT_TRUE(form->DeadRows().empty());
  Press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);  // an empty row above: nothing is hidden by it
  EXPECT_TRUE(form->DeadRows().empty());
  SetCell(kReplacementColumn, 1, "w");  // an empty pattern: every row below is dead
  EXPECT_EQ(form->DeadRows().size(), 3u);
}

}  // namespace divere
