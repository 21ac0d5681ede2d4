/*
 * A window that edits a table of word cases and runs three kinds of work on them on a
 * std::jthread: a check of the current program against each case's expected word, a filling of
 * expected words from a reference program, and a comparison of the program with a reference over
 * every word of an alphabet up to a length. Work runs in the background and shares only a Job with
 * the window. The worker appends results to the Job under its mutex and sets done last. A 15 ms
 * QTimer calls TakeResults, which moves out what has arrived and applies it to the
 * CheckCasesModel. When done is seen, FinishWork joins the thread and passes control to
 * FinishCheck, FinishFill or FinishComparison. The flag modified_ tracks unsaved cases, so that
 * loading or replacing the table first offers to save.
 */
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
#include <atomic>
#include <cctype>
#include <limits>
#include <mutex>
#include <optional>

#include "files/program_text.h"
#include "files/task_file.h"
#include "files/test_cases.h"
#include "main/dialog_button.h"
#include "main/check_set_compare.h"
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
// A comparison puts at most this many differing words into the table.
constexpr std::size_t kMaxShownDifferences = 100;

// The filter for the cases file dialogs, written as caption and pattern pairs separated by '|';
// both Load and Save pass it to the dialogs converted to UTF-8.
const QString kCaptionFilter = QStringLiteral("Примеры (*.cases)|*.cases|Все файлы (*.*)|*.*");

// QString::toStdString encodes as UTF-8, the encoding the dialog requests and message boxes here
// take.
std::string Utf8(const QString& s) { return s.toStdString(); }

// A path as the messages show it (UTF-8).
std::string Shown(const std::filesystem::path& path) { return Utf8(PathToQString(path)); }

// The cells of the table: only what fits of a word is laid out, and the
// editor of the word cells takes only what CP1251 can hold, handing every
// change to the table at once.
class CaseDelegate : public QStyledItemDelegate {
 public:
  // The view is kept so that eventFilter can reach the model the editor writes to; the delegate is
  // parented to the view and goes with it.
  explicit CaseDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

  // Works on a copy of the style option filled from the index, then swaps its text for what
  // FittingText leaves at the width of the text rectangle, so the style never lays out more of a
  // long word than the cell can show.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    opt.text = FittingText(opt.text, opt.fontMetrics, text.width());
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("CaseEdit"));
    editor->setFrame(false);
    // QLineEdit allows 32767 characters by default; lifting the limit keeps a longer word from
    // being cut when its cell is edited.
    editor->setMaxLength(std::numeric_limits<int>::max());
    // The validator refuses characters that CP1251 cannot hold; for each refused character the
    // callback shows a tooltip just below the editor and beeps, and the text stays unchanged.
    editor->setValidator(new Cp1251Validator(editor, [editor](const QString& ch) {
      QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), RefusedCharacterMessage(ch), editor);
      QApplication::beep();
    }));
    // createEditor is const, but emitting commitData needs a non-const delegate. textEdited fires
    // only on the user's own typing, so each keystroke reaches setData at once, and Esc in
    // eventFilter has to write the old value back itself.
    auto* self = const_cast<CaseDelegate*>(this);
    QObject::connect(editor, &QLineEdit::textEdited, self, [self, editor] { emit self->commitData(editor); });
    // What the cell held when the editor opened, for Esc to put back.
    editor->setProperty("original", index.data(Qt::EditRole));
    // Row and column go with the editor because eventFilter works from the editor object alone and
    // has no model index.
    editor->setProperty("row", index.row());
    editor->setProperty("column", index.column());
    return editor;
  }

 protected:
  // QStyledItemDelegate filters its editors' events, so Esc and Enter typed in an open editor
  // arrive here. The model is reached through the view and cast; if the view holds some other
  // model, the keys just pass on to the base handling.
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QLineEdit*>(object);
    auto* model = qobject_cast<CheckCasesModel*>(const_cast<QAbstractItemModel*>(view_->model()));
    if (editor && model && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      const int row = editor->property("row").toInt();
      if (key == Qt::Key_Escape) {
        // Every keystroke already reached the cell: put back what it held.
        const QVariant original = editor->property("original");
        // Writing back only when the text changed avoids a setData call that would drop the row's
        // result and emit CaseEdited for an edit that made no difference.
        if (editor->text() != original.toString())
          model->setData(model->index(row, editor->property("column").toInt()), original, Qt::EditRole);
      } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter makes the row a case even with both words empty.
        model->AcceptCase(row);
      }
    }
    // The base filter still runs for every key, so Esc and Enter also close the editor as usual;
    // Enter commits the text as well.
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  QAbstractItemView* view_;
};

}  // namespace

// What the work's thread shares with the window: what it has found and the
// window has not yet taken, and whether it is done.
struct TCheckSetWin::Job {
  // Guards results, words, comparison, done and error. progress is atomic and is read without the
  // lock.
  std::mutex mutex;
  // Pairs of a case's index in the list handed to the run, not a table row, and its result.
  // TakeResults swaps the vector out, so it only ever holds what arrived since the last timer
  // tick.
  std::vector<std::pair<std::size_t, ShownResult>> results;                // a check
  // nullopt marks a case on which the reference did not end; cancelled cases never get an entry.
  std::vector<std::pair<std::size_t, std::optional<std::string>>> words;   // a filling
  // Only a display counter, so relaxed ordering is enough; TakeResults reads it on each tick
  // during a comparison.
  std::atomic<std::uint64_t> progress{0};                                  // a comparison: words checked
  std::optional<ComparisonResult> comparison;
  // Set by JobDone after every other field is written, so a reader that sees done under the lock
  // has everything the work found.
  bool done = false;
  std::string error;  // UTF-8: why the work failed
};

namespace {

// Runs `body`, turning what it throws into the text of an error box.
template <class Body>
std::string Guarded(Body&& body) {
  // An empty string means the body returned normally; anything else becomes the text of the error
  // box.
  try {
    body();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    // Exceptions not derived from std::exception carry no text, so a fixed message stands in for
    // them.
    return "проверка прервана неизвестной ошибкой";
  }
  return {};
}

}  // namespace

// Each body ends by calling this, even when the body threw, because Guarded catches the exception
// first. done is therefore always set in the end, and StopBtnClick relies on that after join.
void TCheckSetWin::JobDone(Job& job, std::string error) {
  const std::lock_guard lock(job.mutex);
  job.error = std::move(error);
  job.done = true;
}

// The bodies of the work's thread: they read nothing but their own copies,
// and write nothing but `job`.
void TCheckSetWin::RunCheck(const std::shared_ptr<Job>& job, TableRows rows, const std::vector<WordCase>& cases,
                            CaseOptions options, const std::stop_token& stop) {
  // The program table is built inside the worker from rows moved in, so the window's program can
  // be edited during the run without affecting it.
  JobDone(*job, Guarded([&] {
    const ProgramTable program(std::move(rows));
    // Limits sets PollSteps to 1, so the run checks this stop token before every step, and Stop
    // ends a case within one step.
    options.Stop = [&stop] { return stop.stop_requested(); };
    RunCases(program, cases, options, [&job](std::size_t i, const CaseResult& r) {
      // The conversion to ShownResult runs before the lock is taken, so the window's timer only
      // ever waits for the append.
      ShownResult shown = ShownResult::Of(r);
      const std::lock_guard lock(job->mutex);
      job->results.emplace_back(i, std::move(shown));
    });
  }));
}

// Same as RunCheck, but it keeps only the word each case ended on, for use as the case's expected
// word.
void TCheckSetWin::RunFill(const std::shared_ptr<Job>& job, TableRows reference, const std::vector<WordCase>& cases,
                           CaseOptions options, const std::stop_token& stop) {
  JobDone(*job, Guarded([&] {
    const ProgramTable program(std::move(reference));
    options.Stop = [&stop] { return stop.stop_requested(); };
    RunCases(program, cases, options, [&job](std::size_t i, const CaseResult& r) {
      // Cancelled cases get no entry, so they never count toward fillsTaken_. That is how
      // FinishFill tells a stopped filling from a finished one.
      if (r.Outcome == CaseOutcome::kCancelled) return;
      std::optional<std::string> word;
      // Any other outcome, such as a loop, the step limit or a failure, leaves nullopt; FinishFill
      // counts those as unended.
      if (r.Outcome == CaseOutcome::kEnded) word = r.Word;
      const std::lock_guard lock(job->mutex);
      job->words.emplace_back(i, std::move(word));
    });
  }));
}

// program and reference are the worker lambda's own copies, so the const references stay valid for
// the whole call.
void TCheckSetWin::RunComparison(const std::shared_ptr<Job>& job, const TableRows& program,
                                 const TableRows& reference, const std::string& alphabet, std::size_t maxLength,
                                 ComparisonOptions options, const std::stop_token& stop) {
  std::optional<ComparisonResult> result;
  std::string error = Guarded([&] {
    options.Stop = [&stop] { return stop.stop_requested(); };
    options.Progress = [&job](std::uint64_t checked) { job->progress.store(checked, std::memory_order_relaxed); };
    result = CompareWithReference(program, reference, alphabet, maxLength, options);
  });
  {
    const std::lock_guard lock(job->mutex);
    // The result goes in before JobDone sets done. It stays nullopt if CompareWithReference threw.
    job->comparison = std::move(result);
  }
  JobDone(*job, std::move(error));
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
  // The upper bound fits in an int, which QSpinBox needs; StepLimit widens it to 64 bits.
  StepLimitEdit->setRange(1, 1'000'000'000);
  StepLimitEdit->setValue(kDefaultStepLimit);
  StepLimitEdit->setGroupSeparatorShown(true);
  StepLimitEdit->setToolTip(QStringLiteral("Пример, не закончившийся за столько шагов, не пройден"));
  StepLimitLabel->setBuddy(StepLimitEdit);
  CompareBtn = Button(this, "CompareBtn", QStringLiteral("Сравнить с эталоном…"),
                      QStringLiteral("Найти слова, на которых программа и эталонная программа дают разный результат"));
  FillBtn = Button(this, "FillBtn", QStringLiteral("Заполнить по эталону"),
                   QStringLiteral("Записать в ожидаемые слова результаты эталонной программы"));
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
  // The teacher's commands, on a line of their own.
  auto* teacher = new QHBoxLayout;
  column->addLayout(teacher);
  teacher->addWidget(CompareBtn);
  teacher->addWidget(FillBtn);
  teacher->addStretch(1);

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
  // The same triggers that SetRunning(false) restores; SetRunning(true) turns them all off.
  CasesGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
  CasesGrid->setWordWrap(false);
  column->addWidget(CasesGrid, 1);

  auto* foot = new QHBoxLayout;
  column->addLayout(foot);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  // A total of 0 gives an empty bar with no text, which is what shows until the model has cases.
  ShowProgress(0, 0);
  SummaryLabel = new QLabel(this);
  SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
  SummaryLabel->setMinimumWidth(220);
  // The summary is read whole; the bar gives way to it.
  SummaryLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  foot->addWidget(ProgressBar, 1);
  foot->addWidget(SummaryLabel);

  resultTimer_->setInterval(kResultIntervalMs);
  // The timer runs only between StartWork and FinishWork; TakeResults also returns at once when no
  // job exists.
  connect(resultTimer_, &QTimer::timeout, this, [this] { TakeResults(); });

  connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(CompareBtn, &QPushButton::clicked, this, [this] { CompareBtnClick(); });
  connect(FillBtn, &QPushButton::clicked, this, [this] { FillBtnClick(); });
  connect(CheckBtn, &QPushButton::clicked, this, [this] { CheckBtnClick(); });
  connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
  // Only user edits in the table mark the cases unsaved; SetCases, loading and saving clear the
  // flag again.
  connect(model_, &CheckCasesModel::CaseEdited, this, [this] { modified_ = true; });
  // Before a check, the bar shows how many cases there are; with none, nothing.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model_, signal, this, [this] {
      // checked_ is nonzero only while results are shown; then the bar keeps its checked-of-total
      // count instead of the case count.
      if (!running_ && checked_ == 0) ShowIdleProgress();
    });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    if (!running_ && checked_ == 0) ShowIdleProgress();
  });
  connect(CasesGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { CasesGridDoubleClick(i.row()); });
  // Lets Delete on the table remove cases (see eventFilter).
  CasesGrid->installEventFilter(this);
}

// Delete is consumed, by returning true, only when the table itself has focus and no work runs;
// every other key goes on to the table.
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

// Selection ranges may cover the same row more than once, for example when several columns of a
// row are selected. Sorting and removing duplicates give the ascending, one-each order that
// RemoveRows requires. RowIsCase keeps the empty last row out.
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

// Any running work is stopped and finished first, so no late result can land on the replaced rows.
// The new cases count as saved.
void TCheckSetWin::SetCases(const std::vector<WordCase>& cases) {
  StopBtnClick();
  model_->SetCases(cases);
  modified_ = false;
  ClearResults();
}

// With the counters at zero, the bar shows the idle count; for example, 5 cases show as 0 of 5.
void TCheckSetWin::ClearResults() {
  model_->ClearResults();
  passed_ = checked_ = 0;
  ShowIdleProgress();
  SummaryLabel->clear();
}

void TCheckSetWin::ShowIdleProgress() {
  ShowProgress(checked_, static_cast<std::uint64_t>(model_->CaseCount()));
}

// QProgressBar ranges are ints, so the range and value are clamped to INT_MAX while the text keeps
// the full 64-bit counts. For example, 5,000,000,000 words give a range of 0 to 2147483647, but
// the text still reads the true total.
void TCheckSetWin::ShowProgress(std::uint64_t done, std::uint64_t total) {
  if (total == 0) {
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    ProgressBar->setFormat(QString());
    return;
  }
  const int max = static_cast<int>(std::min<std::uint64_t>(total, std::numeric_limits<int>::max()));
  ProgressBar->setRange(0, max);
  ProgressBar->setValue(static_cast<int>(std::min<std::uint64_t>(done, static_cast<std::uint64_t>(max))));
  ProgressBar->setFormat(NumberText(done) + QStringLiteral(" из ") + NumberText(total));
}

// Only rows holding cases are handed on, as their input word, and only if the owner has set
// OnUseInput.
void TCheckSetWin::CasesGridDoubleClick(int row) {
  if (row < 0 || row >= model_->rowCount() || !model_->RowIsCase(row)) return;
  if (OnUseInput) OnUseInput(model_->Input(row));
}

std::uint64_t TCheckSetWin::StepLimit() const { return static_cast<std::uint64_t>(StepLimitEdit->value()); }

// ---------------------------------------------------------------- files

std::filesystem::path TCheckSetWin::ProposedFile() const {
  // The cases file that goes with the current task file comes first. Without one, the last cases
  // file loaded or saved is used, which may be empty.
  const std::filesystem::path task = OnGetTaskFile ? OnGetTaskFile() : std::filesystem::path();
  if (!task.empty()) return CasesFileOf(task);
  return casesFile_;
}

// On a read error, the table is left as it was. On success, SetCases stops any work and clears
// results, and the file becomes the one proposed next time.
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
    // Cases() takes only the rows that are cases, so the empty last row and unaccepted empty rows
    // are not written.
    WriteTestCases(path, Cases());
  } catch (const std::exception& e) {
    dialogs_.MessageBox(MessageKind::Error, "Не удалось сохранить файл '" + Shown(path.filename()) + "'",
                        MessageButtons::Ok, DialogButton::Ok, e.what());
    return false;
  }
  casesFile_ = path;
  // modified_ is cleared only on success; MayReplaceCases reads it to learn whether the save it
  // asked for happened.
  modified_ = false;
  return true;
}

void TCheckSetWin::LoadBtnClick() {
  // MayReplaceCases may itself open the Save dialog; a refusal or a failed save leaves the current
  // cases in place.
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
  // Without a single case there is nothing to write, so the dialog never opens.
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

// With unsaved cases, the user is asked whether to save. Yes goes through SaveBtnClick and counts
// only if the save cleared modified_; for example, a cancelled Save dialog returns false. No
// replaces without saving; Cancel or closing the box keeps everything.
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
  // Turning editing off while work runs keeps rows from changing under the indices saved in
  // checkRows_. Save stays enabled, since writing the cases does not disturb the work.
  running_ = on;
  CheckBtn->setEnabled(!on);
  StopBtn->setEnabled(on);
  LoadBtn->setEnabled(!on);
  CompareBtn->setEnabled(!on);
  FillBtn->setEnabled(!on);
  StepLimitEdit->setEnabled(!on);
  CasesGrid->setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                                : QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::SelectedClicked);
}

CaseOptions TCheckSetWin::Limits() const {
  CaseOptions options;
  options.MaxSteps = StepLimit();
  options.DetectLoops = true;
  // Stop is a flag to read: it is asked before every step.
  options.PollSteps = 1;
  return options;
}

// Each run gets a fresh Job. The thread's lambda holds its own shared_ptr to it, so the Job
// outlives job_.reset() in FinishWork. The timer starts last, once job_ and worker_ are set.
void TCheckSetWin::StartWork(Work work, int total,
                             std::function<void(const std::shared_ptr<Job>&, std::stop_token)> body) {
  work_ = work;
  workTotal_ = static_cast<std::uint64_t>(total);
  SetRunning(true);
  ShowProgress(0, workTotal_);
  job_ = std::make_shared<Job>();
  worker_ = std::jthread([job = job_, body = std::move(body)](std::stop_token stop) { body(job, std::move(stop)); });
  resultTimer_->start();
}

std::optional<std::vector<WordCase>> TCheckSetWin::CasesToRun() {
  // An open editor has handed over its text already; it closes, since the
  // table takes no edits while the work runs.
  CasesGrid->setCurrentIndex({});
  std::vector<WordCase> cases = Cases();
  if (cases.empty()) {
    dialogs_.MessageBox(MessageKind::Information, "В таблице нет ни одного примера.");
    return std::nullopt;
  }
  return cases;
}

void TCheckSetWin::CheckBtnClick() {
  if (running_) return;
  std::optional<std::vector<WordCase>> cases = CasesToRun();
  if (!cases) return;
  // The program as it is now: edits made during the check wait for the next one.
  TableRows program = OnGetProgram ? OnGetProgram() : TableRows{};
  // Results are cleared after the cases are read but before checkRows_ is saved, so the bar starts
  // at 0 of the new total.
  ClearResults();
  // Maps each case index back to its table row. For example, if rows 0 and 2 hold cases and row 1
  // is empty, checkRows_ is {0, 2}, and the result of case 1 goes to row 2.
  checkRows_ = model_->CaseRows();
  const int total = static_cast<int>(cases->size());
  StartWork(Work::kCheck, total,
            [program = std::move(program), cases = std::move(*cases), options = Limits()](
                const std::shared_ptr<Job>& job, const std::stop_token& stop) mutable {
              RunCheck(job, std::move(program), cases, std::move(options), stop);
            });
}

// ---------------------------------------------------------------- the reference

std::optional<TableRows> TCheckSetWin::LoadReference(const std::filesystem::path& path) {
  try {
    // A task file by its extension or, under another name, by its blocks; else a program text.
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".nma" || HasTaskFileStructure(path)) return LoadTask(path).Rows;
    return ReadProgramText(path);
  } catch (const std::exception& e) {
    dialogs_.MessageBox(MessageKind::Error, "Не удалось загрузить эталон '" + Shown(path) + "'", MessageButtons::Ok,
                        DialogButton::Ok, e.what());
    return std::nullopt;
  }
}

// The reference file is remembered only when it loads. It is offered first next time; until then,
// the folder of the proposed cases file is offered.
std::optional<TableRows> TCheckSetWin::ChooseReference(const std::string& title) {
  FileDialogRequest request;
  request.Title = title;
  request.Filter = "Нормальные алгорифмы Дивере (*.nma)|*.nma|Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*";
  request.DefaultExt = "nma";
  request.FileName = referenceFile_;
  request.InitialDir = referenceFile_.empty() ? ProposedFile().parent_path() : referenceFile_.parent_path();
  request.PathMustExist = request.FileMustExist = request.HideReadOnly = true;
  const std::optional<std::filesystem::path> chosen = dialogs_.OpenFile(request);
  if (!chosen) return std::nullopt;
  std::optional<TableRows> rows = LoadReference(*chosen);
  if (rows) referenceFile_ = *chosen;
  return rows;
}

// Needs both cases and a reference, in that order; filled_ gets one slot per case, which the
// worker's words fill by index.
void TCheckSetWin::FillBtnClick() {
  if (running_) return;
  std::optional<std::vector<WordCase>> cases = CasesToRun();
  if (!cases) return;
  std::optional<TableRows> reference = ChooseReference("Заполнить по эталону");
  if (!reference) return;
  checkRows_ = model_->CaseRows();
  filled_.assign(cases->size(), std::nullopt);
  fillsTaken_ = 0;
  const int total = static_cast<int>(cases->size());
  StartWork(Work::kFill, total,
            [reference = std::move(*reference), cases = std::move(*cases), options = Limits()](
                const std::shared_ptr<Job>& job, const std::stop_token& stop) mutable {
              RunFill(job, std::move(reference), cases, std::move(options), stop);
            });
  SummaryLabel->setText(QStringLiteral("Заполнение по эталону…"));
}

void TCheckSetWin::CompareBtnClick() {
  if (running_) return;
  std::optional<TableRows> reference = ChooseReference("Сравнить с эталоном");
  if (!reference) return;
  // Opens with the alphabet and length last accepted; they are stored back only after OK, so a
  // cancelled dialog changes nothing.
  TCompareDlg dialog(this, alphabet_, maxLength_);
  // The dialog offers OK only for a list of words the comparison can take.
  if (dialog.exec() != QDialog::Accepted || !dialog.WordCount()) return;
  const std::uint64_t count = *dialog.WordCount();
  alphabet_ = dialog.Alphabet();
  maxLength_ = dialog.MaxLength();
  TableRows program = OnGetProgram ? OnGetProgram() : TableRows{};
  ComparisonOptions options;
  options.Case = Limits();
  // hardware_concurrency may return 0 when it cannot tell, so at least one job is used.
  options.Jobs = std::max(1u, std::thread::hardware_concurrency());
  // Limits how many differing words the comparison reports, and so how many rows FinishComparison
  // can put into the table.
  options.MaxDifferences = kMaxShownDifferences;
  StartWork(Work::kCompare, static_cast<int>(count),
            [program = std::move(program), reference = std::move(*reference), alphabet = alphabet_,
             maxLength = maxLength_, options](const std::shared_ptr<Job>& job, const std::stop_token& stop) {
              RunComparison(job, program, reference, alphabet, maxLength, options, stop);
            });
  SummaryLabel->setText(QStringLiteral("Сравнение с эталоном…"));
}

// ---------------------------------------------------------------- results

void TCheckSetWin::TakeResults() {
  // The vectors are swapped out and done is read under a single lock; everything else runs
  // unlocked. Every result pushed before done is therefore handled in the same call that sees
  // done.
  if (!job_) return;
  std::vector<std::pair<std::size_t, ShownResult>> found;
  std::vector<std::pair<std::size_t, std::optional<std::string>>> words;
  bool done = false;
  std::string error;
  {
    const std::lock_guard lock(job_->mutex);
    found.swap(job_->results);
    words.swap(job_->words);
    done = job_->done;
    error = job_->error;
  }
  switch (work_) {
    case Work::kCheck: {
      std::vector<std::pair<int, ShownResult>> rows;
      rows.reserve(found.size());
      for (auto& [i, shown] : found) {
        // A cancelled result is still passed to the model but is not counted, so checked_ below
        // the total later shows that the check was stopped.
        if (shown.Outcome != CaseOutcome::kCancelled) {
          ++checked_;
          if (shown.Passed) ++passed_;
        }
        rows.emplace_back(checkRows_[i], std::move(shown));
      }
      model_->SetResults(std::move(rows));
      ShowProgress(checked_, workTotal_);
      break;
    }
    case Work::kFill:
      // Words land by case index; rows are written only in FinishFill, so a stopped filling
      // changes nothing.
      for (auto& [i, word] : words) filled_[i] = std::move(word);
      fillsTaken_ += words.size();
      ShowProgress(fillsTaken_, workTotal_);
      break;
    case Work::kCompare:
      // A comparison posts no rows while running, only its counter of words checked.
      ShowProgress(job_->progress.load(std::memory_order_relaxed), workTotal_);
      break;
  }
  if (done) FinishWork(error);
}

void TCheckSetWin::FinishWork(const std::string& error) {
  // The timer stops first so that TakeResults cannot run again while this method handles the
  // results. The thread has already set done, its last step, so the join returns promptly.
  resultTimer_->stop();
  if (worker_.joinable()) worker_.join();
  SetRunning(false);
  if (!error.empty()) {
    // Nothing of failed work is applied; a check keeps what it showed.
    dialogs_.MessageBox(MessageKind::Error, error);
    // A failed filling or comparison is dropped whole. A failed check falls through to FinishCheck
    // and keeps the results it already showed.
    if (work_ != Work::kCheck) {
      job_.reset();
      checkRows_.clear();
      filled_.clear();
      SummaryLabel->clear();
      ShowIdleProgress();
      if (OnCheckFinished) OnCheckFinished();
      return;
    }
  }
  switch (work_) {
    case Work::kCheck: FinishCheck(); break;
    case Work::kFill: FinishFill(); break;
    case Work::kCompare: FinishComparison(); break;
  }
  job_.reset();
  checkRows_.clear();
  if (OnCheckFinished) OnCheckFinished();
}

// The summary reports passed cases out of all cases sent. For example, 3 passed of 10 with only 7
// checked adds the note that the check was stopped.
void TCheckSetWin::FinishCheck() {
  const std::size_t total = checkRows_.size();
  QString summary = QStringLiteral("Пройдено: %1 из %2").arg(passed_).arg(total);
  if (checked_ < total) summary += QStringLiteral(" (проверка остановлена)");
  SummaryLabel->setText(summary);
}

// filled_ is moved out, so its storage goes once the method returns.
void TCheckSetWin::FinishFill() {
  const std::vector<std::optional<std::string>> filled = std::move(filled_);
  filled_.clear();
  // Cancelled cases sent no entry, so fewer entries than cases means the filling was stopped.
  if (fillsTaken_ < checkRows_.size()) {
    // A filling half done would mix two sources of expected words: none are changed.
    SummaryLabel->setText(QStringLiteral("Заполнение остановлено: ожидаемые слова не изменены"));
    ShowIdleProgress();
    return;
  }
  std::vector<std::pair<int, std::string>> words;
  std::size_t unended = 0;
  std::string firstUnended;
  for (std::size_t i = 0; i < filled.size(); ++i) {
    if (filled[i]) {
      words.emplace_back(checkRows_[i], *filled[i]);
    } else if (unended++ == 0) {
      firstUnended = model_->Input(checkRows_[i]);
    }
  }
  if (!words.empty()) {
    // The results belonged to the expected words as they were.
    model_->ClearResults();
    passed_ = checked_ = 0;
    model_->SetExpectedWords(std::move(words));
    modified_ = true;
  }
  ShowIdleProgress();
  SummaryLabel->setText(QStringLiteral("Заполнено по эталону: %1 из %2").arg(filled.size() - unended).arg(filled.size()));
  if (unended > 0)
    dialogs_.MessageBox(MessageKind::Information,
                        Utf8(QStringLiteral("Эталон не закончил работу на %1 из %2 входных слов (зацикливание или "
                                            "предел шагов), например на слове «%3»: их ожидаемые слова не изменены.")
                                 .arg(unended)
                                 .arg(filled.size())
                                 .arg(firstUnended.empty() ? EmptyWordText() : ToQString(firstUnended.substr(0, 200)))));
}

void TCheckSetWin::FinishComparison() {
  // Without a result, there is nothing to report.
  if (!job_->comparison) return;
  const ComparisonResult& r = *job_->comparison;
  const QString words = NumberText(r.WordCount);
  const QString where = QStringLiteral("в алфавите «%1» длины до %2").arg(ToQString(alphabet_)).arg(maxLength_);
  // A stopped comparison changes no rows; the label and bar show how far it got.
  if (r.Stopped) {
    SummaryLabel->setText(QStringLiteral("Сравнение остановлено: %1 из %2 слов").arg(NumberText(r.WordsChecked), words));
    ShowProgress(r.WordsChecked, r.WordCount);
    return;
  }
  if (r.Differences.empty()) {
    SummaryLabel->setText(QStringLiteral("Различий нет на %1 словах").arg(words));
    ShowProgress(r.WordCount, r.WordCount);
    dialogs_.MessageBox(MessageKind::Information,
                        Utf8(QStringLiteral("Различий нет: на всех %1 словах %2 результаты программы и эталона "
                                            "совпадают.")
                                 .arg(words, where)));
    return;
  }
  // A word on which the reference gives no result makes no case: it has no expected word.
  std::vector<WordCase> cases;
  std::vector<ShownResult> shown;
  std::size_t unended = 0;
  std::string firstUnended;
  for (const ReferenceDifference& d : r.Differences) {
    // The reference must have ended and its word must be whole, with its recorded length equal to
    // the stored word's size. Otherwise there is no full expected word, and the input counts as
    // unended.
    if (d.Reference.Ended() && d.Reference.WordLength == d.Reference.Word.size()) {
      cases.push_back({d.Input, d.Reference.Word});
      shown.push_back(ShownResult::Of(d.Program));
    } else if (unended++ == 0) {
      firstUnended = d.Input;
    }
  }
  // When the table's limit ended the comparison, the words after the last
  // difference were not compared.
  const QString found =
      r.Differences.size() >= kMaxShownDifferences
          ? QStringLiteral("Первые %1 различий на %2 из %3 слов").arg(r.Differences.size()).arg(NumberText(r.WordsChecked), words)
          : QStringLiteral("Различий: %1 на %2 словах").arg(r.Differences.size()).arg(words);
  // After SetCases, case i sits in row i, so each program result goes straight to row i. Results
  // of the program run never count as passes, which is why passed_ is 0. A nonzero checked_ keeps
  // later row changes from replacing the bar with the idle count.
  if (!cases.empty() && MayReplaceCases()) {
    model_->SetCases(cases);
    std::vector<std::pair<int, ShownResult>> rows;
    for (std::size_t i = 0; i < shown.size(); ++i) rows.emplace_back(static_cast<int>(i), std::move(shown[i]));
    model_->SetResults(std::move(rows));
    // The differing words are new cases, in no file yet.
    modified_ = true;
    passed_ = 0;
    checked_ = cases.size();
    SummaryLabel->setText(found);
  } else {
    SummaryLabel->setText(found + QStringLiteral("; таблица не изменена"));
  }
  ShowProgress(r.WordsChecked, r.WordCount);
  if (unended > 0)
    dialogs_.MessageBox(
        MessageKind::Information,
        Utf8(QStringLiteral("На %1 из найденных слов эталон не закончил работу (зацикливание, предел шагов или "
                            "слишком длинное слово), например на слове «%2»: в таблицу они не внесены.")
                 .arg(unended)
                 .arg(firstUnended.empty() ? EmptyWordText() : ToQString(firstUnended.substr(0, 200)))));
}

// join blocks the window until the worker notices the stop, at most one step later. The
// TakeResults that follows then sees done and finishes the work, applying everything found so far.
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
