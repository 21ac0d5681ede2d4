// The main window's task book and its ways into the help: "Файл › Задачник…",
// an exercise started as a new task, the solved marks after a check, and F1
// in the windows beside the main one opening the help where it concerns them.
#include <QCoreApplication>
#include <QDialog>
#include <QShortcut>

#include "files/task_book.h"
#include "files/task_file.h"
#include "main/check_set_win.h"
#include "main/main_form.h"
#include "main/program_grid.h"
#include "main/task_book_win.h"
#include "platform/dialogs.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"

namespace divere {

TTaskBookWin& TMainForm::TaskBook() {
  if (!TaskBookWin) {
    if (TasksFolder.empty()) TasksFolder = FindShippedTasks(QStringToPath(QCoreApplication::applicationDirPath()));
    auto* win = new TTaskBookWin(registry_, TasksFolder, dialogs_, this);
    win->OnOpenTask = [this](const BookTask& task) { return OpenBookTask(task); };
    AddHelpKey(win, QStringLiteral("taskbook"));
    TaskBookWin = win;
  }
  return *TaskBookWin;
}

void TMainForm::TaskBookMIClick() {
  TTaskBookWin& win = TaskBook();
  // The folders may have changed since the window was last shown.
  win.Refresh();
  win.show();
  win.raise();
  win.activateWindow();
}

bool TMainForm::OpenBookTask(const BookTask& task) {
  if (CheckSetWin && CheckSetWin->Running()) {
    dialogs_.MessageBox(MessageKind::Information,
                        "Идёт проверка на наборе слов. Дождитесь её конца или остановите её, затем откройте задачу.");
    return false;
  }
  // Edited cases of the check window and an unsaved task are asked about
  // before anything changes; a Cancel to either keeps everything.
  if (CheckSetWin && !CheckSetWin->MayReplaceCases()) return false;
  zqFileMan1.New();
  if (zqFileMan1.Modified()) return false;  // the question was cancelled
  // The condition and the word as a task file's would come in, over the empty table New left.
  ApplyTask(LoadedTask{task.Condition, task.WorkString, ProgrGrid->Model().Rows()});
  // Restore brings back the task's own word.
  StoreBtnClick();
  // A task just begun has nothing of the student's to lose.
  zqFileMan1.ClearModified();
  CheckSet().SetCases(task.Cases);
  return true;
}

void TMainForm::RecordSolvedTask() {
  if (!CheckSetWin) return;
  const std::vector<WordCase> cases = CheckSetWin->Cases();
  if (cases.empty() || CheckSetWin->CheckedCount() != cases.size() || CheckSetWin->PassedCount() != cases.size())
    return;
  std::string condition;
  try {
    condition = CurrentTask().Condition;
  } catch (const std::exception&) {
    return;  // a condition the task file could not hold is no task of the book
  }
  TaskBook().RecordPassedCheck(condition, cases);
}

void TMainForm::ShowHelpAt(const QString& section) {
  if (!HelpForm) return;
  QMetaObject::invokeMethod(HelpForm, "ShowSection", Q_ARG(QString, section));
  HelpForm->exec();
}

void TMainForm::AddHelpKey(QWidget* window, const QString& section) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
  key->setContext(Qt::WindowShortcut);
  connect(key, &QShortcut::activated, this, [this, section] { ShowHelpAt(section); });
}

}  // namespace divere
