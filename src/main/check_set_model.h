#pragma once
// The cases of the window "Проверка на наборе слов" as a table model: per
// case its input word and the word expected (CP1251) and, once checked, what
// the check found. A row holds nothing else; a view asks for what it shows
// and gets at most kShownWordLength characters of a word, so neither the
// number of cases nor the length of a word costs more than the case itself.
//
// The last row is always empty, for the next case to be typed into; a row
// whose two words are empty is not a case, unless it was given as one or
// the user accepted it as one (Enter in its editor). An empty word of a case
// is shown as "(пусто)" in grey, and a checked row is tinted by its result.

#include <QAbstractTableModel>
#include <QColor>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/case_runner.h"
#include "engine/reference_compare.h"

namespace divere {

enum CaseColumn : int { kInputColumn, kExpectedColumn, kResultColumn, kStepsColumn, kPassedColumn, kCaseColumnCount };

// A long word is shown cut to this many characters.
inline constexpr std::size_t kShownWordLength = 1000;

// What the check found for a case, as much as the table shows of it.
struct ShownResult {
  CaseOutcome Outcome = CaseOutcome::kEnded;
  bool Passed = false;
  std::uint64_t Steps = 0;
  std::string Word;      // the start of the word the run stopped at (CP1251)
  bool WordCut = false;  // the word goes on after Word
  std::string Note;      // UTF-8: which steps repeat (kLoop), why the run failed (kFailed)
  std::uint64_t Period = 0;  // kLoop

  static ShownResult Of(const CaseResult& result);
  // A run of a comparison; never a pass, since it differs from the reference's.
  static ShownResult Of(const RunSummary& run);
};

// What a row shows for an empty word of a case, and the grey it is shown in.
QString EmptyWordText();
QColor EmptyWordColor();
// How the window writes a number (steps, cases, words): as the step limit's box writes it.
QString NumberText(std::uint64_t n);

class CheckCasesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CheckCasesModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A word typed into a cell: the row's result goes; CaseEdited follows.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  bool RowIsCase(int row) const;
  // The rows that hold cases, top to bottom, and their cases.
  std::vector<int> CaseRows() const;
  std::vector<WordCase> Cases() const;
  const std::string& Input(int row) const { return rows_[static_cast<std::size_t>(row)].Input; }
  // Replaces every row; a case of two empty words stays a case.
  void SetCases(const std::vector<WordCase>& cases);
  // The user accepted the row as a case, though both its words may be empty.
  void AcceptCase(int row);
  // Sets expected words (rows ascending); the results of those rows go.
  void SetExpectedWords(std::vector<std::pair<int, std::string>> words);
  int CaseCount() const;
  // Removes rows (ascending, each once).
  void RemoveRows(const std::vector<int>& rows);

  void SetResults(std::vector<std::pair<int, ShownResult>> results);
  void ClearResults();

 signals:
  // The user changed a word of the row.
  void CaseEdited(int row);

 private:
  struct Row {
    std::string Input;
    std::string Expected;
    bool GivenEmpty = false;  // given or accepted as a case, its words empty or not
    std::unique_ptr<ShownResult> Result;
  };
  void EnsureEmptyLastRow();

  std::vector<Row> rows_;
};

}  // namespace divere
