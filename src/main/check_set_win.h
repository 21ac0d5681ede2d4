#pragma once
// The window "Проверка на наборе слов": a table of cases (an input word and
// the word expected), checked against the program of the main window at
// full speed, each case with a step limit. The cases are typed into the
// table (its last row is always empty, for the next case; Delete removes the
// selected ones) or loaded from a cases file; saving them is the user's
// explicit command. A reference program (a task file or a program text)
// can fill the expected words, or be compared with the program on every
// word over an alphabet up to a length, the differing words becoming cases.
//
// The check, the filling and the comparison run on a thread of their own, on
// copies of the programs and of the cases made when they start, through the
// engine alone: they never touch a window. So a run in the main window and a
// check go on side by side, the windows stay live, and edits of the program
// wait for the next check. The window takes the thread's results every few
// milliseconds.

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/case_runner.h"
#include "engine/program_table.h"
#include "engine/reference_compare.h"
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
  QPushButton *LoadBtn, *SaveBtn, *CompareBtn, *FillBtn, *CheckBtn, *StopBtn;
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
  // A check has ended (also when it was stopped); so has a filling or a comparison.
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
  // "Сравнить с эталоном…": a reference file, an alphabet and a length,
  // then the comparison starts and this returns at once.
  void CompareBtnClick();
  // "Заполнить по эталону": a reference file, then the reference runs on
  // the table's inputs and this returns at once; its words become the
  // expected ones when it has run on all of them.
  void FillBtnClick();
  void CasesGridDoubleClick(int row);
  // Delete in the table: the selected cases go.
  void DeleteSelectedCases();

  bool Running() const { return running_; }
  std::uint64_t StepLimit() const;
  // Reads a reference program; an error box says why it could not.
  std::optional<TableRows> LoadReference(const std::filesystem::path& path);
  // How many cases of the last check passed, and how many it ran.
  std::size_t PassedCount() const { return passed_; }
  std::size_t CheckedCount() const { return checked_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  struct Job;
  enum class Work { kCheck, kFill, kCompare };
  static void RunCheck(const std::shared_ptr<Job>& job, TableRows rows, const std::vector<WordCase>& cases,
                       CaseOptions options, const std::stop_token& stop);
  static void RunFill(const std::shared_ptr<Job>& job, TableRows reference, const std::vector<WordCase>& cases,
                      CaseOptions options, const std::stop_token& stop);
  static void JobDone(Job& job, std::string error);
  static void RunComparison(const std::shared_ptr<Job>& job, const TableRows& program, const TableRows& reference,
                            const std::string& alphabet, std::size_t maxLength, ComparisonOptions options,
                            const std::stop_token& stop);
  void SetRunning(bool on);
  CaseOptions Limits() const;
  // The table's cases for a check or a filling; a box says when there are none.
  std::optional<std::vector<WordCase>> CasesToRun();
  // Starts work on the thread; `body` runs there.
  void StartWork(Work work, int total, std::function<void(const std::shared_ptr<Job>&, std::stop_token)> body);
  // Shows what the thread has found since the last time; once it is done,
  // ends the work.
  void TakeResults();
  void FinishWork(const std::string& error);
  void FinishCheck();
  void FinishFill();
  void FinishComparison();
  // The progress bar: `done` of `total`; nothing at all when total is 0.
  void ShowProgress(std::uint64_t done, std::uint64_t total);
  // Between works: the cases the last check ran, of the cases there are.
  void ShowIdleProgress();
  // Asks for a reference file and reads it.
  std::optional<TableRows> ChooseReference(const std::string& title);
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
  Work work_ = Work::kCheck;
  std::uint64_t workTotal_ = 0;  // cases or words the work goes through
  std::jthread worker_;
  // The fill's reference words so far, by case: nothing where it did not end.
  std::vector<std::optional<std::string>> filled_;
  std::size_t fillsTaken_ = 0;
  // The last reference file and comparison, proposed the next time.
  std::filesystem::path referenceFile_;
  std::string alphabet_ = "ab";
  std::size_t maxLength_ = 8;
};

}  // namespace divere
