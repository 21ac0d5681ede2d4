/*
 * Builds the task book window and keeps its list, condition pane and cases table in step with the
 * TaskBook it owns. Refresh and SetOwnFolder both note the current task's file, change the book (a
 * reload or another teacher's folder), then call ShowBook. ShowBook rebuilds the rows through
 * FillList, which adds them with AddTasks and then the solved marks and the read problems, and it
 * makes the noted task current again, or else the first task. A row holds only its folder and its
 * index, so TaskOf maps it back to a BookTask of the book as last read, and the rows must be
 * rebuilt after every change of the folders. TaskListCurrentChanged fills the right pane and
 * enables Open, and OpenBtnClick hands a copy of the chosen task to OnOpenTask.
 */
#include "main/task_book_win.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main/dialog_button.h"
#include "platform/dialogs.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"

namespace divere {

namespace fs = std::filesystem;

namespace {

// Which task a row of the list stands for.
constexpr int kSourceRole = Qt::UserRole;
// The task's position in its folder's Tasks. Headings and the empty-folder placeholder carry no
// value in this role, and TaskOf uses that absence to tell them from tasks.
constexpr int kIndexRole = Qt::UserRole + 1;
// The problems shown in the window; the rest are in its hint.
constexpr int kShownProblems = 4;

// The colour of the tick in the Solved column; ShowMarks sets it on every task row, and a row
// without a tick shows nothing in it.
const QColor kSolvedColour(0, 128, 0);

// Text of the system (CP1251) with its line breaks as Qt keeps them.
QString Shown(const std::string& text) {
  // The result is never longer than the input, so one reservation is enough.
  std::string lines;
  lines.reserve(text.size());
  // Drops each CR that is directly followed by LF, so "a\r\nb" becomes "a\nb"; a lone CR, or a CR
  // that ends the text, is kept.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') lines += text[i];
  return ToQString(lines);
}

// Builds one read-only cell of the cases table; the item is handed to the table through setItem,
// which then owns it.
QTableWidgetItem* WordItem(const std::string& word) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (word.empty()) {
    // An empty word is a word too: it shows as such.
    item->setText(QStringLiteral("(пусто)"));
    item->setForeground(QColor(128, 128, 128));
    QFont f = item->font();
    f.setItalic(true);
    item->setFont(f);
  } else {
    item->setText(ToQString(word));
    item->setToolTip(item->text());  // a long word is cut in its cell
  }
  return item;
}

}  // namespace

// Lays out the intro, the splitter with the list and the right pane, the problems line, the folder
// bar and the buttons, connects them, and ends with Refresh so that the window opens with the book
// read and a task current.
TTaskBookWin::TTaskBookWin(SettingsStore& settings, const fs::path& shippedFolder, Dialogs& dialogs, QWidget* owner)
    : QWidget(owner, Qt::Window), dialogs_(dialogs), book_(settings, shippedFolder) {
  setObjectName(QStringLiteral("TaskBookWin"));
  setWindowTitle(QStringLiteral("Задачник"));
  resize(780, 500);

  auto* column = new QVBoxLayout(this);
  IntroLabel = new QLabel(QStringLiteral("Задачи расположены от простых к сложным. Откройте задачу, составьте "
                                         "систему подстановок и проверьте её на примерах задачи (Ctrl+F9): "
                                         "когда пройдены все примеры, задача отмечается решённой."),
                          this);
  IntroLabel->setObjectName(QStringLiteral("IntroLabel"));
  IntroLabel->setWordWrap(true);
  column->addWidget(IntroLabel);

  auto* split = new QSplitter(Qt::Horizontal, this);
  column->addWidget(split, 1);
  TaskList = new QTreeWidget(split);
  TaskList->setObjectName(QStringLiteral("TaskList"));
  TaskList->setHeaderLabels({QStringLiteral("№"), QStringLiteral("Задача"), QStringLiteral("Примеров"),
                             QStringLiteral("Решена")});
  TaskList->setRootIsDecorated(false);
  TaskList->setIndentation(0);  // the headings are bold; the numbers keep their column
  TaskList->setUniformRowHeights(true);
  TaskList->setAllColumnsShowFocus(true);
  // Only the title column stretches; the other three keep the fixed widths set below.
  TaskList->header()->setStretchLastSection(false);
  TaskList->header()->setSectionResizeMode(kTitleColumn, QHeaderView::Stretch);
  TaskList->setColumnWidth(kNumberColumn, 36);
  TaskList->setColumnWidth(kCasesColumn, 70);
  TaskList->setColumnWidth(kSolvedColumn, 60);

  auto* right = new QWidget(split);
  auto* rightColumn = new QVBoxLayout(right);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  auto* conditionCaption = new QLabel(QStringLiteral("Условие задачи:"), right);
  ConditionView = new QPlainTextEdit(right);
  ConditionView->setObjectName(QStringLiteral("ConditionView"));
  ConditionView->setReadOnly(true);
  conditionCaption->setBuddy(ConditionView);
  auto* casesCaption = new QLabel(QStringLiteral("Примеры (по ним проверяется решение):"), right);
  // Two columns, the input word and the expected word, and no rows until TaskListCurrentChanged
  // fills them for a task.
  CasesView = new QTableWidget(0, 2, right);
  CasesView->setObjectName(QStringLiteral("CasesView"));
  CasesView->setHorizontalHeaderLabels({QStringLiteral("Входное слово"), QStringLiteral("Ожидаемое слово")});
  CasesView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  CasesView->verticalHeader()->setDefaultSectionSize(22);
  CasesView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  CasesView->setWordWrap(false);
  QFont words(QStringLiteral("Courier New"));
  words.setPixelSize(14);
  CasesView->setFont(words);
  // The headers keep the window's font while the cells use the monospaced one set above.
  CasesView->horizontalHeader()->setFont(font());
  CasesView->verticalHeader()->setFont(font());
  casesCaption->setBuddy(CasesView);
  rightColumn->addWidget(conditionCaption);
  rightColumn->addWidget(ConditionView, 2);
  rightColumn->addWidget(casesCaption);
  rightColumn->addWidget(CasesView, 3);
  split->addWidget(TaskList);
  split->addWidget(right);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  // Starting widths in pixels; the stretch factors above share later resizes equally.
  split->setSizes({420, 340});

  ProblemsLabel = new QLabel(this);
  ProblemsLabel->setObjectName(QStringLiteral("ProblemsLabel"));
  ProblemsLabel->setWordWrap(true);
  // Plain text, so that file names and messages show literally whatever characters they contain.
  ProblemsLabel->setTextFormat(Qt::PlainText);
  {
    QPalette pal = ProblemsLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(160, 0, 0));
    ProblemsLabel->setPalette(pal);
  }
  // Stays hidden until ShowProblems has something to list.
  ProblemsLabel->hide();
  column->addWidget(ProblemsLabel);

  auto* folderBar = new QHBoxLayout;
  column->addLayout(folderBar);
  FolderLabel = new QLabel(this);
  FolderLabel->setObjectName(QStringLiteral("FolderLabel"));
  FolderLabel->setTextFormat(Qt::PlainText);
  FolderBtn = Button(this, "FolderBtn", QStringLiteral("Папка учителя…"),
                     QStringLiteral("Добавить задачи из папки учителя (файлы .nma и .cases)"));
  NoFolderBtn = Button(this, "NoFolderBtn", QStringLiteral("Без папки учителя"),
                       QStringLiteral("Показывать только задачи программы"));
  folderBar->addWidget(FolderLabel, 1);
  folderBar->addWidget(FolderBtn);
  folderBar->addWidget(NoFolderBtn);

  auto* buttons = new QHBoxLayout;
  column->addLayout(buttons);
  OpenBtn = Button(this, "OpenBtn", QStringLiteral("Открыть задачу"),
                   QStringLiteral("Начать выбранную задачу: её условие, пустая таблица и её примеры (Enter)"));
  // Enter anywhere in the window that is not used up by a control presses Open.
  OpenBtn->setDefault(true);
  CloseBtn = Button(this, "CloseBtn", QStringLiteral("Закрыть"), QStringLiteral("Закрыть задачник (Esc)"));
  buttons->addStretch(1);
  buttons->addWidget(OpenBtn);
  buttons->addWidget(CloseBtn);

  connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });
  connect(FolderBtn, &QPushButton::clicked, this, [this] { FolderBtnClick(); });
  connect(NoFolderBtn, &QPushButton::clicked, this, [this] { NoFolderBtnClick(); });
  // Enter or a double click on a task opens it.
  connect(TaskList, &QTreeWidget::itemActivated, this, [this] { OpenBtnClick(); });
  // Each change of the current row, by the user or by ShowBook and SelectTask, refills the right
  // pane and sets whether Open is enabled.
  connect(TaskList, &QTreeWidget::currentItemChanged, this, [this] { TaskListCurrentChanged(); });
  // Esc closes the window through a shortcut of its own, so it works whichever child has the
  // focus.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { close(); });

  Refresh();
}

// ---------------------------------------------------------------- the list

void TTaskBookWin::Refresh() {
  // The path is copied out before Reload, since `current` points into the book's folders, which
  // Reload reads again.
  const BookTask* current = SelectedTask();
  const fs::path file = current ? current->File : fs::path();
  book_.Reload();
  ShowBook(file);
}

void TTaskBookWin::ShowBook(const fs::path& keep) {
  FillList();
  // Falls back to the first row that TaskOf maps to a task, skipping the headings, when nothing
  // was current before or that file is no longer listed.
  if (keep.empty() || !SelectTask(keep)) {
    // The first task, so the condition pane is never empty without a reason.
    for (QTreeWidgetItemIterator it(TaskList); *it; ++it)
      if (TaskOf(*it)) {
        TaskList->setCurrentItem(*it);
        break;
      }
  }
  // Called directly as well, because no currentItemChanged may come, for instance when no row
  // could be made current; the pane and the Open button then still match the rebuilt list.
  TaskListCurrentChanged();
}

void TTaskBookWin::FillList() {
  // Every old row goes, so rows always stand for the folders as they are now.
  TaskList->clear();
  const fs::path own = book_.OwnFolder();
  // Without a teacher's folder the program's tasks are top-level rows and no headings are made.
  if (own.empty()) {
    AddTasks(book_.Shipped(), nullptr);
    FolderLabel->setText(QStringLiteral("Папка учителя не выбрана."));
  } else {
    // Two headings: the program's tasks, then the teacher's.
    auto* shipped = new QTreeWidgetItem(TaskList, {QStringLiteral("Задачи программы")});
    auto* teacher = new QTreeWidgetItem(TaskList, {QStringLiteral("Задачи учителя")});
    for (QTreeWidgetItem* heading : {shipped, teacher}) {
      heading->setFlags(Qt::ItemIsEnabled);
      heading->setFirstColumnSpanned(true);
      QFont f = heading->font(kNumberColumn);
      f.setBold(true);
      heading->setFont(kNumberColumn, f);
    }
    AddTasks(book_.Shipped(), shipped);
    AddTasks(book_.Own(), teacher);
    if (book_.Own().Tasks.empty())
      new QTreeWidgetItem(teacher, {QString(), QStringLiteral("(в папке нет задач)")});
    TaskList->expandAll();
    FolderLabel->setText(QStringLiteral("Папка учителя: ") + PathToQString(own));
  }
  // Removing the teacher's folder only makes sense while one is set.
  NoFolderBtn->setEnabled(!own.empty());
  // Marks and problems come after the rows, since ShowMarks walks the items made just above.
  ShowMarks();
  ShowProblems();
}

void TTaskBookWin::AddTasks(const TaskFolder& folder, QTreeWidgetItem* heading) {
  for (std::size_t i = 0; i < folder.Tasks.size(); ++i) {
    const BookTask& task = folder.Tasks[i];
    auto* item = heading ? new QTreeWidgetItem(heading) : new QTreeWidgetItem(TaskList);
    // Numbers restart at 1 in each folder and are the stored index plus one.
    item->setText(kNumberColumn, QString::number(i + 1));
    item->setText(kTitleColumn, ToQString(task.Title));
    item->setText(kCasesColumn, QString::number(task.Cases.size()));
    item->setTextAlignment(kNumberColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(kCasesColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(kSolvedColumn, Qt::AlignCenter);
    item->setToolTip(kTitleColumn, PathToQString(task.File));
    // The number column carries the folder and the index that TaskOf reads back; the task itself
    // is not kept in the item.
    item->setData(kNumberColumn, kSourceRole, static_cast<int>(task.Source));
    item->setData(kNumberColumn, kIndexRole, static_cast<int>(i));
  }
}

void TTaskBookWin::ShowMarks() {
  for (QTreeWidgetItemIterator it(TaskList); *it; ++it) {
    const BookTask* task = TaskOf(*it);
    if (!task) continue;
    // Whether a task counts as solved is the book's decision; this only shows it as a tick with a
    // tooltip.
    const bool solved = book_.Solved(*task);
    (*it)->setText(kSolvedColumn, solved ? QStringLiteral("✓") : QString());
    (*it)->setForeground(kSolvedColumn, kSolvedColour);
    (*it)->setToolTip(kSolvedColumn, solved ? QStringLiteral("Все примеры задачи пройдены") : QString());
  }
}

void TTaskBookWin::ShowProblems() {
  QStringList lines;
  // Problems of both folders, the program's first. A problem without a file shows its message
  // alone; the message goes through fromStdString, so it is read as UTF-8, while the file name
  // goes through PathToQString.
  for (const TaskFolder* folder : {&book_.Shipped(), &book_.Own()})
    for (const BookProblem& p : folder->Problems)
      lines << (p.File.empty() ? QString() : PathToQString(p.File.filename()) + QStringLiteral(": ")) +
                   QString::fromStdString(p.Message);
  if (lines.isEmpty()) {
    ProblemsLabel->hide();
    ProblemsLabel->clear();
    return;
  }
  // At most four lines are shown: with six problems the label holds four of them and "… и ещё 2",
  // and the tooltip holds all six.
  QStringList shown = lines.mid(0, kShownProblems);
  if (lines.size() > kShownProblems) shown << QStringLiteral("… и ещё %1").arg(lines.size() - kShownProblems);
  ProblemsLabel->setText(QStringLiteral("Не удалось прочитать:\n") + shown.join(u'\n'));
  ProblemsLabel->setToolTip(lines.join(u'\n'));
  ProblemsLabel->show();
}

const BookTask* TTaskBookWin::TaskOf(const QTreeWidgetItem* item) const {
  // No item, a heading or the placeholder gives null.
  if (!item || !item->data(kNumberColumn, kIndexRole).isValid()) return nullptr;
  // Only a row marked kOwn maps to the teacher's folder; any other source value maps to the
  // program's.
  const TaskFolder& folder =
      item->data(kNumberColumn, kSourceRole).toInt() == static_cast<int>(TaskSource::kOwn) ? book_.Own() : book_.Shipped();
  const auto index = static_cast<std::size_t>(item->data(kNumberColumn, kIndexRole).toInt());
  // The index is checked against the folder as it is now, so a row whose folder has fewer tasks
  // than it expects gives null rather than reading past the end.
  return index < folder.Tasks.size() ? &folder.Tasks[index] : nullptr;
}

const BookTask* TTaskBookWin::SelectedTask() const { return TaskOf(TaskList->currentItem()); }

bool TTaskBookWin::SelectTask(const fs::path& file) {
  for (QTreeWidgetItemIterator it(TaskList); *it; ++it) {
    const BookTask* task = TaskOf(*it);
    // Compares the paths as they are stored; the first matching row becomes current.
    if (task && task->File == file) {
      TaskList->setCurrentItem(*it);
      return true;
    }
  }
  return false;
}

void TTaskBookWin::TaskListCurrentChanged() {
  const BookTask* task = SelectedTask();
  OpenBtn->setEnabled(task != nullptr);
  // The rows are dropped first, so the table never keeps the cases of the previous task, also when
  // no task is current.
  CasesView->setRowCount(0);
  if (!task) {
    ConditionView->clear();
    return;
  }
  ConditionView->setPlainText(Shown(task->Condition));
  CasesView->setRowCount(static_cast<int>(task->Cases.size()));
  for (int r = 0; r < CasesView->rowCount(); ++r) {
    const WordCase& c = task->Cases[static_cast<std::size_t>(r)];
    CasesView->setItem(r, 0, WordItem(c.Input));
    CasesView->setItem(r, 1, WordItem(c.Expected));
  }
}

void TTaskBookWin::RecordPassedCheck(std::string_view condition, const std::vector<WordCase>& checked) {
  // The book reports how many tasks this check marked; the ticks are repainted only when that
  // count is positive.
  if (book_.RecordPassedCheck(condition, checked) > 0) ShowMarks();
}

// ---------------------------------------------------------------- commands

void TTaskBookWin::OpenBtnClick() {
  const BookTask* task = SelectedTask();
  // Nothing happens without a current task or without an owner handling OnOpenTask.
  if (!task || !OnOpenTask) return;
  // The owner may ask questions meanwhile; the task is copied first, as an
  // answer that reads the folders again would move it.
  const BookTask chosen = *task;
  // The window hides only when the owner reports that the task was started; otherwise it stays as
  // it is.
  if (OnOpenTask(chosen)) hide();
}

void TTaskBookWin::FolderBtnClick() {
  FileDialogRequest request;
  request.Title = "Папка с задачами учителя";
  // The dialog starts in the teacher's folder, or in the program's own folder when none is set.
  request.InitialDir = book_.OwnFolder().empty() ? book_.ShippedFolder() : book_.OwnFolder();
  const std::optional<fs::path> chosen = dialogs_.ChooseFolder(request);
  // A cancelled dialog changes nothing.
  if (!chosen) return;
  SetOwnFolder(*chosen);
}

// An empty path removes the teacher's folder; SetOwnFolder then shows only the program's tasks.
void TTaskBookWin::NoFolderBtnClick() { SetOwnFolder({}); }

void TTaskBookWin::SetOwnFolder(const fs::path& folder) {
  // As in Refresh, the file is noted before the book changes, since `current` points into its
  // folders.
  const BookTask* current = SelectedTask();
  const fs::path file = current ? current->File : fs::path();
  book_.SetOwnFolder(folder);
  ShowBook(file);
}

}  // namespace divere
