// The window "Проверка на наборе слов" and the cases file of a task.
#include <QBrush>
#include <QHeaderView>
#include <QTimer>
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
#include "files/program_text.h"
#include "main/check_set_compare.h"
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

// A case of two empty words is accepted with Enter in an empty row and shown
// as "(пусто)" in grey; Esc in a case's editor puts back its word; the bar
// shows nothing with no cases; steps are written as the limit's box writes
// them; checked rows are tinted by their result.
TEST_F(CheckSetTest, CellsAndTheirLook) {
  win->SetCases({});
  EXPECT_TRUE(win->ProgressBar->text().isEmpty());
  // A counter that ends on the empty word, and one case that hits the limit.
  form->ProgrGrid->Model().SetRows({{"a", "", ""}, {"d", "dd", ""}});

  win->CasesGrid->setCurrentIndex(Cells()->index(0, TCheckSetWin::kInputColumn));
  win->CasesGrid->setFocus();
  QTest::keyClick(win->CasesGrid, Qt::Key_F2);
  ASSERT_TRUE(OpenEditor());
  QTest::keyClick(OpenEditor(), Qt::Key_Return);
  ASSERT_EQ(win->Cases().size(), 1u);
  EXPECT_EQ(win->Cases()[0].Input, "");
  EXPECT_EQ(win->Cases()[0].Expected, "");
  EXPECT_EQ(Cells()->rowCount(), 2);
  for (const int col : {TCheckSetWin::kInputColumn, TCheckSetWin::kExpectedColumn}) {
    EXPECT_EQ(Text(0, col), QStringLiteral("(пусто)"));
    EXPECT_EQ(Cells()->index(0, col).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
    EXPECT_TRUE(Text(1, col).isEmpty());  // the empty row for the next case is no case
  }
  EXPECT_EQ(win->ProgressBar->text(), QStringLiteral("0 из 1"));

  // Typed cases; Esc puts back the word the cell had when its editor opened.
  const char* const typed[][2] = {{"aa", ""}, {"d", "d"}};
  for (int r = 1; r <= 2; ++r)
    for (int c = 0; c < 2; ++c) {
      win->CasesGrid->setCurrentIndex(Cells()->index(r, c));
      QTest::keyClick(win->CasesGrid, Qt::Key_F2);
      ASSERT_TRUE(OpenEditor());
      Type(OpenEditor(), QString::fromLatin1(typed[r - 1][c]));
      QTest::keyClick(OpenEditor(), Qt::Key_Return);
    }
  win->CasesGrid->setCurrentIndex(Cells()->index(2, TCheckSetWin::kInputColumn));
  QTest::keyClick(win->CasesGrid, Qt::Key_F2);
  Type(OpenEditor(), QStringLiteral("zzz"));
  EXPECT_EQ(win->Cases()[2].Input, "zzz");
  QTest::keyClick(OpenEditor(), Qt::Key_Escape);
  EXPECT_FALSE(OpenEditor());
  EXPECT_EQ(win->Cases()[2].Input, "d");
  EXPECT_EQ(win->Cases().size(), 3u);

  win->StepLimitEdit->setValue(1500);
  win->CheckBtn->click();
  WaitForCheck();
  EXPECT_EQ(Text(0, TCheckSetWin::kResultColumn), QStringLiteral("(пусто)"));
  EXPECT_EQ(Text(1, TCheckSetWin::kResultColumn), QStringLiteral("(пусто)"));
  EXPECT_EQ(Cells()->index(1, TCheckSetWin::kResultColumn).data(Qt::ForegroundRole).value<QBrush>().color(),
            QColor(128, 128, 128));
  EXPECT_EQ(Text(2, TCheckSetWin::kResultColumn), QStringLiteral("предел шагов"));
  EXPECT_EQ(Text(2, TCheckSetWin::kStepsColumn), win->StepLimitEdit->text());
  EXPECT_EQ(win->ProgressBar->text(), QStringLiteral("3 из 3"));
  // Passed rows one tint, failed rows another, across the whole row.
  auto back = [this](int row, int col) { return Cells()->index(row, col).data(Qt::BackgroundRole).value<QBrush>().color(); };
  const QColor passed = back(0, TCheckSetWin::kInputColumn);
  const QColor failed = back(2, TCheckSetWin::kInputColumn);
  EXPECT_NE(passed, failed);
  for (int col = 0; col < TCheckSetWin::kCaseColumnCount; ++col) {
    EXPECT_EQ(back(1, col), passed) << col;
    EXPECT_EQ(back(2, col), failed) << col;
  }
  EXPECT_FALSE(Cells()->index(3, 0).data(Qt::BackgroundRole).isValid());
  // The tint is on the screen, away from the current cell.
  win->CasesGrid->setCurrentIndex(Cells()->index(3, 0));
  win->CasesGrid->clearSelection();
  const QImage im = win->CasesGrid->viewport()->grab().toImage();
  const QRect failedCell = win->CasesGrid->visualRect(Cells()->index(2, TCheckSetWin::kStepsColumn));
  EXPECT_EQ(im.pixelColor(failedCell.left() + 3, failedCell.top() + 3), failed);
  const QRect passedCell = win->CasesGrid->visualRect(Cells()->index(1, TCheckSetWin::kStepsColumn));
  EXPECT_EQ(im.pixelColor(passedCell.left() + 3, passedCell.top() + 3), passed);
  if (const char* dir = std::getenv("DIVERE_SHOT_DIR")) win->grab().save(QString::fromLocal8Bit(dir) + "/check_set_look.png");

  // Delete takes the cases away; with none left, the bar shows nothing.
  win->CasesGrid->selectAll();
  QTest::keyClick(win->CasesGrid, Qt::Key_Delete);
  EXPECT_TRUE(win->Cases().empty());
  win->ClearResults();
  EXPECT_TRUE(win->ProgressBar->text().isEmpty());
}

class ReferenceTest : public CheckSetTest {
 protected:
  // A reference saved as a task file (or as a program text when `text`).
  fs::path Reference(const TableRows& rows, const std::string& name = "ref.nma") {
    const fs::path file = fs::path(dir.path().toStdString()) / name;
    if (file.extension() == ".txt") {
      WriteProgramText(file, rows);
    } else {
      Task task;
      task.Rows = rows;
      SaveTask(file, task);
    }
    return file;
  }
  // Answers the comparison's own dialog through its keys when it opens.
  void AnswerDialog(const QString& alphabet, int length, bool accept = true) {
    QTimer::singleShot(0, win.data(), [=, this] {
      auto* dlg = qobject_cast<TCompareDlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      dialogText = dlg->WordCountLabel->text();
      QTest::keyClick(dlg->AlphabetEdit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(dlg->AlphabetEdit, Qt::Key_Backspace);
      Type(dlg->AlphabetEdit, alphabet);
      dlg->MaxLengthEdit->setFocus();
      QTest::keyClick(dlg->MaxLengthEdit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(dlg->MaxLengthEdit, Qt::Key_Backspace);
      Type(dlg->MaxLengthEdit, QString::number(length));
      dialogText = dlg->WordCountLabel->text();
      dialogOk = dlg->OkBtn->isEnabled();
      if (const char* dir = std::getenv("DIVERE_SHOT_DIR"))
        dlg->grab().save(QString::fromLocal8Bit(dir) + (dialogOk ? "/compare_dialog.png" : "/compare_dialog_refused.png"));
      if (dlg->OkBtn->isEnabled() && accept)
        QTest::keyClick(dlg->MaxLengthEdit, Qt::Key_Return);
      else
        QTest::keyClick(dlg->MaxLengthEdit, Qt::Key_Escape);
    });
  }
  void Compare(const fs::path& reference, const QString& alphabet, int length) {
    dialogs.OpenAnswers = {reference};
    AnswerDialog(alphabet, length);
    win->CompareBtn->click();
    WaitForCheck();
  }
  QTemporaryDir dir;
  QString dialogText;
  bool dialogOk = false;
};

// The comparison fills the table with the words on which the program and
// the reference differ, the reference's word expected; or says that they
// agree, with the count; a word on which the reference gives no result
// makes no case. The table is replaced only when there is something to show.
TEST_F(ReferenceTest, CompareWithTheReference) {
  // The program: a -> b, b -> .c (and rows for d, e, f the words never meet).
  struct Row {
    TableRows reference;
    int length;
    std::vector<WordCase> cases;  // the table afterwards
    std::string message;          // of an information box, or nothing
  };
  const std::vector<WordCase> kept{{"kept", "k"}};
  const Row rows[] = {
      // Differs on "aa" only: a word of two letters.
      {{{"aa", ".x", ""}, {"a", "b", ""}, {"b", ".c", ""}}, 2, {{"aa", "x"}}, ""},
      // Differs on the empty word and on every one-letter word.
      {{{"", ".e", ""}}, 1, {{"", "e"}, {"a", "ea"}, {"b", "eb"}}, ""},
      // The same results: the table stays.
      {{{"a", "b", ""}, {"b", ".c", ""}}, 2, kept,
       "Различий нет: на всех 7 словах в алфавите «ab» длины до 2 результаты программы и эталона совпадают."},
      // The reference loops on "aa": no result to expect, no case.
      {{{"aa", "aa", ""}, {"a", "b", ""}, {"b", ".c", ""}}, 2, kept,
       "На 1 из найденных слов эталон не закончил работу"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cases.front().Input);
    win->SetCases(kept);
    dialogs.Messages.clear();
    Compare(Reference(row.reference), QStringLiteral("ab"), row.length);
    EXPECT_EQ(dialogText, row.length == 2 ? QStringLiteral("Слов для сравнения: 7") : QStringLiteral("Слов для сравнения: 3"));
    const std::vector<WordCase> cases = win->Cases();
    ASSERT_EQ(cases.size(), row.cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(cases[i].Input, row.cases[i].Input) << i;
      EXPECT_EQ(cases[i].Expected, row.cases[i].Expected) << i;
      if (cases.size() != kept.size() || cases[0].Input != "kept") {
        EXPECT_EQ(Text(static_cast<int>(i), TCheckSetWin::kPassedColumn), QStringLiteral("✗"));
      }
    }
    if (row.message.empty()) {
      EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
    } else {
      ASSERT_EQ(dialogs.Messages.size(), 1u);
      EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Information);
      EXPECT_NE(dialogs.Messages[0].Text.find(row.message), std::string::npos) << dialogs.Messages[0].Text;
    }
  }
  // The program's own result beside the reference's.
  Compare(Reference({{"aa", ".x", ""}, {"a", "b", ""}, {"b", ".c", ""}}), QStringLiteral("ab"), 2);
  EXPECT_EQ(Text(0, TCheckSetWin::kResultColumn), QStringLiteral("cb"));
  EXPECT_TRUE(win->Modified());  // new cases, in no file yet
  if (const char* dir = std::getenv("DIVERE_SHOT_DIR"))
    win->grab().save(QString::fromLocal8Bit(dir) + "/check_set_compare.png");

  // The table takes the first 100 differing words, and says where it stopped.
  win->SetCases({});
  Compare(Reference({{"", ".e", ""}}), QStringLiteral("ab"), 7);
  ASSERT_EQ(win->Cases().size(), 100u);
  EXPECT_EQ(win->Cases()[99].Input, "baabaa");  // word 100: shortest first, then in order
  EXPECT_EQ(win->SummaryLabel->text(), QStringLiteral("Первые 100 различий на 100 из 255 слов"));
  win->SetCases({{"aa", "x"}});

  // Edited cases are not replaced without asking; Cancel keeps them.
  Edit(0, TCheckSetWin::kExpectedColumn, QStringLiteral("y"));
  dialogs.Messages.clear();
  dialogs.Answers = {DialogButton::Cancel};
  Compare(Reference({{"", ".e", ""}}), QStringLiteral("ab"), 1);
  ASSERT_FALSE(dialogs.Messages.empty());
  EXPECT_EQ(dialogs.Messages[0].Text, "Примеры не были записаны на диск. Записать?");
  ASSERT_EQ(win->Cases().size(), 1u);
  EXPECT_EQ(win->Cases()[0].Expected, "y");
  EXPECT_EQ(win->SummaryLabel->text(), QStringLiteral("Различий: 3 на 3 словах; таблица не изменена"));
}

// What cannot be compared is said before anything runs, and changes nothing:
// a reference file that cannot be read, a cancelled choice, no alphabet, too
// many words.
TEST_F(ReferenceTest, ABadReferenceChangesNothing) {
  win->SetCases({{"kept", "k"}});
  const fs::path broken = fs::path(dir.path().toStdString()) / "broken.nma";
  std::ofstream(broken, std::ios::binary) << "not a task at all";
  for (QPushButton* button : {win->CompareBtn, win->FillBtn}) {
    dialogs.Messages.clear();
    dialogs.OpenAnswers = {broken};
    button->click();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Error);
    EXPECT_NE(dialogs.Messages[0].Text.find("Не удалось загрузить эталон"), std::string::npos);
    EXPECT_NE(dialogs.Messages[0].Text.find("broken.nma"), std::string::npos);
    EXPECT_FALSE(dialogs.Messages[0].Detail.empty());
    EXPECT_FALSE(win->Running());
    // A cancelled file dialog: nothing at all.
    dialogs.Messages.clear();
    dialogs.OpenAnswers = {std::nullopt};
    button->click();
    EXPECT_TRUE(dialogs.Messages.empty());
    EXPECT_FALSE(win->Running());
  }
  const fs::path good = Reference({{"a", "b", ""}});
  const std::tuple<QString, int, QString> refused[] = {
      {QString(), 3, QStringLiteral("Введите буквы алфавита.")},
      {QStringLiteral("abcdefghij"), 9, QStringLiteral("Слов больше ")},
  };
  for (const auto& [alphabet, length, why] : refused) {
    dialogs.OpenAnswers = {good};
    AnswerDialog(alphabet, length);
    win->CompareBtn->click();
    EXPECT_FALSE(dialogOk);
    EXPECT_TRUE(dialogText.startsWith(why)) << dialogText.toStdString();
    EXPECT_FALSE(win->Running());
  }
  ASSERT_EQ(win->Cases().size(), 1u);
  EXPECT_EQ(win->Cases()[0].Input, "kept");
  EXPECT_TRUE(dialogs.Messages.empty());
}

// Stop ends a long comparison or filling at once; the table is left as it was.
TEST_F(ReferenceTest, StopLeavesTheTable) {
  form->ProgrGrid->Model().SetRows({{"a", "aa", ""}});
  win->StepLimitEdit->setValue(1'000'000'000);
  const fs::path growing = Reference({{"a", "aa", ""}});
  const std::pair<QPushButton*, QString> commands[] = {
      {win->CompareBtn, QStringLiteral("Сравнение остановлено")},
      {win->FillBtn, QStringLiteral("Заполнение остановлено: ожидаемые слова не изменены")},
  };
  for (const auto& [button, summary] : commands) {
    SCOPED_TRACE(summary.toStdString());
    win->SetCases({{"a", "kept"}});
    dialogs.OpenAnswers = {growing};
    if (button == win->CompareBtn) AnswerDialog(QStringLiteral("ab"), 6);
    button->click();
    EXPECT_TRUE(win->Running());
    EXPECT_FALSE(win->CompareBtn->isEnabled());
    EXPECT_FALSE(win->FillBtn->isEnabled());
    QTest::qWait(50);
    win->StopBtn->click();
    EXPECT_FALSE(win->Running());
    EXPECT_TRUE(win->SummaryLabel->text().startsWith(summary)) << win->SummaryLabel->text().toStdString();
    ASSERT_EQ(win->Cases().size(), 1u);
    EXPECT_EQ(win->Cases()[0].Expected, "kept");
    EXPECT_FALSE(win->Modified());
    EXPECT_TRUE(button->isEnabled());
  }
}

// The reference's words fill the expected ones for the table's inputs (a
// program text as well as a task file); where it gives no result the word
// stays, and a box says so.
TEST_F(ReferenceTest, FillFromTheReference) {
  win->SetCases({{"a", ""}, {"d", "x"}, {"e", "q"}, {"", "old"}});
  win->StepLimitEdit->setValue(50);
  for (const char* name : {"ref.nma", "ref.txt"}) {
    SCOPED_TRACE(name);
    win->SetCases({{"a", ""}, {"d", "x"}, {"e", "q"}, {"", "old"}});
    dialogs.Messages.clear();
    dialogs.OpenAnswers = {Reference({{"a", ".z", ""}, {"d", "dd", ""}}, name)};
    win->FillBtn->click();
    WaitForCheck();
    const std::vector<WordCase> cases = win->Cases();
    ASSERT_EQ(cases.size(), 4u);
    EXPECT_EQ(cases[0].Expected, "z");
    EXPECT_EQ(cases[1].Expected, "x");  // the reference hit the step limit
    EXPECT_EQ(cases[2].Expected, "e");  // no substitution applies: the word itself
    EXPECT_EQ(cases[3].Expected, "");
    EXPECT_TRUE(win->Modified());
    EXPECT_EQ(win->SummaryLabel->text(), QStringLiteral("Заполнено по эталону: 3 из 4"));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_NE(dialogs.Messages[0].Text.find("на 1 из 4 входных слов"), std::string::npos) << dialogs.Messages[0].Text;
    EXPECT_NE(dialogs.Messages[0].Text.find("«d»"), std::string::npos);
  }
  ASSERT_EQ(dialogs.OpenRequests.size(), 2u);
  EXPECT_EQ(dialogs.OpenRequests[1].FileName.filename(), "ref.nma");  // the last reference proposed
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
