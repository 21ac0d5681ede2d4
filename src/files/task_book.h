#pragma once
// The task book: exercises kept as task files (a condition and a work
// string; the table of such a file is not shown) with their cases beside
// them as "NAME.cases". The program's own exercises are installed with it;
// a teacher may name a folder of further ones, of the same files. Which
// tasks the student has solved is kept in the settings store, with the
// teacher's folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/case_runner.h"
#include "platform/settings_store.h"

namespace divere {

// Where a task comes from: the folder installed with the program, or the teacher's.
enum class TaskSource { kShipped, kOwn };

struct BookTask {
  std::filesystem::path File;   // the task file
  TaskSource Source = TaskSource::kShipped;
  std::string Title;            // the condition's first line that is not blank (CP1251); the file's name without one
  std::string Condition;        // CP1251, lines separated by CR LF
  std::string WorkString;       // CP1251
  std::vector<WordCase> Cases;  // from "NAME.cases"; none when the task has no such file
};

// A file that could not be read, and why (UTF-8).
struct BookProblem {
  std::filesystem::path File;
  std::string Message;
};

struct TaskFolder {
  std::vector<BookTask> Tasks;  // in the order of their file names, numbers in names compared by value
  std::vector<BookProblem> Problems;
};

// Every task file (".nma", any letter case) of `folder` with its cases. A
// task file or a cases file that cannot be read leaves its task out, and the
// problem says which file and why; so does a folder that cannot be read.
// Sub-folders are not looked into.
TaskFolder ReadTaskFolder(const std::filesystem::path& folder, TaskSource source);

// The program's exercises: "tasks" beside the program (the build tree), or
// "share/divere/tasks" of the prefix the program is installed under. Empty
// when neither exists.
std::filesystem::path FindShippedTasks(const std::filesystem::path& programDir);

// Whether two file names are in the task book's order: runs of digits are
// compared as numbers, so "2-a" comes before "10-b".
bool TaskNameLess(std::string_view a, std::string_view b);

// The task book as the window shows it: both folders, the solved marks and
// the teacher's folder, kept in the settings store under
// "\Software\Keldo\Divere\1.0\TaskBook".
class TaskBook {
 public:
  TaskBook(SettingsStore& settings, std::filesystem::path shippedFolder);

  // Reads both folders again.
  void Reload();
  const std::filesystem::path& ShippedFolder() const { return shippedFolder_; }
  const TaskFolder& Shipped() const { return shipped_; }
  const TaskFolder& Own() const { return own_; }

  // The teacher's folder; empty when none was chosen.
  std::filesystem::path OwnFolder() const;
  // Remembers the folder (empty: none) and reads it.
  void SetOwnFolder(const std::filesystem::path& folder);

  bool Solved(const BookTask& task) const;
  void MarkSolved(const BookTask& task);

  // After a check in which every case of `checked` passed on the program of
  // a task whose condition is `condition` (CP1251, line breaks of any kind):
  // marks solved every task of the book with that condition whose cases
  // were all among those checked. Returns how many were newly marked.
  int RecordPassedCheck(std::string_view condition, const std::vector<WordCase>& checked);

 private:
  // The name of a task's mark in the store.
  static std::string MarkName(const BookTask& task);

  SettingsStore& settings_;
  std::filesystem::path shippedFolder_;
  TaskFolder shipped_;
  TaskFolder own_;
};

}  // namespace divere
