#include "main/check_set_win.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>

#include "files/test_cases.h"
#include "main/check_set_file.h"
#include "main/cp1251_input.h"
#include "platform/dialogs.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"
#include "platform/window_place.h"

namespace divere {

namespace {

constexpr int kDefaultStepLimit = 100'000;
// A long result word is shown cut to this many characters.
constexpr qsizetype kShownWordLength = 1000;
// User input is taken this often while cases run.
constexpr qint64 kPassIntervalMs = 15;

// Marks a row loaded with a case of two empty words.
constexpr int kEmptyCaseRole = Qt::UserRole + 1;

const QString kCaptionFilter = QStringLiteral("Примеры (*.cases)|*.cases|Все файлы (*.*)|*.*");

std::string Utf8(const QString& s) { return s.toStdString(); }

// A path as the messages show it (UTF-8).
std::string Shown(const std::filesystem::path& path) { return Utf8(PathToQString(path)); }

QString ShownWord(const std::string& word) {
  QString text = ToQString(std::string_view(word).substr(0, static_cast<std::size_t>(kShownWordLength)));
  if (word.size() > static_cast<std::size_t>(kShownWordLength)) text += QStringLiteral("…");
  return text;
}

// The editor of the word cells: it takes only what CP1251 can hold, and
// hands every change to the table at once.
class CaseDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("CaseEdit"));
    editor->setFrame(false);
    editor->setMaxLength(std::numeric_limits<int>::max());
    editor->setValidator(new Cp1251Validator(editor, [editor](const QString& ch) {
      QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), RefusedCharacterMessage(ch), editor);
      QApplication::beep();
    }));
    auto* self = const_cast<CaseDelegate*>(this);
    QObject::connect(editor, &QLineEdit::textEdited, self, [self, editor] { emit self->commitData(editor); });
    return editor;
  }
};

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TCheckSetWin::TCheckSetWin(Dialogs& dialogs, QWidget* owner) : QWidget(owner, Qt::Window), dialogs_(dialogs) {
  setObjectName(QStringLiteral("CheckSetWin"));
  setWindowTitle(QStringLiteral("Проверка на наборе слов"));
  resize(720, 420);
  PlaceWindow(this, WindowDesign{});  // centred, within the screen

  auto* column = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  column->addLayout(bar);
  LoadBtn = Button(this, "LoadBtn", QStringLiteral("Загрузить…"), QStringLiteral("Загрузить примеры из файла"));
  SaveBtn = Button(this, "SaveBtn", QStringLiteral("Сохранить…"), QStringLiteral("Сохранить примеры в файле"));
  StepLimitLabel = new QLabel(QStringLiteral("Предел шагов на пример:"), this);
  StepLimitLabel->setObjectName(QStringLiteral("StepLimitLabel"));
  StepLimitEdit = new QSpinBox(this);
  StepLimitEdit->setObjectName(QStringLiteral("StepLimitEdit"));
  StepLimitEdit->setRange(1, 1'000'000'000);
  StepLimitEdit->setValue(kDefaultStepLimit);
  StepLimitEdit->setGroupSeparatorShown(true);
  StepLimitEdit->setToolTip(QStringLiteral("Пример, не закончившийся за столько шагов, не пройден"));
  StepLimitLabel->setBuddy(StepLimitEdit);
  CheckBtn = Button(this, "CheckBtn", QStringLiteral("Проверить"), QStringLiteral("Проверить программу на всех примерах"));
  StopBtn = Button(this, "StopBtn", QStringLiteral("Остановить"), QStringLiteral("Остановить проверку"));
  StopBtn->setEnabled(false);
  bar->addWidget(LoadBtn);
  bar->addWidget(SaveBtn);
  bar->addStretch(1);
  bar->addWidget(StepLimitLabel);
  bar->addWidget(StepLimitEdit);
  bar->addSpacing(12);
  bar->addWidget(CheckBtn);
  bar->addWidget(StopBtn);

  CasesGrid = new QTableWidget(0, 5, this);
  CasesGrid->setObjectName(QStringLiteral("CasesGrid"));
  CasesGrid->setHorizontalHeaderLabels({QStringLiteral("Входное слово"), QStringLiteral("Ожидаемое слово"),
                                        QStringLiteral("Результат"), QStringLiteral("Шагов"), QStringLiteral("✓/✗")});
  QFont words(QStringLiteral("Courier New"));
  words.setPixelSize(14);
  CasesGrid->setFont(words);
  // The captions keep the window's font; only the words are monospace.
  QFont captions = font();
  captions.setFamily(captions.family());
  CasesGrid->horizontalHeader()->setFont(captions);
  CasesGrid->verticalHeader()->setFont(captions);
  CasesGrid->verticalHeader()->setDefaultSectionSize(22);
  CasesGrid->setColumnWidth(kInputColumn, 160);
  CasesGrid->setColumnWidth(kExpectedColumn, 160);
  CasesGrid->setColumnWidth(kStepsColumn, 70);
  CasesGrid->setColumnWidth(kPassedColumn, 44);
  CasesGrid->horizontalHeader()->setSectionResizeMode(kResultColumn, QHeaderView::Stretch);
  CasesGrid->setItemDelegate(new CaseDelegate(CasesGrid));
  CasesGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
  CasesGrid->setWordWrap(false);
  column->addWidget(CasesGrid, 1);

  auto* foot = new QHBoxLayout;
  column->addLayout(foot);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 1);
  ProgressBar->setValue(0);
  ProgressBar->setFormat(QStringLiteral("%v из %m"));
  SummaryLabel = new QLabel(this);
  SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
  SummaryLabel->setMinimumWidth(220);
  foot->addWidget(ProgressBar, 1);
  foot->addWidget(SummaryLabel);

  EnsureEmptyLastRow();

  connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CheckBtn, &QPushButton::clicked, this, [this] { CheckBtnClick(); });
  connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
  connect(CasesGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { CasesGridChanged(item->row()); });
  connect(CasesGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { CasesGridDoubleClick(row); });
  CasesGrid->installEventFilter(this);
}

bool TCheckSetWin::eventFilter(QObject* object, QEvent* event) {
  // Keys of an open editor go to the editor, not to the table.
  if (object == CasesGrid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && !running_) {
    DeleteSelectedCases();
    return true;
  }
  return QWidget::eventFilter(object, event);
}

void TCheckSetWin::DeleteSelectedCases() {
  std::vector<int> rows;
  for (const QTableWidgetSelectionRange& range : CasesGrid->selectedRanges())
    for (int r = range.topRow(); r <= range.bottomRow(); ++r)
      if (RowIsCase(r)) rows.push_back(r);
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  filling_ = true;
  for (auto r = rows.rbegin(); r != rows.rend(); ++r) CasesGrid->removeRow(*r);
  filling_ = false;
  modified_ = true;
  EnsureEmptyLastRow();
}

// ---------------------------------------------------------------- the table

bool TCheckSetWin::RowIsCase(int row) const {
  const QTableWidgetItem* in = CasesGrid->item(row, kInputColumn);
  const QTableWidgetItem* ex = CasesGrid->item(row, kExpectedColumn);
  return (in && (!in->text().isEmpty() || in->data(kEmptyCaseRole).toBool())) || (ex && !ex->text().isEmpty());
}

void TCheckSetWin::EnsureEmptyLastRow() {
  const int count = CasesGrid->rowCount();
  if (count > 0 && !RowIsCase(count - 1)) return;
  const bool filling = filling_;
  filling_ = true;
  CasesGrid->insertRow(count);
  for (int c = kInputColumn; c <= kPassedColumn; ++c) {
    auto* item = new QTableWidgetItem;
    if (c >= kResultColumn) item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (c == kStepsColumn) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (c == kPassedColumn) item->setTextAlignment(Qt::AlignCenter);
    CasesGrid->setItem(count, c, item);
  }
  filling_ = filling;
}

void TCheckSetWin::CasesGridChanged(int row) {
  if (filling_) return;
  modified_ = true;
  // The row's result belonged to the case as it was.
  filling_ = true;
  for (int c = kResultColumn; c <= kPassedColumn; ++c)
    if (QTableWidgetItem* item = CasesGrid->item(row, c)) {
      item->setText({});
      item->setToolTip({});
    }
  filling_ = false;
  EnsureEmptyLastRow();
}

std::vector<int> TCheckSetWin::CaseRows() const {
  std::vector<int> rows;
  for (int r = 0; r < CasesGrid->rowCount(); ++r)
    if (RowIsCase(r)) rows.push_back(r);
  return rows;
}

std::vector<WordCase> TCheckSetWin::Cases() const {
  std::vector<WordCase> cases;
  for (int r : CaseRows()) {
    const QTableWidgetItem* in = CasesGrid->item(r, kInputColumn);
    const QTableWidgetItem* ex = CasesGrid->item(r, kExpectedColumn);
    // The editor refuses what CP1251 cannot hold; the table holds nothing else.
    cases.push_back({FromQString(in ? in->text() : QString()).value_or(std::string()),
                     FromQString(ex ? ex->text() : QString()).value_or(std::string())});
  }
  return cases;
}

void TCheckSetWin::SetCases(const std::vector<WordCase>& cases) {
  filling_ = true;
  CasesGrid->setRowCount(0);
  for (const WordCase& c : cases) {
    EnsureEmptyLastRow();
    const int row = CasesGrid->rowCount() - 1;
    CasesGrid->item(row, kInputColumn)->setText(ToQString(c.Input));
    CasesGrid->item(row, kExpectedColumn)->setText(ToQString(c.Expected));
    // A case of two empty words (the empty word gives the empty word) is
    // still a case: the row says so, since its cells do not.
    if (c.Input.empty() && c.Expected.empty()) CasesGrid->item(row, kInputColumn)->setData(kEmptyCaseRole, true);
  }
  filling_ = false;
  EnsureEmptyLastRow();
  modified_ = false;
  ClearResults();
}

void TCheckSetWin::ClearResults() {
  const bool filling = filling_;
  filling_ = true;
  for (int r = 0; r < CasesGrid->rowCount(); ++r)
    for (int c = kResultColumn; c <= kPassedColumn; ++c)
      if (QTableWidgetItem* item = CasesGrid->item(r, c)) {
        item->setText({});
        item->setToolTip({});
      }
  filling_ = filling;
  ProgressBar->setValue(0);
  SummaryLabel->clear();
  passed_ = checked_ = 0;
}

void TCheckSetWin::CasesGridDoubleClick(int row) {
  const std::vector<int> rows = CaseRows();
  if (std::find(rows.begin(), rows.end(), row) == rows.end()) return;
  const QTableWidgetItem* in = CasesGrid->item(row, kInputColumn);
  std::optional<std::string> word = FromQString(in ? in->text() : QString());
  if (word && OnUseInput) OnUseInput(*word);
}

std::uint64_t TCheckSetWin::StepLimit() const { return static_cast<std::uint64_t>(StepLimitEdit->value()); }

// ---------------------------------------------------------------- files

std::filesystem::path TCheckSetWin::ProposedFile() const {
  const std::filesystem::path task = OnGetTaskFile ? OnGetTaskFile() : std::filesystem::path();
  if (!task.empty()) return CasesFileOf(task);
  return casesFile_;
}

bool TCheckSetWin::LoadCases(const std::filesystem::path& path) {
  std::vector<TestCase> read;
  try {
    read = ReadTestCases(path);
  } catch (const std::exception& e) {
    dialogs_.MessageBox(MessageKind::Error, "Не удалось загрузить файл '" + Shown(path) + "'", MessageButtons::Ok,
                        DialogButton::Ok, e.what());
    return false;
  }
  std::vector<WordCase> cases;
  cases.reserve(read.size());
  for (TestCase& c : read) cases.push_back({std::move(c.Input), std::move(c.Expected)});
  SetCases(cases);
  casesFile_ = path;
  return true;
}

bool TCheckSetWin::SaveCases(const std::filesystem::path& path) {
  try {
    WriteTestCases(path, Cases());
  } catch (const std::exception& e) {
    dialogs_.MessageBox(MessageKind::Error, "Не удалось сохранить файл '" + Shown(path.filename()) + "'",
                        MessageButtons::Ok, DialogButton::Ok, e.what());
    return false;
  }
  casesFile_ = path;
  modified_ = false;
  return true;
}

void TCheckSetWin::LoadBtnClick() {
  if (running_ || !MayReplaceCases()) return;
  FileDialogRequest request;
  request.Title = "Загрузить примеры";
  request.Filter = Utf8(kCaptionFilter);
  request.DefaultExt = "cases";
  const std::filesystem::path proposed = ProposedFile();
  request.InitialDir = proposed.parent_path();
  request.PathMustExist = request.FileMustExist = request.HideReadOnly = true;
  const std::optional<std::filesystem::path> chosen = dialogs_.OpenFile(request);
  if (chosen) LoadCases(*chosen);
}

void TCheckSetWin::SaveBtnClick() {
  if (CaseRows().empty()) {
    dialogs_.MessageBox(MessageKind::Information, "В таблице нет ни одного примера.");
    return;
  }
  FileDialogRequest request;
  request.Title = "Сохранить примеры";
  request.Filter = Utf8(kCaptionFilter);
  request.DefaultExt = "cases";
  request.FileName = ProposedFile();
  request.InitialDir = request.FileName.parent_path();
  request.OverwritePrompt = request.PathMustExist = request.NoReadOnlyReturn = request.HideReadOnly = true;
  const std::optional<std::filesystem::path> chosen = dialogs_.SaveFile(request);
  if (chosen) SaveCases(*chosen);
}

bool TCheckSetWin::MayReplaceCases() {
  if (!modified_ || CaseRows().empty()) return true;
  switch (dialogs_.MessageBox(MessageKind::Warning, "Примеры не были записаны на диск. Записать?",
                              MessageButtons::YesNoCancel, DialogButton::Yes)) {
    case DialogButton::Yes:
      SaveBtnClick();
      return !modified_;
    case DialogButton::No: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- the check

void TCheckSetWin::SetRunning(bool on) {
  running_ = on;
  CheckBtn->setEnabled(!on);
  StopBtn->setEnabled(on);
  LoadBtn->setEnabled(!on);
  StepLimitEdit->setEnabled(!on);
  CasesGrid->setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                                : QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::SelectedClicked);
}

void TCheckSetWin::ShowResult(int row, const CaseResult& r) {
  QString result;
  QString mark;
  QString hint;
  switch (r.Outcome) {
    case CaseOutcome::kEnded:
      result = ShownWord(r.Word);
      mark = r.Passed ? QStringLiteral("✓") : QStringLiteral("✗");
      break;
    case CaseOutcome::kStepLimit:
      result = QStringLiteral("предел шагов");
      mark = QStringLiteral("✗");
      hint = QStringLiteral("Слово после последнего шага: ") + ShownWord(r.Word);
      break;
    case CaseOutcome::kLoop:
      result = QStringLiteral("зацикливание (период %1)").arg(r.Loop ? r.Loop->Period() : 0);
      mark = QStringLiteral("✗");
      if (r.Loop) hint = QString::fromStdString(LoopFoundMessage(*r.Loop));
      break;
    case CaseOutcome::kFailed:
      result = QString::fromStdString(r.Message);
      mark = QStringLiteral("✗");
      hint = result;
      break;
    case CaseOutcome::kCancelled:
      result = QStringLiteral("проверка остановлена");
      break;
  }
  filling_ = true;
  CasesGrid->item(row, kResultColumn)->setText(result);
  CasesGrid->item(row, kResultColumn)->setToolTip(hint);
  CasesGrid->item(row, kStepsColumn)->setText(QString::number(r.Steps));
  QTableWidgetItem* markItem = CasesGrid->item(row, kPassedColumn);
  markItem->setText(mark);
  markItem->setForeground(r.Passed ? QColor(0, 128, 0) : QColor(192, 0, 0));
  filling_ = false;
}

void TCheckSetWin::CheckBtnClick() {
  if (running_) return;
  // An open editor has handed over its text already; it closes, since the
  // table takes no edits while the check runs.
  CasesGrid->setCurrentIndex({});
  const std::vector<WordCase> cases = Cases();
  const std::vector<int> rows = CaseRows();
  if (cases.empty()) {
    dialogs_.MessageBox(MessageKind::Information, "В таблице нет ни одного примера.");
    return;
  }
  // The program as it is now: edits made during the check wait for the next one.
  const ProgramTable program(OnGetProgram ? OnGetProgram() : TableRows{});
  ClearResults();
  SetRunning(true);
  stopAsked_ = false;
  ProgressBar->setRange(0, static_cast<int>(cases.size()));
  ProgressBar->setValue(0);

  CaseOptions options;
  options.MaxSteps = StepLimit();
  options.DetectLoops = true;
  options.PollSteps = 256;
  QElapsedTimer sincePass;
  sincePass.start();
  options.Stop = [this, &sincePass] {
    if (sincePass.elapsed() >= kPassIntervalMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      sincePass.restart();
    }
    return stopAsked_;
  };
  try {
    RunCases(program, cases, options, [&](std::size_t i, const CaseResult& r) {
      ShowResult(rows[i], r);
      if (r.Outcome == CaseOutcome::kCancelled) return;
      ++checked_;
      if (r.Passed) ++passed_;
      ProgressBar->setValue(static_cast<int>(i + 1));
    });
  } catch (const std::exception& e) {
    dialogs_.MessageBox(MessageKind::Error, e.what());
  }
  SetRunning(false);
  QString summary = QStringLiteral("Пройдено: %1 из %2").arg(passed_).arg(cases.size());
  if (checked_ < cases.size()) summary += QStringLiteral(" (проверка остановлена)");
  SummaryLabel->setText(summary);
  if (OnCheckFinished) OnCheckFinished();
}

void TCheckSetWin::StopBtnClick() { stopAsked_ = true; }

void TCheckSetWin::closeEvent(QCloseEvent* event) {
  // Closed, the window is only hidden; a check under way stops.
  stopAsked_ = true;
  QWidget::closeEvent(event);
}

}  // namespace divere
