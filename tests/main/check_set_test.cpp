// The window "Проверка на наборе слов" and the cases file of a task.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTableView>

#include <cstdlib>
#include <fstream>

#include "cp.h"
#include "files/file_io.h"
#include "files/task_file.h"
#include "files/test_cases.h"
#include "main/check_set_file.h"
#include "main/check_set_win.h"
#include "qt_env.h"

namespace divere {

namespace fs = std::filesystem;

// What the file holds, and what it refuses to hold because the reader would
// take it differently.
TEST(CasesFileTest, FormatAndName) {
  EXPECT_EQ(FormatTestCases({{"ab", "ba"}, {"", "x"}, {"a#", ""}}), "ab\tba\r\n\tx\r\na#\t\r\n");
  for (const WordCase& bad : {WordCase{"#a", "b"}, WordCase{"a\tb", "c"}, WordCase{"a", "b\nc"}})
    EXPECT_THROW(FormatTestCases({{"ok", "ok"}, bad}), FileError) << bad.Input;
  EXPECT_EQ(CasesFileOf("/t/task.nma"), fs::path("/t/task.cases"));
  EXPECT_EQ(CasesFileOf("/t/Task.NMA"), fs::path("/t/Task.cases"));
  EXPECT_EQ(CasesFileOf("/t/task.txt"), fs::path("/t/task.txt.cases"));
  EXPECT_EQ(CasesFileOf(""), fs::path());

  // Written and read back as the command-line check reads it, every CP1251 letter intact.
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "x.cases";
  const std::vector<WordCase> cases{{Cp("Рё"), Cp("ёж")}, {"", ""}, {"1011", "\x98"}};
  WriteTestCases(file, cases);
  const std::vector<TestCase> read = ReadTestCases(file);
  ASSERT_EQ(read.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(read[i].Input, cases[i].Input) << i;
    EXPECT_EQ(read[i].Expected, cases[i].Expected) << i;
  }
}

class CheckSetTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    // A counter in unary: a -> b, b -> c ends; d grows for ever; e and f swap.
    form->ProgrGrid->Model().SetRows({{"a", "b", ""}, {"b", ".c", ""}, {"d", "dd", ""}, {"e", "f", ""}, {"f", "e", ""}});
    form->Document().ClearModified();
    form->CheckSetMI->trigger();
    win = form->CheckSetWin;
    ASSERT_TRUE(win);
    ASSERT_TRUE(win->isVisible());
  }
  // The editor open in the table (closed ones wait to be deleted).
  QLineEdit* OpenEditor() {
    for (QLineEdit* e : win->CasesGrid->findChildren<QLineEdit*>(QStringLiteral("CaseEdit")))
      if (e->isVisible()) return e;
    return nullptr;
  }
  QAbstractItemModel* Cells() { return win->CasesGrid->model(); }
  QString Text(int row, int col, int role = Qt::DisplayRole) { return Cells()->index(row, col).data(role).toString(); }
  // Sets a word cell as the editor hands over what was typed.
  void Edit(int row, int col, const QString& text) { Cells()->setData(Cells()->index(row, col), text); }
  // The check runs on a thread of its own; the window shows its end.
  void WaitForCheck() { ASSERT_TRUE(QTest::qWaitFor([this] { return !win->Running(); }, 60'000)); }
  QPointer<TCheckSetWin> win;
};

// Typed cases, checked: one passes, one fails, one hits the step limit, one loops.
TEST_F(CheckSetTest, ChecksTypedCases) {
  EXPECT_EQ(win->windowTitle(), QStringLiteral("Проверка на наборе слов"));
  EXPECT_EQ(Cells()->rowCount(), 1);
  QStringList headers;
  for (int c = 0; c < Cells()->columnCount(); ++c) headers << Cells()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{"Входное слово", "Ожидаемое слово", "Результат", "Шагов", "✓/✗"}));

  // Typing into the empty last row adds the next one.
  const char* const typed[][2] = {{"xa", "xc"}, {"a", "b"}, {"d", "d"}, {"e", "e"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) {
      win->CasesGrid->setCurrentIndex(Cells()->index(r, c));
      win->CasesGrid->setFocus();
      QTest::keyClick(win->CasesGrid, Qt::Key_F2);
      QLineEdit* editor = OpenEditor();
      ASSERT_TRUE(editor);
      Type(editor, QString::fromLatin1(typed[r][c]));
      QTest::keyClick(editor, Qt::Key_Return);
    }
  EXPECT_EQ(Cells()->rowCount(), 5);
  EXPECT_EQ(win->Cases().size(), 4u);
  EXPECT_TRUE(win->Modified());

  EXPECT_EQ(win->StepLimitEdit->value(), 1'000'000);  // as the command-line check
  win->StepLimitEdit->setValue(40);
  win->CheckBtn->click();
  WaitForCheck();
  EXPECT_EQ(Text(0, TCheckSetWin::kResultColumn), QStringLiteral("xc"));
  EXPECT_EQ(Text(0, TCheckSetWin::kStepsColumn), QStringLiteral("2"));
  EXPECT_EQ(Text(0, TCheckSetWin::kPassedColumn), QStringLiteral("✓"));
  EXPECT_EQ(Text(1, TCheckSetWin::kResultColumn), QStringLiteral("c"));
  EXPECT_EQ(Text(1, TCheckSetWin::kPassedColumn), QStringLiteral("✗"));
  EXPECT_EQ(Text(2, TCheckSetWin::kResultColumn), QStringLiteral("предел шагов"));
  EXPECT_EQ(Text(2, TCheckSetWin::kStepsColumn), QStringLiteral("40"));
  EXPECT_EQ(Text(2, TCheckSetWin::kPassedColumn), QStringLiteral("✗"));
  EXPECT_EQ(Text(3, TCheckSetWin::kResultColumn), QStringLiteral("зацикливание (период 2)"));
  EXPECT_EQ(Text(3, TCheckSetWin::kPassedColumn), QStringLiteral("✗"));
  EXPECT_EQ(win->PassedCount(), 1u);
  EXPECT_EQ(win->SummaryLabel->text(), QStringLiteral("Пройдено: 1 из 4"));
  EXPECT_EQ(win->ProgressBar->value(), 4);
  EXPECT_TRUE(dialogs.Messages.empty());
  if (const char* dir = std::getenv("DIVERE_SHOT_DIR")) win->grab().save(QString::fromLocal8Bit(dir) + "/check_set.png");

  // Editing a case drops its result; the program itself is not touched.
  Edit(1, TCheckSetWin::kExpectedColumn, QStringLiteral("c"));
  EXPECT_TRUE(Text(1, TCheckSetWin::kPassedColumn).isEmpty());
  EXPECT_FALSE(form->Document().Modified());

  // Delete removes the selected cases; the empty last row stays.
  win->CasesGrid->setCurrentIndex(Cells()->index(1, 0));
  win->CasesGrid->setFocus();
  QTest::keyClick(win->CasesGrid, Qt::Key_Delete);
  EXPECT_EQ(win->Cases().size(), 3u);
  EXPECT_EQ(Text(1, TCheckSetWin::kInputColumn), QStringLiteral("d"));
  EXPECT_EQ(Cells()->rowCount(), 4);

  // A character CP1251 cannot hold is refused in the editor.
  win->CasesGrid->setCurrentIndex(Cells()->index(0, 0));
  QTest::keyClick(win->CasesGrid, Qt::Key_F2);
  QLineEdit* editor = OpenEditor();
  ASSERT_TRUE(editor);
  Type(editor, QStringLiteral("中"));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(Text(0, TCheckSetWin::kInputColumn), QStringLiteral("xa"));
}

// The check runs beside the window: Check returns at once, Stop ends the
// check within its case, and the window shows what it found.
TEST_F(CheckSetTest, StopEndsTheCheck) {
  win->SetCases({{"d", "d"}, {"a", "c"}});
  win->StepLimitEdit->setValue(1'000'000'000);
  win->CheckBtn->click();
  EXPECT_TRUE(win->Running());
  EXPECT_FALSE(win->CheckBtn->isEnabled());
  EXPECT_TRUE(win->StopBtn->isEnabled());
  QTest::qWait(30);
  win->StopBtn->click();
  EXPECT_FALSE(win->Running());
  EXPECT_TRUE(win->CheckBtn->isEnabled());
  EXPECT_EQ(Text(0, TCheckSetWin::kResultColumn), QStringLiteral("проверка остановлена"));
  EXPECT_TRUE(Text(1, TCheckSetWin::kResultColumn).isEmpty());
  EXPECT_EQ(win->SummaryLabel->text(), QStringLiteral("Пройдено: 0 из 2 (проверка остановлена)"));
}

// A double click on a case puts its input into the work string, as typing would.
TEST_F(CheckSetTest, DoubleClickUsesTheInput) {
  win->SetCases({{"abba", "x"}, {"e", "e"}});
  const QRect cell = win->CasesGrid->visualRect(Cells()->index(0, TCheckSetWin::kExpectedColumn));
  // As the window system delivers it: a click, then the second press as a double click.
  QTest::mouseClick(win->CasesGrid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  QTest::mouseDClick(win->CasesGrid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  QTest::mouseRelease(win->CasesGrid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  EXPECT_EQ(form->WorkText(), "abba");
  EXPECT_EQ(form->WorkEdit->text(), QStringLiteral("abba"));
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_EQ(Text(0, TCheckSetWin::kInputColumn), QStringLiteral("abba"));  // no editor opened by it
}

// The cases of a task: loaded with it from NAME.cases; Save proposes that name.
TEST_F(CheckSetTest, CasesTravelWithTheTask) {
  QTemporaryDir dir;
  const fs::path folder = fs::path(dir.path().toStdString());
  const fs::path task = folder / "count.nma";
  SaveTask(task, form->CurrentTask());
  {
    std::ofstream out(folder / "count.cases", std::ios::binary);
    out << "# cases\r\na\tc\r\nd -> d\r\n";
  }
  win->SetCases({});
  ASSERT_TRUE(form->OpenTaskFile(task));
  std::vector<WordCase> cases = win->Cases();
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[1].Input, "d");
  EXPECT_FALSE(win->Modified());

  Edit(0, TCheckSetWin::kExpectedColumn, QStringLiteral("b"));
  EXPECT_TRUE(win->Modified());
  dialogs.SaveAnswers = {folder / "count.cases"};
  win->SaveBtn->click();
  ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(dialogs.SaveRequests[0].FileName, folder / "count.cases");
  EXPECT_FALSE(win->Modified());
  EXPECT_EQ(ReadTestCases(folder / "count.cases")[0].Expected, "b");

  // Edited cases are not dropped silently when the task's own file replaces them.
  Edit(0, TCheckSetWin::kExpectedColumn, QStringLiteral("q"));
  dialogs.Answers = {DialogButton::Cancel};
  ASSERT_TRUE(form->OpenTaskFile(task));
  ASSERT_FALSE(dialogs.Messages.empty());
  EXPECT_EQ(dialogs.Messages.back().Text, "Примеры не были записаны на диск. Записать?");
  EXPECT_EQ(win->Cases()[0].Expected, "q");

  // A broken cases file, or one of more cases than a cases file may hold,
  // says so; the task still opens and the cases stay as they were.
  std::string tooMany;
  for (std::size_t i = 0; i <= kMaxCases; ++i) tooMany += "a\t\r\n";
  const std::pair<std::string, std::string> broken[] = {
      {"no separator here\r\n", "строка 1: пример должен иметь вид"},
      {tooMany, "в файле больше 100 000 примеров: это предел числа примеров в одном файле"},
  };
  for (const auto& [content, why] : broken) {
    SCOPED_TRACE(why);
    std::ofstream(folder / "count.cases", std::ios::binary) << content;
    win->SetCases({{"kept", "k"}});
    dialogs.Messages.clear();
    form->NewBtnClick();
    ASSERT_TRUE(form->OpenTaskFile(task));
    EXPECT_EQ(form->Document().FileName(), task);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages.back().Kind, MessageKind::Error);
    EXPECT_NE(dialogs.Messages.back().Text.find("count.cases"), std::string::npos);
    EXPECT_NE(dialogs.Messages.back().Detail.find(why), std::string::npos) << dialogs.Messages.back().Detail;
    ASSERT_EQ(win->Cases().size(), 1u);
    EXPECT_EQ(win->Cases()[0].Input, "kept");
  }
}

// A word of 10 MB is kept whole, and the table gives a view no more of it
// than a cell can show; so is a long result word.
TEST_F(CheckSetTest, ALongWordIsShownCut) {
  const std::string word = "ab" + std::string(10 << 20, 'w');
  win->SetCases({{word, "x"}, {"a", "c"}});
  const QString shown = Text(0, TCheckSetWin::kInputColumn);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("abwww"))) << shown.left(20).toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
  EXPECT_LE(shown.size(), 1001);
  EXPECT_EQ(Text(0, TCheckSetWin::kInputColumn, Qt::EditRole).size(), static_cast<qsizetype>(word.size()));
  EXPECT_EQ(win->Cases()[0].Input, word);

  win->CheckBtn->click();
  WaitForCheck();
  const QString result = Text(0, TCheckSetWin::kResultColumn);
  EXPECT_TRUE(result.startsWith(QStringLiteral("cbwww"))) << result.left(20).toStdString();
  EXPECT_LE(result.size(), 1001);
  EXPECT_EQ(Text(1, TCheckSetWin::kResultColumn), QStringLiteral("c"));
  if (const char* dir = std::getenv("DIVERE_SHOT_DIR"))
    win->grab().save(QString::fromLocal8Bit(dir) + "/check_set_long_word.png");
}

// A run at full speed and a check go on side by side: F9 during a check
// leaves the check going, and the run makes its steps meanwhile.
TEST_F(CheckSetTest, ARunDuringACheckWaitsForNeither) {
  form->ProgrGrid->Model().SetRows({{"d", "dd", ""}});
  form->UseInputWord("d");
  form->Document().ClearModified();
  form->VMaxMI->trigger();
  win->SetCases(std::vector<WordCase>(400, WordCase{"d", "x"}));
  win->StepLimitEdit->setValue(20'000);

  std::size_t checkedAtStart = 0;
  std::size_t checkedInRun = 0;
  std::uint64_t stepsWhileChecking = 0;
  bool runEnded = false;
  QElapsedTimer sinceStart;
  QTimer probe;
  probe.setInterval(20);
  QObject::connect(&probe, &QTimer::timeout, form.get(), [&] {
    if (!form->Runner().LoopActive()) return;
    if (!sinceStart.isValid()) {
      sinceStart.start();
      checkedAtStart = win->CheckedCount();
      return;
    }
    if (win->Running()) stepsWhileChecking = form->Runner().StepCount();
    checkedInRun = win->CheckedCount() - checkedAtStart;
    if ((checkedInRun >= 2 && stepsWhileChecking >= 1000) || sinceStart.elapsed() > 20'000)
      form->StopBtnClick();
  });
  probe.start();
  QTimer::singleShot(0, form.get(), [&] {
    form->RunMI->trigger();
    runEnded = true;
  });
  win->CheckBtnClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return runEnded; }, 60'000));
  probe.stop();
  EXPECT_GE(checkedInRun, 2u) << "the check waited for the run";
  EXPECT_GE(stepsWhileChecking, 1000u) << "the run waited for the check";
  win->StopBtnClick();
  EXPECT_FALSE(win->Running());
}

// With a run at full speed and a check going, closing the main window
// (Alt+F4) stops both at once, and the window closes.
TEST_F(CheckSetTest, ClosingTheWindowStopsARunAndACheckAtOnce) {
  form->ProgrGrid->Model().SetRows({{"d", "dd", ""}});
  form->UseInputWord("d");
  form->Document().ClearModified();
  form->VMaxMI->trigger();
  win->SetCases({{"d", "x"}});
  win->StepLimitEdit->setValue(1'000'000'000);

  bool bothGoing = false;
  bool checkStopped = false;
  bool runEnded = false;
  QTimer::singleShot(0, form.get(), [&] {
    form->RunMI->trigger();
    runEnded = true;
  });
  QTimer::singleShot(200, form.get(), [&] {
    bothGoing = form->Runner().LoopActive() && win->Running();
    form->ExitMI->trigger();
    checkStopped = !win->Running();
  });
  // Should closing wait for the check, the check ends here instead of running on.
  QTimer::singleShot(10'000, form.get(), [&] {
    if (win) win->StopBtnClick();
  });
  win->CheckBtnClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return runEnded && !form->isVisible(); }, 30'000));
  EXPECT_TRUE(bothGoing);
  EXPECT_TRUE(checkStopped);
  EXPECT_FALSE(form->Runner().LoopActive());
  EXPECT_EQ(win->Cases().size(), 1u);
  EXPECT_EQ(Text(0, TCheckSetWin::kResultColumn), QStringLiteral("проверка остановлена"));
}

// The example tasks come with their cases, and pass them in the window as
// with the command-line check.
TEST_F(MainFormTest, ExampleTasksPassTheirCases) {
  for (const char* name : {"binary-increment", "double", "reverse", "unary-addition"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(form->OpenTaskFile(fs::path(DIVERE_EXAMPLES) / (std::string(name) + ".nma")));
    ASSERT_TRUE(form->CheckSetWin);
    const std::size_t cases = form->CheckSetWin->Cases().size();
    EXPECT_GT(cases, 0u);
    form->CheckSetWin->CheckBtnClick();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->CheckSetWin->Running(); }, 60'000));
    EXPECT_EQ(form->CheckSetWin->PassedCount(), cases);
  }
  EXPECT_TRUE(dialogs.Messages.empty());
}

}  // namespace divere
