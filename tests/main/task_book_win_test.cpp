// The window "Задачник": "Файл › Задачник…" lists the exercises, opening one
// starts a new task through the file manager with its cases in the check
// window, a check that passes every case marks it solved, and a teacher's
// folder adds tasks of its own.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>

#include "cp.h"
#include "files/task_book.h"
#include "files/task_file.h"
#include "main/check_set_win.h"
#include "main/task_book_win.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_settings_store.h"
#include "platform/qt_text.h"
#include "qt_env.h"

namespace divere {

namespace fs = std::filesystem;

class TaskBookWinTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    form->TasksFolder = DIVERE_TASKS;
    shipped = ReadTaskFolder(DIVERE_TASKS, TaskSource::kShipped);
    ASSERT_GE(shipped.Tasks.size(), 20u);
    form->TaskBookMI->trigger();
    book = form->TaskBookWin;
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->isVisible());
  }
  // Chooses the task of a row of the list and presses Enter on it.
  void OpenRow(QTreeWidgetItem* item) {
    book->TaskList->setCurrentItem(item);
    book->TaskList->setFocus();
    QTest::keyClick(book->TaskList, Qt::Key_Return);
  }
  QTreeWidgetItem* Row(int i) { return book->TaskList->topLevelItem(i); }
  // The task of a file of the shipped folder.
  const BookTask& Shipped(const char* stem) {
    for (const BookTask& t : shipped.Tasks)
      if (t.File.stem() == stem) return t;
    throw std::invalid_argument(stem);
  }
  static std::string Cases(const std::vector<WordCase>& cases) {
    std::string text;
    for (const WordCase& c : cases) text += c.Input + "->" + c.Expected + ";";
    return text;
  }
  void Shot(const char* name) {
    if (const char* dir = std::getenv("DIVERE_SHOT_DIR")) book->grab().save(QString::fromLocal8Bit(dir) + "/" + name);
  }

  TaskFolder shipped;
  QPointer<TTaskBookWin> book;
};

// The item sits in "Файл" before the recent files; the list shows every
// exercise from easy to hard with its condition and cases, and no mark yet.
TEST_F(TaskBookWinTest, ListsTheExercises) {
  EXPECT_EQ(form->TaskBookMI->text(), QStringLiteral("Задачник…"));
  const QList<QAction*> items = form->FileMenu->actions();
  EXPECT_EQ(items.indexOf(form->TaskBookMI), items.indexOf(form->ExportMI) + 2);
  EXPECT_EQ(items.indexOf(form->N1), items.indexOf(form->TaskBookMI) + 1);
  EXPECT_EQ(book->windowTitle(), QStringLiteral("Задачник"));

  ASSERT_EQ(book->TaskList->topLevelItemCount(), static_cast<int>(shipped.Tasks.size()));
  for (int i = 0; i < book->TaskList->topLevelItemCount(); ++i) {
    const BookTask& task = shipped.Tasks[static_cast<std::size_t>(i)];
    EXPECT_EQ(Row(i)->text(TTaskBookWin::kNumberColumn), QString::number(i + 1));
    EXPECT_EQ(Row(i)->text(TTaskBookWin::kTitleColumn), ToQString(task.Title));
    EXPECT_EQ(Row(i)->text(TTaskBookWin::kCasesColumn), QString::number(task.Cases.size()));
    EXPECT_TRUE(Row(i)->text(TTaskBookWin::kSolvedColumn).isEmpty());
  }
  EXPECT_EQ(Row(0)->text(TTaskBookWin::kTitleColumn), QStringLiteral("Следующее число."));
  EXPECT_TRUE(book->ProblemsLabel->isHidden());
  EXPECT_EQ(book->FolderLabel->text(), QStringLiteral("Папка учителя не выбрана."));
  EXPECT_FALSE(book->NoFolderBtn->isEnabled());

  // The chosen task's condition and cases; an empty word shows as such.
  book->TaskList->setCurrentItem(Row(2));
  const BookTask& sum = shipped.Tasks[2];
  EXPECT_TRUE(book->ConditionView->toPlainText().startsWith(QStringLiteral("Сумма нескольких чисел.\n")));
  ASSERT_EQ(book->CasesView->rowCount(), static_cast<int>(sum.Cases.size()));
  EXPECT_EQ(book->CasesView->item(0, 0)->text(), ToQString(sum.Cases[0].Input));
  EXPECT_EQ(book->CasesView->item(2, 0)->text(), QStringLiteral("(пусто)"));
  Shot("task_book.png");
}

// Opening asks about unsaved changes first (Cancel keeps everything), then
// starts the task: its condition and word, an empty table, its cases in
// the check window, nothing unsaved.
TEST_F(TaskBookWinTest, OpensAnExerciseAsANewTask) {
  const BookTask& counter = Shipped("13-binary-counter");
  SetCell(1, 1, "a");
  SetCell(3, 1, "b");
  Focus(form->Memo);
  Type(form->Memo, QStringLiteral("моё"));
  ASSERT_TRUE(form->Document().Modified());

  dialogs.Answers = {DialogButton::Cancel};
  OpenRow(Row(12));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Алгорифм не был записан на диск. Записать?");
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("моё"));
  EXPECT_EQ(form->ProgrGrid->Model().Cell(1, 1), "a");
  EXPECT_TRUE(book->isVisible());

  dialogs.Answers = {DialogButton::No};
  OpenRow(Row(12));
  EXPECT_EQ(dialogs.Messages.size(), 2u);
  std::string condition = counter.Condition;
  std::erase(condition, '\r');
  EXPECT_EQ(form->Memo->toPlainText(), ToQString(condition));
  EXPECT_EQ(form->WorkText(), counter.WorkString);
  EXPECT_EQ(form->StoredWorkString, counter.WorkString);
  for (const TableRow& row : form->ProgrGrid->Model().Rows()) EXPECT_EQ(row, TableRow{});
  EXPECT_FALSE(form->Document().Modified());
  EXPECT_TRUE(form->Document().FileName().empty());
  EXPECT_FALSE(book->isVisible());
  ASSERT_TRUE(form->CheckSetWin);
  EXPECT_EQ(Cases(form->CheckSetWin->Cases()), Cases(counter.Cases));
  EXPECT_FALSE(form->CheckSetWin->Modified());

  // Another task at once: nothing of the student's to lose, so no question.
  form->TaskBookMI->trigger();
  OpenRow(Row(0));
  EXPECT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_EQ(Cases(form->CheckSetWin->Cases()), Cases(shipped.Tasks[0].Cases));
}

// Solved: when every case of the task passes in the check window, and only then.
TEST_F(TaskBookWinTest, APassingCheckMarksTheTaskSolved) {
  OpenRow(Row(0));  // the next number: n sticks give n + 1
  TCheckSetWin& check = form->CheckSet();
  const std::vector<WordCase> cases = check.Cases();

  SetCell(1, 1, "|");
  SetCell(3, 1, "||.");  // wrong: n + 1 sticks, but not for 0
  check.CheckBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !check.Running(); }, 60'000));
  ASSERT_GT(check.CheckedCount(), 0u);
  EXPECT_LT(check.PassedCount(), check.CheckedCount());
  EXPECT_TRUE(Row(0)->text(TTaskBookWin::kSolvedColumn).isEmpty());

  SetCell(1, 1, "");
  SetCell(3, 1, "|.");  // right
  check.SetCases({cases[1]});  // but only one case of the task
  check.CheckBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !check.Running(); }, 60'000));
  EXPECT_EQ(check.PassedCount(), 1u);
  EXPECT_TRUE(Row(0)->text(TTaskBookWin::kSolvedColumn).isEmpty());

  check.SetCases(cases);
  check.CheckBtn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !check.Running(); }, 60'000));
  EXPECT_EQ(check.PassedCount(), cases.size());
  EXPECT_EQ(Row(0)->text(TTaskBookWin::kSolvedColumn), QStringLiteral("✓"));
  EXPECT_TRUE(Row(1)->text(TTaskBookWin::kSolvedColumn).isEmpty());
  Shot("task_book_solved.png");

  // Kept in the settings: the next start of the program sees it.
  QtSettingsStore settings;
  TaskBook again(settings, DIVERE_TASKS);
  again.Reload();
  EXPECT_TRUE(again.Solved(again.Shipped().Tasks[0]));
  EXPECT_FALSE(again.Solved(again.Shipped().Tasks[1]));
}

// A teacher's folder: chosen in the window, listed after the program's
// tasks with what could not be read, kept in the settings, and removed again.
TEST_F(TaskBookWinTest, TeachersFolder) {
  const fs::path folder = fs::path(settingsDir.path().toStdString()) / "teacher";
  fs::create_directories(folder);
  SaveTask(folder / "1-own.nma", {Cp("Своя задача учителя.\r\nАлфавит: {a}."), "aa", {}});
  std::ofstream(folder / "1-own.cases") << "aa -> a\n";
  std::ofstream(folder / "2-broken.nma") << "not a task file";

  dialogs.FolderAnswers = {folder};
  book->FolderBtn->click();
  ASSERT_EQ(dialogs.FolderRequests.size(), 1u);
  ASSERT_EQ(book->TaskList->topLevelItemCount(), 2);
  EXPECT_EQ(Row(0)->text(TTaskBookWin::kNumberColumn), QStringLiteral("Задачи программы"));
  EXPECT_EQ(Row(0)->childCount(), static_cast<int>(shipped.Tasks.size()));
  QTreeWidgetItem* teacher = Row(1);
  EXPECT_EQ(teacher->text(TTaskBookWin::kNumberColumn), QStringLiteral("Задачи учителя"));
  ASSERT_EQ(teacher->childCount(), 1);
  EXPECT_EQ(teacher->child(0)->text(TTaskBookWin::kTitleColumn), QStringLiteral("Своя задача учителя."));
  EXPECT_FALSE(book->ProblemsLabel->isHidden());
  EXPECT_TRUE(book->ProblemsLabel->text().contains(QStringLiteral("2-broken.nma")));
  EXPECT_TRUE(book->FolderLabel->text().endsWith(PathToQString(folder)));
  Shot("task_book_teacher.png");

  // Kept for the next start; its tasks open as the program's do.
  QtSettingsStore settings;
  EXPECT_EQ(TaskBook(settings, {}).OwnFolder(), folder);
  OpenRow(teacher->child(0));
  EXPECT_EQ(form->WorkText(), "aa");
  EXPECT_EQ(form->CheckSetWin->Cases().size(), 1u);

  form->TaskBookMI->trigger();
  book->NoFolderBtn->click();
  EXPECT_EQ(book->TaskList->topLevelItemCount(), static_cast<int>(shipped.Tasks.size()));
  EXPECT_TRUE(book->ProblemsLabel->isHidden());
  EXPECT_TRUE(TaskBook(settings, {}).OwnFolder().empty());
}

// Without the program's exercises the window says so instead of showing nothing.
TEST_F(MainFormTest, TaskBookWithoutItsFolderSaysSo) {
  form->TasksFolder = fs::path(settingsDir.path().toStdString()) / "none";
  form->TaskBookMI->trigger();
  ASSERT_TRUE(form->TaskBookWin);
  EXPECT_EQ(form->TaskBookWin->TaskList->topLevelItemCount(), 0);
  EXPECT_FALSE(form->TaskBookWin->ProblemsLabel->isHidden());
  EXPECT_FALSE(form->TaskBookWin->OpenBtn->isEnabled());
}

}  // namespace divere
