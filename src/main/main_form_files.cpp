// The main window's task files: the file manager's commands and callbacks,
// the recent files list, import and export of programs, and files dropped
// onto the window.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <system_error>

#include "files/program_text.h"
#include "files/task_file.h"
#include "main/cp1251_input.h"
#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/dialogs.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"

namespace divere {

namespace fs = std::filesystem;

namespace {

// A path as the messages show it (UTF-8).
std::string Shown(const fs::path& path) { return PathToQString(path).toStdString(); }

// The full path of a name, as the messages and the title show it.
fs::path FullPath(const fs::path& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec);
  return ec ? path : full.lexically_normal();
}

// The folder of a file with its trailing separator.
fs::path FolderOf(const fs::path& file) { return FullPath(file).parent_path() / ""; }

}  // namespace

fs::path FirstDialogFolder(const fs::path& programDir, const fs::path& documents, const fs::path& home) {
  const QFileInfo program(PathToQString(programDir));
  if (program.isDir() && program.isWritable()) return programDir / "";
  std::error_code ec;
  if (!documents.empty() && fs::is_directory(documents, ec)) return documents / "";
  return home / "";
}

namespace {

// The name with its extension changed: the part from the last "." of its
// final component on is replaced; a name without one gets the extension
// appended; an empty name gives the extension alone.
fs::path ChangeFileExt(const fs::path& name, const std::string& ext) {
  const std::string file = name.filename().string();
  const std::size_t dot = file.rfind('.');
  fs::path result = name;
  result.replace_filename((dot == std::string::npos ? file : file.substr(0, dot)) + ext);
  return result;
}

// The local file a drag brings, if any, by the bytes its URL encodes: a
// name that is not UTF-8 (a task from a CP1251 system) has no QString form.
std::optional<fs::path> DraggedFile(const QMimeData* mime) {
  if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) return std::nullopt;
  const QUrl url = mime->urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
    path.prepend("//" + host.toUtf8());
  if (path.isEmpty()) return std::nullopt;
  return fs::path(path.toStdString());
}

// Takes drags of files over the window and its fields, whose own drop would
// insert the file's name as text, and opens a dropped file once the drop
// has ended.
class FileDropFilter : public QObject {
 public:
  explicit FileDropFilter(TMainForm* form) : QObject(form), form_(form) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!DraggedFile(drag->mimeData())) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<fs::path> file = DraggedFile(drop->mimeData());
        if (!file) return false;
        drop->acceptProposedAction();
        // The question and the error box wait until the drag source is done.
        QTimer::singleShot(0, form_, [form = form_, path = *file] { form->OpenTaskFile(path); });
        return true;
      }
      default: return QObject::eventFilter(object, event);
    }
  }

 private:
  TMainForm* form_;
};

}  // namespace

void TMainForm::FileFormCreate() {
  // The file manager as the form sets it up.
  zqFileMan1.CheckMsg = "Алгорифм не был записан на диск. Записать?";
  zqFileMan1.DefaultExt = "*.nma";
  zqFileMan1.Filter = "Нормальные алгорифмы Дивере (*.nma)|*.nma|Все файлы (*.*)|*.*";
  zqFileMan1.FilterIndex = 1;
  zqFileMan1.OpenTitle = "Загрузка задачи (нормальный алгорифм Дивере)";
  zqFileMan1.SaveTitle = "Сохранение задачи (нормальный алгорифм Дивере)";
  zqFileMan1.OpenOptions.PathMustExist = true;
  zqFileMan1.OpenOptions.FileMustExist = true;
  zqFileMan1.OnReadyCreate = [this](TzqFileMan&, std::string& name) { zqFileMan1ReadyCreate(name); };
  zqFileMan1.OnReadyOpen = [this](TzqFileMan&, const fs::path& name, std::string&) {
    return zqFileMan1ReadyOpen(name);
  };
  zqFileMan1.OnReadySave = [this](TzqFileMan&, const fs::path& name) { return zqFileMan1ReadySave(name); };
  zqFileMan1.OnNameChanged = [this](TzqFileMan&, const fs::path&) { zqFileMan1NameChanged(); };

  // The dialogs start in the program's own folder, or in the documents
  // when that cannot be written.
  const fs::path programDir = FirstDialogFolder(QStringToPath(QCoreApplication::applicationDirPath()),
                                                QStringToPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
                                                QStringToPath(QDir::homePath()));
  zqFileMan1.InitialDir = programDir;

  ImportDialog.Title = "Загрузить программу из текстового файла";
  ImportDialog.Filter = "Текстовые файлы (*.txt)|*.txt|Все файлы|*.*";
  ImportDialog.DefaultExt = "txt";
  ImportDialog.InitialDir = programDir;
  ImportDialog.HideReadOnly = ImportDialog.PathMustExist = ImportDialog.FileMustExist = true;

  ExportDialog.Title = "Сохранить программу в текстовом файле";
  ExportDialog.Filter = "Текстовые файлы|*.txt|Все файлы|*.*";
  ExportDialog.DefaultExt = "txt";
  ExportDialog.InitialDir = programDir;
  ExportDialog.OverwritePrompt = ExportDialog.HideReadOnly = ExportDialog.PathMustExist =
      ExportDialog.NoReadOnlyReturn = true;

  // The recent files list, loaded from the settings.
  fileMenu_ = std::make_unique<QtMenu>(FileMenu);
  FileHistory = std::make_unique<TzqFileHistory>(registry_);
  FileHistory->RegKey = kSettingsKey;
  FileHistory->SetCount(5);
  FileHistory->FileMenu = fileMenu_.get();
  FileHistory->FirstItem = fileMenu_->ItemFor(FileMenu1);
  FileHistory->LoadHistory();
  for (QAction* slot : {FileMenu1, N21, N31, N41, N51})
    connect(slot, &QAction::triggered, this, [this, slot] { N51Click(slot); });

  // Task files dropped anywhere on the window.
  fileDrop_ = new FileDropFilter(this);
  setAcceptDrops(true);
  for (QObject* target : {static_cast<QObject*>(this), static_cast<QObject*>(Memo->viewport()),
                          static_cast<QObject*>(WorkEdit), static_cast<QObject*>(ProgrGrid->viewport())})
    target->installEventFilter(fileDrop_);
}

// ---------------------------------------------------------------- commands

void TMainForm::NewBtnClick() { zqFileMan1.New(); }

void TMainForm::OpenBtnClick() {
  zqFileMan1.Open();
  UpdateCaption();
}

void TMainForm::SaveBtnClick() { zqFileMan1.Save(); }

void TMainForm::SaveAsMIClick() {
  zqFileMan1.SaveAs();
  UpdateCaption();
}

bool TMainForm::OpenTaskFile(const fs::path& path) {
  if (!zqFileMan1.OpenFile(FullPath(path))) return false;
  UpdateCaption();
  return true;
}

void TMainForm::N51Click(QAction* item) {
  const fs::path path = TzqFileHistory::FileOfCaption(fileMenu_->ItemFor(item)->Caption());
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!ec && fs::exists(st) && !fs::is_directory(st)) {
    zqFileMan1.OpenFile(path);
    UpdateCaption();
    FileHistory->AddFile(path);
  } else {
    MessageDlgDef(dialogs_, "Не удалось найти файл ''" + Shown(path) + "''.", MessageKind::Error,
                  MessageButtons::Ok, 0, DialogButton::Ok);
  }
}

void TMainForm::ExitMIClick() { close(); }

bool TMainForm::FormCloseQuery() { return zqFileMan1.CloseQuery(); }

// ---------------------------------------------------------------- callbacks

void TMainForm::zqFileMan1ReadyCreate(std::string&) {
  // A new task is a new program: a run or a step sequence of the old one ends.
  runner_.StopRun();
  ProgrGrid->HideEditor();
  Memo->clear();
  SetWorkEditText("");
  ProgrGrid->Model().SetRows(TableRows(10));
  TableRowsReplaced();
  zqFileMan1.SetFileName({});
  UpdateCaption();
  FileOnDisk = false;
  ProgramReplaced();
}

bool TMainForm::zqFileMan1ReadyOpen(const fs::path& fileName) {
  LoadedTask task;
  try {
    task = LoadTask(fileName);
  } catch (const std::exception& e) {
    // Nothing of the window has changed.
    MessageDlgDef(dialogs_, "Не удалось загрузить файл '" + Shown(FullPath(fileName)) + "'", MessageKind::Error,
                  MessageButtons::Ok, 0, DialogButton::Ok, e.what());
    return false;
  }
  runner_.StopRun();
  ApplyTask(std::move(task));
  ProgramReplaced();
  StoreBtnClick();
  zqFileMan1.InitialDir = FolderOf(fileName);
  FileOnDisk = true;
  FileHistory->AddFile(fileName);
  LoadCasesOfTask(FullPath(fileName));
  return true;
}

bool TMainForm::zqFileMan1ReadySave(const fs::path& fileName) {
  // Another file of that name is replaced only when the user says so; the
  // task's own file is written again without asking.
  std::error_code ec;
  const bool exists = fs::exists(fs::status(fileName, ec));
  const fs::path& current = zqFileMan1.FileName();
  const bool ownFile = FileOnDisk && !current.empty() &&
                       (SameFileName(current, fileName) || fs::equivalent(current, fileName, ec));
  if (exists && !ownFile) {
    const DialogButton answer = MessageDlgDef(
        dialogs_, "Файл с именем '" + Shown(fileName.filename()) + "' уже существует. Заменить его?",
        MessageKind::Warning, MessageButtons::YesNoCancel, 0, DialogButton::No);
    // No and Cancel: nothing is written and the task is not saved.
    if (answer != DialogButton::Yes) return false;
  }
  // A cell still being edited reports its text before the task is written,
  // so the report does not mark the saved task changed afterwards.
  ProgrGrid->HideEditor();
  try {
    SaveTask(fileName, CurrentTask());
  } catch (const std::exception& e) {
    MessageDlgDef(dialogs_, "Не удалось сохранить файл '" + Shown(fileName.filename()) + "'", MessageKind::Error,
                  MessageButtons::Ok, 0, DialogButton::Ok, e.what());
    return false;
  }
  zqFileMan1.InitialDir = FolderOf(fileName);
  LastFileName = fileName;
  FileOnDisk = true;
  FileHistory->AddFile(fileName);
  StoreBtnClick();
  return true;
}

void TMainForm::zqFileMan1NameChanged() { UpdateCaption(); }

// ---------------------------------------------------------------- the task

void TMainForm::ApplyTask(const LoadedTask& task) {
  LoadedTask copy = task;
  ApplyTask(std::move(copy));
}

void TMainForm::ApplyTask(LoadedTask&& task) {
  std::string condition;
  condition.reserve(task.Condition.size());
  for (std::size_t i = 0; i < task.Condition.size(); ++i) {
    if (task.Condition[i] == '\r' && i + 1 < task.Condition.size() && task.Condition[i + 1] == '\n') continue;
    condition += task.Condition[i];
  }
  ProgrGrid->HideEditor();
  Memo->setPlainText(ToQString(condition));
  if (task.WorkString) WorkEdit->SetBytes(std::move(*task.WorkString));
  ProgrGrid->Model().SetRows(task.Rows);
  if (ProgrGrid->Row() >= 1 && ProgrGrid->Row() != CurrentRow) SelectRow(ProgrGrid->Row());
  UpBtn->setEnabled(CurrentRow > 1);
  DownBtn->setEnabled(CurrentRow < ProgrGrid->RowCount() - 1);
  ProgrGrid->viewport()->update();
}

void TMainForm::TableRowsReplaced() {
  if (ProgrGrid->Row() >= 1 && ProgrGrid->Row() != CurrentRow) SelectRow(ProgrGrid->Row());
  UpBtn->setEnabled(CurrentRow > 1);
  DownBtn->setEnabled(CurrentRow < ProgrGrid->RowCount() - 1);
  ProgrGrid->viewport()->update();
}

Task TMainForm::CurrentTask() const {
  Task task;
  // The raw text keeps no-break spaces, which the plain text would turn into
  // blanks; its line breaks are written as CR LF.
  QString condition = Memo->document()->toRawText();
  condition.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  condition.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  QString bad;
  std::optional<std::string> bytes = FromQString(condition, &bad);
  if (!bytes) throw FileError(RefusedCharacterMessage(bad).toStdString());
  task.Condition = std::move(*bytes);
  task.WorkString = std::string(WorkText());
  task.Rows = ProgrGrid->Model().Rows();
  return task;
}

// ---------------------------------------------------------------- import and export

void TMainForm::ImportMIClick() {
  // The import replaces the program: unsaved changes are asked about first.
  if (zqFileMan1.QuerySave() == DialogButton::Cancel) return;
  const std::optional<fs::path> chosen = dialogs_.OpenFile(ImportDialog);
  if (!chosen) return;
  ImportDialog.FileName = *chosen;
  TableRows rows;
  std::vector<std::string> warnings;
  try {
    rows = ReadProgramText(*chosen, &warnings);
  } catch (const std::exception& e) {
    MessageDlgDef(dialogs_, "Не удалось загрузить файл " + Shown(FullPath(*chosen)), MessageKind::Error,
                  MessageButtons::Ok, 0, DialogButton::Ok, e.what());
    return;
  }
  runner_.StopRun();
  ProgrGrid->HideEditor();
  ProgrGrid->Model().SetRows(std::move(rows));
  TableRowsReplaced();
  ProgramReplaced();
  SetTaskModified();
  if (!warnings.empty()) {
    // What the reader could not take for certain, line by line; a long list
    // is cut so the box fits on the screen.
    constexpr std::size_t kShown = 10;
    std::string detail;
    for (std::size_t i = 0; i < warnings.size() && i < kShown; ++i) detail += (i ? "\n" : "") + warnings[i];
    if (warnings.size() > kShown) detail += "\n(показаны первые " + std::to_string(kShown) + ")";
    MessageDlgDef(dialogs_, "Программа загружена из файла " + Shown(FullPath(*chosen)) + ", но не всё в нём однозначно.",
                  MessageKind::Warning, MessageButtons::Ok, 0, DialogButton::Ok, detail);
  }
}

void TMainForm::ExportMIClick() {
  ExportDialog.FileName = ChangeFileExt(LastFileName, ".txt");
  const std::optional<fs::path> chosen = dialogs_.SaveFile(ExportDialog);
  if (!chosen) return;
  try {
    WriteProgramText(*chosen, ProgrGrid->Model().Rows());
  } catch (const std::exception& e) {
    MessageDlgDef(dialogs_, "Не удалось сохранить файл " + Shown(FullPath(*chosen)), MessageKind::Error,
                  MessageButtons::Ok, 0, DialogButton::Ok, e.what());
  }
}

}  // namespace divere
