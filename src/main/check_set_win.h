#pragma once
// The window "Проверка на наборе слов": a table of cases (an input word and
// the word expected), checked against the program of the main window at
// full speed, each case with a step limit. The cases are typed into the
// table (its last row is always empty, for the next case; Delete removes the
// selected ones) or loaded from a cases file; saving them is the user's
// explicit command.
//
// The check runs on a thread of its own, on copies of the program and of the
// cases made when it starts, through the engine alone: it never touches a
// window. So a run in the main window and a check go on side by side, the
// windows stay live, and edits of the program wait for the next check. The
// window takes the thread's results every few milliseconds.

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/case_runner.h"
#include "engine/program_table.h"
#include "main/check_set_model.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace divere {

class Dialogs;

class TCheckSetWin : public QWidget {
  Q_OBJECT
 public:
  TCheckSetWin(Dialogs& dialogs, QWidget* owner = nullptr);
  ~TCheckSetWin() override;

  // ---- controls, named as their objectName
  QPushButton *LoadBtn, *SaveBtn, *CheckBtn, *StopBtn;
  QLabel* StepLimitLabel;
  QSpinBox* StepLimitEdit;
  QTableView* CasesGrid;
  QProgressBar* ProgressBar;
  QLabel* SummaryLabel;

  using enum CaseColumn;

  // The program to check, as the main window's table holds it now.
  std::function<TableRows()> OnGetProgram;
  // A double-clicked case: its input word (CP1251) becomes the work string.
  std::function<void(const std::string& word)> OnUseInput;
  // The task's file, whose "NAME.cases" Save proposes; empty for a new task.
  std::function<std::filesystem::path()> OnGetTaskFile;
  // A check has ended (also when it was stopped).
  std::function<void()> OnCheckFinished;

  // The cases of the table, top to bottom: every row with an input or an
  // expected word (CP1251).
  std::vector<WordCase> Cases() const;
  // Replaces the cases; the results go. Not a change to be saved. A check
  // under way stops first.
  void SetCases(const std::vector<WordCase>& cases);
  // The cases have been edited since they were last loaded or saved.
  bool Modified() const { return modified_; }

  // Reads a cases file into the table; an error box says why it could not.
  bool LoadCases(const std::filesystem::path& path);
  // Writes the table's cases; an error box says why it could not.
  bool SaveCases(const std::filesystem::path& path);
  // Before the cases are replaced: asks whether to save edited ones. False
  // when the user cancelled (the cases stay).
  bool MayReplaceCases();
  // The results no longer describe the program (it was replaced).
  void ClearResults();

  void LoadBtnClick();
  void SaveBtnClick();
  // Starts the check and returns at once; OnCheckFinished tells its end.
  void CheckBtnClick();
  // Stops a check under way; it has ended, its results shown, on return.
  void StopBtnClick();
  void CasesGridDoubleClick(int row);
  // Delete in the table: the selected cases go.
  void DeleteSelectedCases();

  bool Running() const { return running_; }
  std::uint64_t StepLimit() const;
  // How many cases of the last check passed, and how many it ran.
  std::size_t PassedCount() const { return passed_; }
  std::size_t CheckedCount() const { return checked_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  struct Job;
  static void RunCheck(const std::shared_ptr<Job>& job, TableRows rows, const std::vector<WordCase>& cases,
                       CaseOptions options, const std::stop_token& stop);
  void SetRunning(bool on);
  // Shows what the check's thread has found since the last time; after its
  // last case, ends the check.
  void TakeResults();
  void FinishCheck(const std::string& error);
  std::filesystem::path ProposedFile() const;

  Dialogs& dialogs_;
  CheckCasesModel* model_;
  QTimer* resultTimer_;
  std::filesystem::path casesFile_;  // last loaded or saved
  bool modified_ = false;
  bool running_ = false;
  std::size_t passed_ = 0;
  std::size_t checked_ = 0;
  // The check under way: what its thread shares with the window, the model
  // rows of its cases, and the thread.
  std::shared_ptr<Job> job_;
  std::vector<int> checkRows_;
  std::jthread worker_;
};

}  // namespace divere
