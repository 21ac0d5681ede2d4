#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>

#include <ctime>

#include "cp.h"
#include "qt_env.h"

namespace divere {

namespace {
const QColor kLime(0, 255, 0);
const char* const kFinished = "Выполнение программы завершено.";
const char* const kStopped = "Программа остановлена пользователем.";
}  // namespace

class RunTest : public MainFormTest {
 protected:
  // The runs here are ended by the user, by an edit or by closing the
  // window: the loop check, which would end most of them at once, is off.
  void SetUp() override {
    MainFormTest::SetUp();
    form->Runner().SetLoopDetection(false);
  }
  void Program(TableRows rows, const std::string& work) {
    form->ProgrGrid->Model().SetRows(std::move(rows));
    form->WorkEdit->setText(ToQStringLatin(work));
    form->Document().ClearModified();
    Focus(form->ProgrGrid);
  }
  static QString ToQStringLatin(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
  // A key as the user presses it, to whatever has the focus.
  void Press(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), m);
  }
  // Runs `fn` after `ms` milliseconds, from inside whatever loop is running then.
  void At(int ms, std::function<void()> fn) { QTimer::singleShot(ms, form.get(), std::move(fn)); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : dialogs.Messages) t.push_back(m.Text);
    return t;
  }
  bool IdleControls() const {
    return form->RunBtn->isVisible() && !form->StopBtn->isVisible() && !form->StopMI->isEnabled() &&
           !form->PauseMI->isEnabled() && !form->PauseBtn->isEnabled();
  }
  QColor GridPixel(int col, int row) { return CellPixel(form->ProgrGrid->grab().toImage(), col, row, 4, 4); }
};

// F8, F8, ...: the first press only highlights; every further press performs
// the highlighted step; the terminal step ends the sequence with its box.
TEST_F(RunTest, StepSequence) {
  Program({{"11", "2", ""}, {"0", ".z", ""}}, "1011");
  Press(Qt::Key_F8);
  EXPECT_EQ(form->Runner().State().HighlightedRow, 1);
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("1011"));
  EXPECT_EQ(form->Protocol().LineCount(), 0u);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_TRUE(form->StopMI->isEnabled());
  EXPECT_TRUE(form->RunBtn->isVisible());
  // The row about to fire is lime in columns 1..4, also while it is the current row.
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(GridPixel(c, 1), kLime) << c;
  EXPECT_EQ(GridPixel(0, 1), form->palette().color(QPalette::Button));
  EXPECT_NE(GridPixel(1, 2), kLime);

  Press(Qt::Key_F8);
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("102"));
  EXPECT_EQ(form->Protocol().LineCount(), 2u);
  EXPECT_EQ(form->Runner().State().HighlightedRow, 2);
  EXPECT_EQ(form->ProgrGrid->Row(), 2);
  EXPECT_EQ(GridPixel(1, 2), kLime);
  EXPECT_NE(GridPixel(1, 1), kLime);
  EXPECT_TRUE(dialogs.Messages.empty());

  Press(Qt::Key_F8);
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("1z2"));
  EXPECT_EQ(form->Protocol().LineCount(), 4u);
  EXPECT_EQ(Texts(), std::vector<std::string>{kFinished});
  EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Information);
  EXPECT_EQ(form->Runner().State().HighlightedRow, -1);
  EXPECT_FALSE(form->StopMI->isEnabled());
  EXPECT_NE(GridPixel(1, 2), kLime);

  // The next press starts over with an empty protocol; here nothing applies.
  Press(Qt::Key_F8);
  EXPECT_EQ(form->Protocol().LineCount(), 0u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{kFinished, kFinished}));
  EXPECT_EQ(form->Runner().State().HighlightedRow, -1);
  // The engine's rewrites are not edits.
  EXPECT_FALSE(form->Document().Modified());
}

TEST_F(RunTest, StepThenEscEndsTheSequenceQuietly) {
  Program({{"1", "x", ""}}, "1011");
  Press(Qt::Key_F8);
  ASSERT_EQ(form->Runner().State().HighlightedRow, 1);
  Press(Qt::Key_Escape);
  EXPECT_EQ(form->Runner().State().HighlightedRow, -1);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_TRUE(IdleControls());
}

TEST_F(RunTest, RunToTheEndAtFullSpeed) {
  form->VMaxMI->trigger();
  Program({{"|", "", ""}}, std::string(3000, '|'));
  bool runningAtTheBox = false;
  QString shownAtTheBox;
  dialogs.OnMessage = [&](const FakeDialogs::Message&) {
    runningAtTheBox = form->StopBtn->isVisible() && !form->RunBtn->isVisible() && form->StopMI->isEnabled() &&
                      form->PauseBtn->isEnabled();
    shownAtTheBox = form->WorkEdit->text();
  };
  Press(Qt::Key_F9);
  EXPECT_EQ(Texts(), std::vector<std::string>{kFinished});
  EXPECT_TRUE(runningAtTheBox);
  EXPECT_EQ(shownAtTheBox, QString());  // the field is up to date before the box
  EXPECT_EQ(form->WorkText(), "");
  EXPECT_EQ(form->Protocol().LineCount(), 6000u);
  EXPECT_TRUE(IdleControls());
  EXPECT_EQ(form->Runner().State().HighlightedRow, -1);
  EXPECT_FALSE(form->Document().Modified());
}

// Esc is the Stop item's shortcut wherever the focus is, also in a cell's editor.
TEST_F(RunTest, EscStopsARunWhereverTheFocusIs) {
  const char* places[] = {"table", "work string", "condition", "cell editor"};
  for (const char* place : places) {
    SCOPED_TRACE(place);
    form->VMaxMI->trigger();
    Program({{"a", "a", ""}}, "a");
    form->ProgrGrid->SetCurrentCell(4, 1);
    dialogs.Messages.clear();
    const std::string where = place;
    At(20, [&] {
      if (where == "work string") Focus(form->WorkEdit);
      if (where == "condition") Focus(form->Memo);
      if (where == "cell editor") {
        Focus(form->ProgrGrid);
        form->ProgrGrid->ShowEditor();
      }
    });
    At(60, [&] { Press(Qt::Key_Escape); });
    Press(Qt::Key_F9);
    EXPECT_EQ(Texts(), std::vector<std::string>{kStopped});
    EXPECT_TRUE(IdleControls());
    EXPECT_EQ(form->WorkText(), "a");
    EXPECT_FALSE(form->Document().Modified());
    if (where == "cell editor") {
      // The menu took the key; the editor is still open.
      EXPECT_TRUE(form->ProgrGrid->Editing());
      form->ProgrGrid->HideEditor();
    }
  }
}

TEST_F(RunTest, PauseEndsAfterTheCurrentStepAndStepContinues) {
  form->VFastMI->trigger();
  Program({{"a", "b", ""}, {"b", "a", ""}}, "a");
  At(150, [&] { Press(Qt::Key_F10); });
  Press(Qt::Key_F9);
  EXPECT_TRUE(dialogs.Messages.empty());
  const int row = form->Runner().State().HighlightedRow;
  EXPECT_GE(row, 1);
  EXPECT_TRUE(IdleControls());
  const std::size_t lines = form->Protocol().LineCount();
  EXPECT_GE(lines, 2u);
  EXPECT_EQ(GridPixel(1, row), kLime);

  Press(Qt::Key_F8);  // performs the highlighted step
  EXPECT_EQ(form->Protocol().LineCount(), lines + 2);
  EXPECT_EQ(form->Runner().State().HighlightedRow, 3 - row);
  EXPECT_TRUE(form->StopMI->isEnabled());
}

TEST_F(RunTest, StopDuringAWaitEndsItAtOnce) {
  form->VMinMI->trigger();  // 2000 ms
  Program({{"1", "x", ""}}, "1011");
  QElapsedTimer clock;
  At(100, [&] { Press(Qt::Key_Escape); });
  clock.start();
  Press(Qt::Key_F9);
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(Texts(), std::vector<std::string>{kStopped});
  // The pending step was not performed.
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("1011"));
  EXPECT_EQ(form->Protocol().LineCount(), 0u);
}

TEST_F(RunTest, PacedRunsWaitWithoutBusyWaiting) {
  form->VFastMI->trigger();  // 100 ms
  Program({{"a", "b", ""}}, "aaaa");
  QElapsedTimer clock;
  clock.start();
  const std::clock_t cpu = std::clock();
  Press(Qt::Key_F9);
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  EXPECT_EQ(form->WorkText(), "bbbb");
  EXPECT_GE(clock.elapsed(), 4 * 100 - 10);
  EXPECT_LT(cpuMs, clock.elapsed() / 2.0);
}

TEST_F(RunTest, ACellEditStopsARun) {
  form->VMaxMI->trigger();
  Program({{"a", "a", ""}}, "a");
  form->ProgrGrid->SetCurrentCell(4, 1);
  At(30, [&] {
    Focus(form->ProgrGrid);
    Press(Qt::Key_X);
  });
  Press(Qt::Key_F9);
  EXPECT_EQ(Texts(), std::vector<std::string>{kStopped});
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_EQ(form->ProgrGrid->Model().Cell(4, 1), "x");
}

// During a wait the row about to fire is highlighted: an edit of the work
// string does not stop the run, which goes on with it; it is still a change
// of the task.
TEST_F(RunTest, WorkStringEditsDuringAWaitAreTakenUp) {
  form->VFastMI->trigger();
  Program({{"a", "b", ""}, {"b", "a", ""}}, "a");
  At(50, [&] {
    Focus(form->WorkEdit);
    form->WorkEdit->end(false);
    Press(Qt::Key_C);
  });
  At(450, [&] { Press(Qt::Key_Escape); });
  Press(Qt::Key_F9);
  EXPECT_EQ(Texts(), std::vector<std::string>{kStopped});
  EXPECT_TRUE(form->Document().Modified());
  ASSERT_GE(form->Protocol().LineCount(), 4u);
  EXPECT_NE(form->Protocol().Line(3).find("\"bc\""), std::string::npos) << form->Protocol().Line(3);
}

TEST_F(RunTest, WorkStringEditAtFullSpeedStopsTheRun) {
  form->VMaxMI->trigger();
  Program({{"a", "b", ""}, {"b", "a", ""}}, "a");
  At(30, [&] {
    Focus(form->WorkEdit);
    form->WorkEdit->end(false);
    Press(Qt::Key_C);
  });
  Press(Qt::Key_F9);
  EXPECT_EQ(Texts(), std::vector<std::string>{kStopped});
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_EQ(form->WorkText().size(), 2u);
  EXPECT_EQ(form->WorkText().back(), 'c');
}

TEST_F(RunTest, RunAndStepAreIgnoredWhileARunIsActive) {
  form->VMaxMI->trigger();
  Program({{"a", "b", ""}, {"b", "a", ""}}, "a");
  At(20, [&] { Press(Qt::Key_F9); });
  At(40, [&] { Press(Qt::Key_F8); });
  At(60, [&] { Press(Qt::Key_Escape); });
  Press(Qt::Key_F9);
  EXPECT_EQ(Texts(), std::vector<std::string>{kStopped});
  EXPECT_TRUE(IdleControls());
}

TEST_F(RunTest, RunAfterStepsStartsAFreshProtocolFromTheCurrentString) {
  form->VMaxMI->trigger();
  Program({{"1", "x", ""}}, "1011");
  Press(Qt::Key_F8);
  Press(Qt::Key_F8);
  ASSERT_EQ(form->WorkText(), "x011");
  Press(Qt::Key_F9);
  EXPECT_EQ(form->WorkText(), "x0xx");
  EXPECT_EQ(form->Protocol().LineCount(), 4u);
  EXPECT_EQ(Texts(), std::vector<std::string>{kFinished});
}

// Closing the window during a run ends the run first, without its box.
TEST_F(RunTest, ClosingDuringARunEndsItFirst) {
  for (QAction* speed : {form->VMaxMI, form->VSlowMI}) {
    SCOPED_TRACE(speed->text().toStdString());
    speed->trigger();
    Program({{"a", "b", ""}, {"b", "a", ""}}, "a");
    form->show();
    dialogs.Messages.clear();
    bool stillOpenInside = false;
    At(50, [&] {
      form->close();
      stillOpenInside = form->isVisible();
    });
    Press(Qt::Key_F9);
    EXPECT_TRUE(stillOpenInside);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_FALSE(form->Runner().LoopActive());
    EXPECT_TRUE(IdleControls() || !form->isVisible());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
}

}  // namespace divere

namespace divere {

// A cell still open in its editor is closed when a run starts, so its closing
// report does not stop the new run at its first highlight.
TEST_F(RunTest, RunWithACellEditorOpenOnAnotherRow) {
  form->VMaxMI->trigger();
  Program({{"1", "x", ""}, {}, {}}, "1011");
  form->ProgrGrid->SetCurrentCell(4, 3);
  Focus(form->ProgrGrid);
  Press(Qt::Key_Q);
  ASSERT_TRUE(form->ProgrGrid->Editing());
  Press(Qt::Key_F9);
  EXPECT_EQ(Texts(), std::vector<std::string>{kFinished});
  EXPECT_EQ(form->WorkText(), "x0xx");
  EXPECT_EQ(form->ProgrGrid->Model().Cell(4, 3), "q");
}

}  // namespace divere

namespace divere {

// The field holds a work string of any length: what the run made of it is
// what the field shows, and an edit after the run keeps all of it.
TEST_F(RunTest, ALongWorkStringIsNotCut) {
  form->VMaxMI->trigger();
  Program({{"b", "cd", ""}}, std::string(40000, 'a') + "b");
  Press(Qt::Key_F9);
  EXPECT_EQ(Texts(), std::vector<std::string>{kFinished});
  ASSERT_EQ(form->WorkText().size(), 40002u);
  EXPECT_EQ(form->WorkEdit->text().size(), 40002);
  EXPECT_TRUE(form->WorkEdit->text().endsWith(QStringLiteral("acd")));
  Focus(form->WorkEdit);
  form->WorkEdit->end(false);
  Press(Qt::Key_Z);
  EXPECT_EQ(form->WorkText().size(), 40003u);
}

}  // namespace divere
