#pragma once
// The window "Проверка на наборе слов": a table of cases (an input word and
// the word expected), checked against the program of the main window at
// full speed, each case with a step limit. The cases are typed into the
// table (its last row is always empty, for the next case; Delete removes the
// selected ones) or loaded from a cases file; saving them is the user's explicit command. The check runs on
// a copy of the program and of the cases, in this thread: it takes user
// input every few milliseconds, so the windows stay live and Stop acts at
// once, while edits of the program do not disturb the check under way.

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/case_runner.h"
#include "engine/program_table.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace divere {

class Dialogs;

class TCheckSetWin : public QWidget {
  Q_OBJECT
 public:
  TCheckSetWin(Dialogs& dialogs, QWidget* owner = nullptr);

  // ---- controls, named as their objectName
  QPushButton *LoadBtn, *SaveBtn, *CheckBtn, *StopBtn;
  QLabel* StepLimitLabel;
  QSpinBox* StepLimitEdit;
  QTableWidget* CasesGrid;
  QProgressBar* ProgressBar;
  QLabel* SummaryLabel;

  enum Column { kInputColumn, kExpectedColumn, kResultColumn, kStepsColumn, kPassedColumn };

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
  // Replaces the cases; the results go. Not a change to be saved.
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
  void CheckBtnClick();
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
  void CasesGridChanged(int row);
  void ShowResult(int row, const CaseResult& result);
  void SetRunning(bool on);
  // The table rows that hold the cases of Cases(), in the same order.
  std::vector<int> CaseRows() const;
  void EnsureEmptyLastRow();
  // The row holds a case: an input or an expected word, or a loaded case of two empty words.
  bool RowIsCase(int row) const;
  std::filesystem::path ProposedFile() const;

  Dialogs& dialogs_;
  std::filesystem::path casesFile_;  // last loaded or saved
  bool modified_ = false;
  bool filling_ = false;  // the table is being filled by the program, not typed
  bool running_ = false;
  bool stopAsked_ = false;
  std::size_t passed_ = 0;
  std::size_t checked_ = 0;
};

}  // namespace divere
