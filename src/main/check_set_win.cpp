#include "main/check_set_win.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

#include "files/test_cases.h"
#include "main/check_set_file.h"
#include "main/cp1251_input.h"
#include "main/program_grid.h"
#include "platform/dialogs.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"
#include "platform/window_place.h"

namespace divere {

namespace {

// As the command-line check: a case passes or fails the same in both.
constexpr int kDefaultStepLimit = 1'000'000;
// The window shows what the check found this often.
constexpr int kResultIntervalMs = 15;

const QString kCaptionFilter = QStringLiteral("Примеры (*.cases)|*.cases|Все файлы (*.*)|*.*");

std::string Utf8(const QString& s) { return s.toStdString(); }

// A path as the messages show it (UTF-8).
std::string Shown(const std::filesystem::path& path) { return Utf8(PathToQString(path)); }

// The cells of the table: only what fits of a word is laid out, and the
// editor of the word cells takes only what CP1251 can hold, handing every
// change to the table at once.
class CaseDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    opt.text = FittingText(opt.text, opt.fontMetrics, text.width());
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  }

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

// What the check's thread shares with the window: the results it has found
// and the window has not yet taken, and whether it is done.
struct TCheckSetWin::Job {
  std::mutex mutex;
  std::vector<std::pair<std::size_t, ShownResult>> results;
  bool done = false;
  std::string error;  // UTF-8: why the check failed
};

// The body of the check's thread: it reads nothing but its own copies, and
// writes nothing but `job`.
void TCheckSetWin::RunCheck(const std::shared_ptr<Job>& job, TableRows rows, const std::vector<WordCase>& cases,
                            CaseOptions options, const std::stop_token& stop) {
  std::string error;
  try {
    const ProgramTable program(std::move(rows));
    options.Stop = [&stop] { return stop.stop_requested(); };
    RunCases(program, cases, options, [&job](std::size_t i, const CaseResult& r) {
      ShownResult shown = ShownResult::Of(r);
      const std::lock_guard lock(job->mutex);
      job->results.emplace_back(i, std::move(shown));
    });
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "проверка прервана неизвестной ошибкой";
  }
  const std::lock_guard lock(job->mutex);
  job->error = std::move(error);
  job->done = true;
}

TCheckSetWin::TCheckSetWin(Dialogs& dialogs, QWidget* owner)
    : QWidget(owner, Qt::Window), dialogs_(dialogs), model_(new CheckCasesModel(this)), resultTimer_(new QTimer(this)) {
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

  CasesGrid = new QTableView(this);
  CasesGrid->setObjectName(QStringLiteral("CasesGrid"));
  CasesGrid->setModel(model_);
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

  resultTimer_->setInterval(kResultIntervalMs);
  connect(resultTimer_, &QTimer::timeout, this, [this] { TakeResults(); });

  connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CheckBtn, &QPushButton::clicked, this, [this] { CheckBtnClick(); });
  connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
  connect(model_, &CheckCasesModel::CaseEdited, this, [this] { modified_ = true; });
  connect(CasesGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { CasesGridDoubleClick(i.row()); });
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

TCheckSetWin::~TCheckSetWin() {
  // The check's thread ends before the window goes; it touches nothing of it.
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
}

void TCheckSetWin::DeleteSelectedCases() {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : CasesGrid->selectionModel()->selection())
    for (int r = range.top(); r <= range.bottom(); ++r)
      if (model_->RowIsCase(r)) rows.push_back(r);
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  model_->RemoveRows(rows);
  modified_ = true;
}

// ---------------------------------------------------------------- the table

std::vector<WordCase> TCheckSetWin::Cases() const { return model_->Cases(); }

void TCheckSetWin::SetCases(const std::vector<WordCase>& cases) {
  StopBtnClick();
  model_->SetCases(cases);
  modified_ = false;
  ClearResults();
}

void TCheckSetWin::ClearResults() {
  model_->ClearResults();
  ProgressBar->setValue(0);
  SummaryLabel->clear();
  passed_ = checked_ = 0;
}

void TCheckSetWin::CasesGridDoubleClick(int row) {
  if (row < 0 || row >= model_->rowCount() || !model_->RowIsCase(row)) return;
  if (OnUseInput) OnUseInput(model_->Input(row));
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
  if (model_->CaseRows().empty()) {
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
  if (!modified_ || model_->CaseRows().empty()) return true;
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

void TCheckSetWin::CheckBtnClick() {
  if (running_) return;
  // An open editor has handed over its text already; it closes, since the
  // table takes no edits while the check runs.
  CasesGrid->setCurrentIndex({});
  std::vector<WordCase> cases = Cases();
  if (cases.empty()) {
    dialogs_.MessageBox(MessageKind::Information, "В таблице нет ни одного примера.");
    return;
  }
  // The program as it is now: edits made during the check wait for the next one.
  TableRows program = OnGetProgram ? OnGetProgram() : TableRows{};
  ClearResults();
  checkRows_ = model_->CaseRows();
  SetRunning(true);
  ProgressBar->setRange(0, static_cast<int>(cases.size()));
  ProgressBar->setValue(0);

  CaseOptions options;
  options.MaxSteps = StepLimit();
  options.DetectLoops = true;
  // Stop is a flag to read: it is asked before every step.
  options.PollSteps = 1;
  job_ = std::make_shared<Job>();
  worker_ = std::jthread([job = job_, program = std::move(program), cases = std::move(cases),
                          options](std::stop_token stop) mutable {
    RunCheck(job, std::move(program), cases, std::move(options), stop);
  });
  resultTimer_->start();
}

void TCheckSetWin::TakeResults() {
  if (!job_) return;
  std::vector<std::pair<std::size_t, ShownResult>> found;
  bool done = false;
  std::string error;
  {
    const std::lock_guard lock(job_->mutex);
    found.swap(job_->results);
    done = job_->done;
    error = job_->error;
  }
  std::vector<std::pair<int, ShownResult>> rows;
  rows.reserve(found.size());
  for (auto& [i, shown] : found) {
    if (shown.Outcome != CaseOutcome::kCancelled) {
      ++checked_;
      if (shown.Passed) ++passed_;
    }
    rows.emplace_back(checkRows_[i], std::move(shown));
  }
  model_->SetResults(std::move(rows));
  ProgressBar->setValue(static_cast<int>(checked_));
  if (done) FinishCheck(error);
}

void TCheckSetWin::FinishCheck(const std::string& error) {
  resultTimer_->stop();
  if (worker_.joinable()) worker_.join();
  job_.reset();
  const std::size_t total = checkRows_.size();
  checkRows_.clear();
  SetRunning(false);
  QString summary = QStringLiteral("Пройдено: %1 из %2").arg(passed_).arg(total);
  if (checked_ < total) summary += QStringLiteral(" (проверка остановлена)");
  SummaryLabel->setText(summary);
  if (!error.empty()) dialogs_.MessageBox(MessageKind::Error, error);
  if (OnCheckFinished) OnCheckFinished();
}

void TCheckSetWin::StopBtnClick() {
  if (!running_) return;
  // The thread ends after the step it is making, and everything it found is shown.
  worker_.request_stop();
  worker_.join();
  TakeResults();
}

void TCheckSetWin::closeEvent(QCloseEvent* event) {
  // Closed, the window is only hidden; a check under way stops.
  StopBtnClick();
  QWidget::closeEvent(event);
}

}  // namespace divere
