/*
 * The table model behind the check-set window. Each row holds an input word, an expected word, a
 * flag that keeps an all-empty row a case, and the shown result of its last run, if any. A row
 * counts as a case when either word is non-empty or the flag is set. Edits, acceptances and
 * removals end with EnsureEmptyLastRow, so the table keeps a blank row at the bottom to type into.
 * Results come from runs through ShownResult::Of, are attached with SetResults, and are dropped
 * whenever the row's words change.
 */
#include "main/check_set_model.h"

#include <QBrush>
#include <QColor>
#include <QLocale>

#include <algorithm>

#include "engine/loop_detector.h"
#include "platform/qt_text.h"

namespace divere {

QString EmptyWordText() { return QStringLiteral("(пусто)"); }
QColor EmptyWordColor() { return QColor(128, 128, 128); }
QString NumberText(std::uint64_t n) { return QLocale().toString(static_cast<qulonglong>(n)); }

namespace {

// Rows tinted by their result: passed, failed.
const QColor kPassedBack(222, 245, 222);
const QColor kFailedBack(255, 226, 226);

QString ShownWord(std::string_view word, bool cut) {
  // The word is cut to kShownWordLength bytes. An ellipsis marks a word the run already cut, or
  // one longer than what is shown here.
  QString text = ToQString(word.substr(0, kShownWordLength));
  if (cut || word.size() > kShownWordLength) text += QStringLiteral("…");
  return text;
}

QString ResultText(const ShownResult& r) {
  switch (r.Outcome) {
    // An ended run with an empty, uncut word shows the grey empty marker instead of a blank cell.
    case CaseOutcome::kEnded: return r.Word.empty() && !r.WordCut ? EmptyWordText() : ShownWord(r.Word, r.WordCut);
    case CaseOutcome::kStepLimit: return QStringLiteral("предел шагов");
    case CaseOutcome::kTimeLimit: return QStringLiteral("предел времени");
    // The cell shows only the period; the full loop message is in the tooltip.
    case CaseOutcome::kLoop: return QStringLiteral("зацикливание (период %1)").arg(r.Period);
    case CaseOutcome::kFailed: return QString::fromStdString(r.Note);
    case CaseOutcome::kCancelled: return QStringLiteral("проверка остановлена");
  }
  return {};
}

QString ResultHint(const ShownResult& r) {
  switch (r.Outcome) {
    // Only a step-limited run gets its word as a hint. An ended run's word is already in the cell.
    case CaseOutcome::kStepLimit: return QStringLiteral("Слово после последнего шага: ") + ShownWord(r.Word, r.WordCut);
    case CaseOutcome::kLoop:
    case CaseOutcome::kFailed: return QString::fromStdString(r.Note);
    default: return {};
  }
}

}  // namespace

namespace {

// What a case's run and a comparison's run have alike: outcome, steps, loop, failure.
template <class Run>
ShownResult ShownRun(const Run& run, std::size_t wordLength) {
  ShownResult s;
  s.Outcome = run.Outcome;
  s.Steps = run.Steps;
  // Only a prefix is kept. wordLength says whether more existed, so the ellipsis still shows for a
  // word stored short.
  s.Word = run.Word.substr(0, kShownWordLength);
  s.WordCut = wordLength > s.Word.size();
  // A loop outcome that has no loop record gets neither a note nor a period.
  if (run.Outcome == CaseOutcome::kLoop && run.Loop) {
    s.Note = LoopFoundMessage(*run.Loop);
    s.Period = run.Loop->Period();
  } else if (run.Outcome == CaseOutcome::kFailed) {
    s.Note = run.Message;
  }
  return s;
}

}  // namespace

ShownResult ShownResult::Of(const CaseResult& result) {
  // A case result holds its whole word, so the word's own size decides the cut. A summary holds
  // only a prefix and brings the full length separately.
  ShownResult s = ShownRun(result, result.Word.size());
  s.Passed = result.Passed;
  return s;
}

ShownResult ShownResult::Of(const RunSummary& run) { return ShownRun(run, run.WordLength); }

CheckCasesModel::CheckCasesModel(QObject* parent) : QAbstractTableModel(parent) { EnsureEmptyLastRow(); }

int CheckCasesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CheckCasesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kCaseColumnCount; }

QVariant CheckCasesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  const ShownResult* result = row.Result.get();
  if (role == Qt::BackgroundRole) {
    // Rows not yet run and cancelled runs keep the view's default background.
    if (!result || result->Outcome == CaseOutcome::kCancelled) return {};
    return QBrush(result->Passed ? kPassedBack : kFailedBack);
  }
  switch (index.column()) {
    case kInputColumn:
    case kExpectedColumn: {
      const std::string& word = index.column() == kInputColumn ? row.Input : row.Expected;
      // Only a case shows "(пусто)" for an empty word; the blank last row stays blank.
      const bool shownEmpty = word.empty() && RowIsCase(index.row());
      if (role == Qt::DisplayRole) return shownEmpty ? EmptyWordText() : ShownWord(word, false);
      // The editor gets the full word, not the cut display text.
      if (role == Qt::EditRole) return ToQString(word);
      if (role == Qt::ForegroundRole && shownEmpty) return QBrush(EmptyWordColor());
      return {};
    }
    case kResultColumn:
      if (!result) return {};
      if (role == Qt::DisplayRole) return ResultText(*result);
      if (role == Qt::ForegroundRole && result->Outcome == CaseOutcome::kEnded && result->Word.empty() &&
          !result->WordCut)
        return QBrush(EmptyWordColor());
      if (role == Qt::ToolTipRole) {
        const QString hint = ResultHint(*result);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
      }
      return {};
    case kStepsColumn:
      if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      if (role == Qt::DisplayRole && result) return NumberText(result->Steps);
      return {};
    case kPassedColumn:
      if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
      if (!result) return {};
      if (role == Qt::DisplayRole) {
        // A cancelled case shows neither mark.
        if (result->Outcome == CaseOutcome::kCancelled) return QString();
        return result->Passed ? QStringLiteral("✓") : QStringLiteral("✗");
      }
      if (role == Qt::ForegroundRole) return QBrush(result->Passed ? QColor(0, 128, 0) : QColor(192, 0, 0));
      return {};
    default: return {};
  }
}

QVariant CheckCasesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    switch (section) {
      case kInputColumn: return QStringLiteral("Входное слово");
      case kExpectedColumn: return QStringLiteral("Ожидаемое слово");
      case kResultColumn: return QStringLiteral("Результат");
      case kStepsColumn: return QStringLiteral("Шагов");
      case kPassedColumn: return QStringLiteral("✓/✗");
      default: return {};
    }
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CheckCasesModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the two word columns can be edited; the other columns come from runs.
  if (index.column() == kInputColumn || index.column() == kExpectedColumn) f |= Qt::ItemIsEditable;
  return f;
}

bool CheckCasesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole ||
      (index.column() != kInputColumn && index.column() != kExpectedColumn))
    return false;
  // The editor refuses what CP1251 cannot hold; nothing else reaches here.
  std::optional<std::string> bytes = FromQString(value.toString());
  // Text that CP1251 cannot hold is refused, and the word stays as it was.
  if (!bytes) return false;
  const int r = index.row();
  Row& row = rows_[static_cast<std::size_t>(r)];
  std::string& word = index.column() == kInputColumn ? row.Input : row.Expected;
  // An unchanged word succeeds without dropping the result or emitting any signal.
  if (word == *bytes) return true;
  word = std::move(*bytes);
  // The row's result belonged to the case as it was.
  row.Result.reset();
  emit dataChanged(this->index(r, 0), this->index(r, kCaseColumnCount - 1));
  // CaseEdited follows dataChanged. After that, a new blank row is added if the edited row was the
  // last one.
  emit CaseEdited(r);
  EnsureEmptyLastRow();
  return true;
}

bool CheckCasesModel::RowIsCase(int row) const {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  // GivenEmpty keeps a row whose two words are empty as a case, whether it was accepted or loaded.
  return !r.Input.empty() || !r.Expected.empty() || r.GivenEmpty;
}

std::vector<int> CheckCasesModel::CaseRows() const {
  std::vector<int> rows;
  for (int r = 0; r < rowCount(); ++r)
    if (RowIsCase(r)) rows.push_back(r);
  return rows;
}

std::vector<WordCase> CheckCasesModel::Cases() const {
  std::vector<WordCase> cases;
  for (int r = 0; r < rowCount(); ++r)
    if (RowIsCase(r)) cases.push_back({rows_[static_cast<std::size_t>(r)].Input, rows_[static_cast<std::size_t>(r)].Expected});
  return cases;
}

void CheckCasesModel::SetCases(const std::vector<WordCase>& cases) {
  beginResetModel();
  rows_.clear();
  // shrink_to_fit frees the memory of a long earlier list. The reserve leaves one extra place for
  // the blank row.
  rows_.shrink_to_fit();
  rows_.reserve(cases.size() + 1);
  for (const WordCase& c : cases) {
    Row& row = rows_.emplace_back();
    row.Input = c.Input;
    row.Expected = c.Expected;
    // Loaded all-empty cases are marked so that they stay cases and are not taken for the blank
    // row.
    row.GivenEmpty = c.Input.empty() && c.Expected.empty();
  }
  rows_.emplace_back();
  endResetModel();
}

void CheckCasesModel::AcceptCase(int row) {
  // Rows out of range and rows that are already cases are ignored. This turns a blank row into an
  // empty case.
  if (row < 0 || row >= rowCount() || RowIsCase(row)) return;
  rows_[static_cast<std::size_t>(row)].GivenEmpty = true;
  emit dataChanged(index(row, 0), index(row, kCaseColumnCount - 1));
  emit CaseEdited(row);
  EnsureEmptyLastRow();
}

void CheckCasesModel::SetExpectedWords(std::vector<std::pair<int, std::string>> words) {
  // The signalled range runs from the first entry's row to the last entry's row, so entries are
  // expected in row order. No CaseEdited is emitted here.
  if (words.empty()) return;
  for (auto& [r, word] : words) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    row.Expected = std::move(word);
    row.GivenEmpty = true;  // a case still, whatever its words
    row.Result.reset();
  }
  emit dataChanged(index(words.front().first, 0), index(words.back().first, kCaseColumnCount - 1));
  EnsureEmptyLastRow();
}

int CheckCasesModel::CaseCount() const {
  int n = 0;
  for (int r = 0; r < rowCount(); ++r) n += RowIsCase(r) ? 1 : 0;
  return n;
}

// Rows must be sorted ascending without duplicates. Removing from the end keeps the lower indices
// valid. Example: {1, 2, 5} removes 5 first, then 1–2.
void CheckCasesModel::RemoveRows(const std::vector<int>& rows) {
  // From the bottom, a run of adjacent rows at a time.
  for (std::size_t end = rows.size(); end > 0;) {
    std::size_t begin = end - 1;
    while (begin > 0 && rows[begin - 1] == rows[begin] - 1) --begin;
    const int first = rows[begin];
    const int last = rows[end - 1];
    beginRemoveRows({}, first, last);
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    endRemoveRows();
    end = begin;
  }
  EnsureEmptyLastRow();
}

void CheckCasesModel::SetResults(std::vector<std::pair<int, ShownResult>> results) {
  if (results.empty()) return;
  // first starts past the last row and last starts before the first row, so the loop leaves
  // exactly the span of the given rows.
  int first = rowCount();
  int last = -1;
  for (auto& [row, shown] : results) {
    rows_[static_cast<std::size_t>(row)].Result = std::make_unique<ShownResult>(std::move(shown));
    first = std::min(first, row);
    last = std::max(last, row);
  }
  // Only the result, steps and passed columns change.
  emit dataChanged(index(first, kResultColumn), index(last, kPassedColumn));
}

void CheckCasesModel::ClearResults() {
  bool any = false;
  for (Row& row : rows_) {
    // Records whether any result existed, so a table with no results emits nothing.
    any = any || row.Result;
    row.Result.reset();
  }
  if (any) emit dataChanged(index(0, kResultColumn), index(rowCount() - 1, kPassedColumn));
}

void CheckCasesModel::EnsureEmptyLastRow() {
  // Nothing to do when the last row is already blank. An empty list, or a last row that has become
  // a case, gets a new blank row.
  if (!rows_.empty() && !RowIsCase(rowCount() - 1)) return;
  const int row = rowCount();
  beginInsertRows({}, row, row);
  rows_.emplace_back();
  endInsertRows();
}

}  // namespace divere
