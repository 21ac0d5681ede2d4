#pragma once
// The window "Задачник": the exercises installed with the program and those
// of a teacher's folder, from easy to hard, each with its condition and its
// cases (never a solution), and which of them the student has solved. The
// task book itself (files/task_book.h) reads the files and keeps the marks;
// this window shows it and hands a chosen task to its owner, which starts it
// as a new task.

#include <QWidget>

#include <filesystem>
#include <functional>

#include "files/task_book.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace divere {

class Dialogs;

class TTaskBookWin : public QWidget {
  Q_OBJECT
 public:
  // Marks and the teacher's folder are kept in `settings`; the program's
  // exercises are in `shippedFolder` (empty: not found).
  TTaskBookWin(SettingsStore& settings, const std::filesystem::path& shippedFolder, Dialogs& dialogs,
               QWidget* owner = nullptr);

  // ---- controls, named as their objectName
  QLabel* IntroLabel;
  QTreeWidget* TaskList;
  QPlainTextEdit* ConditionView;
  QTableWidget* CasesView;
  QLabel* ProblemsLabel;
  QLabel* FolderLabel;
  QPushButton *FolderBtn, *NoFolderBtn, *OpenBtn, *CloseBtn;

  enum Column { kNumberColumn, kTitleColumn, kCasesColumn, kSolvedColumn };

  // Starts the chosen task; false when it was not started (the user kept
  // the task at hand). The window hides once a task has been started.
  std::function<bool(const BookTask& task)> OnOpenTask;

  TaskBook& Book() { return book_; }
  // Reads the folders again and shows them, keeping the chosen task.
  void Refresh();
  // The task of the list's current row; null for a heading or no row.
  const BookTask* SelectedTask() const;
  // Makes the task of that file the current row; false when the list has none.
  bool SelectTask(const std::filesystem::path& file);
  // After a check in which every case passed: marks the tasks it solves.
  void RecordPassedCheck(std::string_view condition, const std::vector<WordCase>& checked);

  void OpenBtnClick();
  void FolderBtnClick();
  void NoFolderBtnClick();

 private:
  // Shows the book as it was last read, with the task of `keep` (or else
  // the first task) as the current row.
  void ShowBook(const std::filesystem::path& keep);
  void FillList();
  void SetOwnFolder(const std::filesystem::path& folder);
  const BookTask* TaskOf(const QTreeWidgetItem* item) const;
  void AddTasks(const TaskFolder& folder, QTreeWidgetItem* heading);
  void ShowMarks();
  void ShowProblems();
  void TaskListCurrentChanged();

  Dialogs& dialogs_;
  TaskBook book_;
};

}  // namespace divere
