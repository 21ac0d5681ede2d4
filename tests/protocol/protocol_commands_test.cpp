// The protocol window in the program: shown and hidden by the main window's
// command, filled by its runs.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/fake_dialogs.h"
#include "protocol/protocol_win.h"
#include "textview/zq_syntax_memo.h"

namespace divere {
namespace {

class ProtocolCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TMainForm>(dialogs);
    win = std::make_unique<TProtocolWin>(form.get());
    form->SetProtocolWin(win.get());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void TearDown() override {
    win.reset();
    form.reset();
  }
  void CtrlP(QWidget* target) { QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier); }
  void Program(TableRows rows, const char* work) {
    form->ProgrGrid->Model().SetRows(std::move(rows));
    form->WorkEdit->setText(QString::fromLatin1(work));
  }

  FakeDialogs dialogs;
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TProtocolWin> win;
};

TEST_F(ProtocolCommandsTest, ButtonMenuAndCtrlPShowAndHideTheWindow) {
  EXPECT_FALSE(win->isVisible());
  EXPECT_TRUE(form->ProtocolMI->isCheckable());
  EXPECT_FALSE(form->ProtocolMI->isChecked());
  EXPECT_EQ(win->parentWidget(), form.get());  // a tool window of the main window

  form->ProtocolBtn->click();
  EXPECT_TRUE(win->isVisible());
  EXPECT_TRUE(form->ProtocolMI->isChecked());
  form->ProtocolBtn->click();
  EXPECT_FALSE(win->isVisible());
  EXPECT_FALSE(form->ProtocolMI->isChecked());

  form->ProtocolMI->trigger();
  EXPECT_TRUE(win->isVisible());
  EXPECT_TRUE(form->ProtocolMI->isChecked());
  form->ProtocolMI->trigger();
  EXPECT_FALSE(win->isVisible());
  EXPECT_FALSE(form->ProtocolMI->isChecked());

  // Ctrl+P pressed repeatedly alternates, one toggle per press.
  for (bool shown : {true, false, true, false}) {
    CtrlP(form->ProgrGrid);
    EXPECT_EQ(win->isVisible(), shown);
    EXPECT_EQ(form->ProtocolMI->isChecked(), shown);
  }
}

TEST_F(ProtocolCommandsTest, CtrlPInTheProtocolWindowHidesIt) {
  form->ProtocolBtnClick();
  win->activateWindow();
  win->Memo->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
  CtrlP(win->Memo);
  EXPECT_FALSE(win->isVisible());
  EXPECT_FALSE(form->ProtocolMI->isChecked());
}

// Closing the window with its own close box hides it, keeps its content and
// clears the menu's check mark, so that the next command shows it again.
TEST_F(ProtocolCommandsTest, CloseBoxClearsTheCheckMarkAndKeepsTheContent) {
  win->AddStep(1, {"a", "b", false}, "a", 0);
  win->ShowNewSteps();
  form->ProtocolBtnClick();
  ASSERT_TRUE(form->ProtocolMI->isChecked());
  EXPECT_TRUE(win->close());
  EXPECT_FALSE(win->isVisible());
  EXPECT_FALSE(form->ProtocolMI->isChecked());
  EXPECT_EQ(win->Memo->Lines.Count(), 2);
  form->ProtocolBtnClick();
  EXPECT_TRUE(win->isVisible());
  EXPECT_TRUE(form->ProtocolMI->isChecked());
  EXPECT_EQ(win->Memo->Lines[1], "    \"a\" -> \"b\"");
}

// Step, Step: nothing at the first press, which only highlights; the view
// shows each later step at once, not at a later pass.
TEST_F(ProtocolCommandsTest, StepSequenceShowsEachStepAtOnce) {
  form->ProtocolBtnClick();
  Program({{"1", "0", ""}}, "11");
  form->StepBtnClick();
  EXPECT_EQ(win->Memo->Lines.Count(), 1);
  EXPECT_EQ(win->Memo->Lines[0], "");
  form->StepBtnClick();
  ASSERT_EQ(win->Memo->Lines.Count(), 2);
  EXPECT_EQ(win->Memo->Lines[1], "    \"11\" -> \"01\"");
  EXPECT_EQ(win->Memo->CaretY, 1);
  form->StepBtnClick();
  EXPECT_EQ(win->Memo->Lines.Count(), 4);
  EXPECT_EQ(win->Memo->Lines[3], "    \"01\" -> \"00\"");
}

// A step back through the run's host takes the last step out of the window
// at once; the step made next lands in its place.
TEST_F(ProtocolCommandsTest, StepBackTakesTheLastStepOutOfTheWindow) {
  form->ProtocolBtnClick();
  Program({{"1", "0", ""}}, "111");
  for (int i = 0; i < 3; ++i) form->StepBtnClick();
  ASSERT_EQ(win->Memo->Lines.Count(), 4);
  RunHost& host = *form;
  host.RemoveLastStep();
  ASSERT_EQ(win->Memo->Lines.Count(), 2);
  EXPECT_EQ(win->Record().Recorded(), 1u);
  EXPECT_EQ(win->Memo->CaretY, 1);
  host.AddStep(1, {"1", "0", false}, "011", 1);
  form->StepBtnClick();
  ASSERT_EQ(win->Memo->Lines.Count(), 6);
  EXPECT_EQ(win->Memo->Lines[3], "    \"011\" -> \"001\"");
}

// At full speed the view is painted once per pass of event processing, not
// once per step, and each paint shows every step made so far, the newest in
// view.
TEST_F(ProtocolCommandsTest, FullSpeedRunPaintsPerPassWithTheNewestStepInView) {
  form->ProtocolBtnClick();
  QApplication::processEvents();
  form->VMaxMI->trigger();
  form->Runner().SetLoopDetection(false);  // the words repeat: only Stop ends this run
  Program({{"a", "b", ""}, {"b", "a", ""}}, "xxxxaxxxx");

  struct PaintWatch : QObject {
    TProtocolWin* win = nullptr;
    int paints = 0;
    bool allShown = true;
    bool newestInView = true;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        ++paints;
        const int lines = win->Memo->Lines.Count();
        allShown &= lines == static_cast<int>(2 * win->Record().StepCount());
        newestInView &= win->Memo->LastVisibleLine() >= lines - 1;
      }
      return false;
    }
  } watch;
  watch.win = win.get();
  win->Memo->installEventFilter(&watch);
  QTimer::singleShot(300, form.get(), [this] { form->StopBtnClick(); });
  const long long passes = form->EventPasses();
  form->RunBtnClick();
  win->Memo->removeEventFilter(&watch);

  const long long steps = static_cast<long long>(win->Record().StepCount());
  const long long passesInRun = form->EventPasses() - passes;
  EXPECT_GT(steps, 1000);
  EXPECT_GT(watch.paints, 0);
  EXPECT_LE(watch.paints, passesInRun + 2);
  EXPECT_LT(watch.paints * 20, steps);
  EXPECT_TRUE(watch.allShown);
  EXPECT_TRUE(watch.newestInView);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Программа остановлена пользователем.");
}

// A new run starts a fresh protocol, whatever the last one held.
TEST_F(ProtocolCommandsTest, RunStartsAFreshProtocol) {
  Program({{"1", "0", ""}}, "111");
  form->VMaxMI->trigger();
  form->RunBtnClick();
  ASSERT_EQ(win->Memo->Lines.Count(), 6);
  form->WorkEdit->setText(QStringLiteral("1"));
  form->RunBtnClick();
  ASSERT_EQ(win->Memo->Lines.Count(), 2);
  EXPECT_EQ(win->Memo->Lines[0], "1: \"1\" -> \"0\"");
  EXPECT_EQ(win->Memo->Lines[1], "    \"1\" -> \"0\"");
  EXPECT_EQ(win->Record().Recorded(), 1u);
}

// A double click or Enter on a step's lines, or its number after Ctrl+G, shows that step in the main
// window as stepping back to it would: the word before it, its row
// highlighted, the protocol up to it; Step then goes on along the same run.
TEST_F(ProtocolCommandsTest, GoToStepShowsTheStepAndStepGoesOnFromThere) {
  Program({{"ba", "ab", ""}, {"c", "", ""}}, "cbbbaaa");
  form->VMaxMI->trigger();
  form->RunBtnClick();
  ASSERT_EQ(win->Record().Recorded(), 10u);
  dialogs.Messages.clear();  // the end of the run
  std::vector<std::string> whole;
  for (int i = 0; i < win->Memo->Lines.Count(); ++i) whole.emplace_back(win->Memo->Lines[i]);
  form->ProtocolBtnClick();
  QApplication::processEvents();
  auto lines = [&] {
    std::vector<std::string> v;
    for (int i = 0; i < win->Memo->Lines.Count(); ++i) v.emplace_back(win->Memo->Lines[i]);
    return v;
  };
  auto head = [&](std::size_t n) { return std::vector<std::string>(whole.begin(), whole.begin() + n); };

  struct Case {
    const char* how;
    std::function<void()> go;
    std::uint64_t step;  // 0-based
    const char* word;
    int row;
  } cases[] = {
      {"Ctrl+G and the number 8",
       [&] {
         win->AskStepNumber = [](std::uint64_t last) { return last == 10 ? std::optional<std::uint64_t>(8) : std::nullopt; };
         QTest::keyClick(win->Memo, Qt::Key_G, Qt::ControlModifier);
       },
       7, "caabbab", 1},
      {"Enter on the work line of step 7", [&] { win->Memo->SetCaretY(13), QTest::keyClick(win->Memo, Qt::Key_Return); },
       6, "caabbba", 1},
      {"a double click on the rule line of step 4",
       [&] {
         const QRect r = win->Memo->LineRect(6 - win->Memo->TopLine).ToQRect();
         QTest::mouseDClick(win->Memo, Qt::LeftButton, {}, QPoint(r.left() + 20, r.center().y()));
       },
       3, "cabbbaa", 1},
      {"the first step", [&] { win->GoToLine(1); }, 0, "cbbbaaa", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.go();
    QApplication::processEvents();
    EXPECT_EQ(form->WorkEdit->text().toStdString(), c.word);
    EXPECT_EQ(form->Runner().State().HighlightedRow, c.row);
    EXPECT_EQ(form->Runner().StepCount(), c.step);
    EXPECT_EQ(lines(), c.step == 0 ? std::vector<std::string>{""} : head(2 * c.step));
  }
  // Step makes the step shown, and the protocol grows as it did.
  form->StepBtnClick();
  form->StepBtnClick();
  EXPECT_EQ(lines(), head(4));
  EXPECT_TRUE(dialogs.Messages.empty());

  // Past what the runner's own history holds, the record shows the step,
  // and Step back goes on through it.
  form->Runner().SetStepHistory(false);
  form->Runner().SetStepHistory(true);
  win->GoToLine(3);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(form->WorkEdit->text().toStdString(), "cbbabaa");
  EXPECT_EQ(form->Runner().StepCount(), 1u);
  EXPECT_EQ(lines(), head(2));
  ASSERT_TRUE(form->StepBackMI->isEnabled());
  form->StepBackMI->trigger();
  EXPECT_EQ(form->WorkEdit->text().toStdString(), "cbbbaaa");
  EXPECT_EQ(form->Runner().StepCount(), 0u);
  EXPECT_EQ(form->Runner().State().HighlightedRow, 1);
  for (int k = 0; k < 3; ++k) form->StepBtnClick();
  EXPECT_EQ(lines(), head(6));

  // With the word edited since the last step, the edit is not thrown away:
  // a box says why.
  form->WorkEdit->setText(QStringLiteral("cab"));
  win->GoToLine(1);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].Text.find("Шаг 1"), std::string::npos);
  EXPECT_EQ(form->WorkEdit->text().toStdString(), "cab");
  EXPECT_EQ(lines(), head(6));
}

}  // namespace
}  // namespace divere
