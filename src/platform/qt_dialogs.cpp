#include "platform/qt_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTranslator>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/cp1251.h"
#include "platform/qt_file_list.h"

namespace divere {

QString MessageCaption(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return QStringLiteral("Информация");
    case MessageKind::Warning: return QStringLiteral("Предупреждение");
    case MessageKind::Error: return QStringLiteral("Ошибка");
    case MessageKind::Confirmation: return QStringLiteral("Подтверждение");
  }
  return {};
}

namespace {

bool IsUtf8(std::string_view s) {
  const QByteArray bytes = QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size()));
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString FromBytes(std::string_view s) {
  if (IsUtf8(s)) return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  const std::string utf8 = cp1251::ToUtf8(s);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

QString PathToQString(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (IsUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // Each component on its own: a CP1251 name in a folder named in UTF-8.
  QString shown;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = bytes.find('/', start);
    shown += FromBytes(std::string_view(bytes).substr(start, slash == std::string::npos ? slash : slash - start));
    if (slash == std::string::npos) return shown;
    shown += QLatin1Char('/');
    start = slash + 1;
  }
}

std::filesystem::path QStringToPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

namespace {

// The pairs of a filter "Name|*.ext;*.e2|Name|*.*": the caption, and its
// patterns separated by blanks.
std::vector<std::pair<QString, QString>> FilterPairs(const std::string& filter) {
  const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split('|');
  std::vector<std::pair<QString, QString>> pairs;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    pairs.emplace_back(parts[i], patterns.simplified());
  }
  return pairs;
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
  // Qt reads a filter's patterns from its last brackets and, hiding the
  // details, shows what stands before them: "Все файлы (*.*) (*.*)" shows
  // "Все файлы (*.*)", "Все файлы (*.*)" shows "Все файлы".
  QStringList result;
  for (const auto& [caption, patterns] : FilterPairs(filter)) result << QStringLiteral("%1 (%2)").arg(caption, patterns);
  return result;
}

namespace {
// The 1-based pair of `filter` that a dialog's selected name filter stands
// for (Qt gives it without its patterns when it hides them); 0 when none.
int ChosenFilter(const std::string& filter, const QString& selected) {
  const QStringList full = QtNameFilters(filter);
  const auto pairs = FilterPairs(filter);
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (selected == pairs[i].first || selected == full[static_cast<qsizetype>(i)]) return static_cast<int>(i) + 1;
  return 0;
}
}  // namespace

QWidget* QtDialogs::Owner() const {
  if (owner_) return owner_.data();
  return QApplication::activeWindow();
}

namespace {

QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A modal box centred on `owner`, with the kind's caption and Russian
// buttons; the default button has the focus and Enter presses it.
DialogButton ShowBox(QWidget* owner, MessageKind kind, const QString& text, MessageButtons buttons,
                     DialogButton defaultButton, const QString& detail) {
  QMessageBox box(owner);
  box.setWindowTitle(MessageCaption(kind));
  box.setText(text);
  // The reason beneath the message, always visible, as a sentence of its own.
  if (!detail.isEmpty()) box.setInformativeText(detail.left(1).toUpper() + detail.mid(1));
  switch (kind) {
    case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
    case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageKind::Confirmation: box.setIcon(QMessageBox::Question); break;
  }

  struct Choice {
    DialogButton button;
    QMessageBox::ButtonRole role;
    const char* caption;
  };
  std::vector<Choice> choices;
  switch (buttons) {
    case MessageButtons::Ok: choices = {{DialogButton::Ok, QMessageBox::AcceptRole, "ОК"}}; break;
    case MessageButtons::OkCancel:
      choices = {{DialogButton::Ok, QMessageBox::AcceptRole, "ОК"},
                 {DialogButton::Cancel, QMessageBox::RejectRole, "Отмена"}};
      break;
    case MessageButtons::YesNo:
      choices = {{DialogButton::Yes, QMessageBox::YesRole, "Да"}, {DialogButton::No, QMessageBox::NoRole, "Нет"}};
      break;
    case MessageButtons::YesNoCancel:
      choices = {{DialogButton::Yes, QMessageBox::YesRole, "Да"},
                 {DialogButton::No, QMessageBox::NoRole, "Нет"},
                 {DialogButton::Cancel, QMessageBox::RejectRole, "Отмена"}};
      break;
  }
  std::vector<QPushButton*> pushButtons;
  QPushButton* focused = nullptr;
  for (const Choice& c : choices) {
    QPushButton* b = box.addButton(QString::fromUtf8(c.caption), c.role);
    pushButtons.push_back(b);
    if (c.button == defaultButton) focused = b;
  }
  if (!focused) focused = pushButtons.front();
  box.setDefaultButton(focused);
  // Esc and the close box: Cancel when there is one, else the last button
  // (No of Yes/No, OK of a lone OK).
  box.setEscapeButton(pushButtons.back());

  if (owner) {
    // Centred on its window, also where the window manager would not do it.
    box.adjustSize();
    const QRect frame = owner->window()->frameGeometry();
    box.move(frame.center() - QPoint(box.width() / 2, box.height() / 2));
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < pushButtons.size(); ++i)
    if (pushButtons[i] == clicked) return choices[i].button;
  return choices.back().button;
}

// The program's file dialog: Qt's own, or the desktop's native one where a
// platform theme offers it. Qt's own lists, through FileListModel, sizes and
// dates in Russian, and in an open dialog the files Qt cannot name, which
// are chosen by their bytes.
class ProgramFileDialog : public QFileDialog {
 public:
  ProgramFileDialog(QWidget* parent, const QString& title, const FileDialogRequest& request, bool save)
      : QFileDialog(parent, title) {
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Whether an open dialog's file exists is checked when it returns, as
    // for a native dialog, so that a file Qt cannot name can be chosen.
    setFileMode(QFileDialog::AnyFile);
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    if (save && !request.OverwritePrompt) options |= QFileDialog::DontConfirmOverwrite;
    // An open dialog changes nothing on the disk: no deleting or renaming
    // of what it lists.
    if (!save) options |= QFileDialog::ReadOnly;
    setOptions(options);

    listView_ = findChild<QListView*>(QStringLiteral("listView"));  // none in a native dialog
    if (listView_) {
      list_ = new FileListModel(this);
      setProxyModel(list_);
      // Room for the Russian texts of the details: "1023,9 КБ", a file
      // type, "31.12.2024 23:59".
      if (auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics(tree->font());
        const int margin = metrics.horizontalAdvance(QLatin1Char('M')) * 2;
        tree->header()->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("1023,9 КБ")) + margin);
        tree->header()->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("Текстовый документ")) + margin);
        tree->header()->resizeSection(3, metrics.horizontalAdvance(QStringLiteral("31.12.2024 23:59")) + margin);
      }
    }
    const auto pairs = FilterPairs(request.Filter);
    const QStringList filters = QtNameFilters(request.Filter);
    for (const auto& pair : pairs) patterns_ << pair.second;
    if (!filters.isEmpty()) {
      setNameFilters(filters);
      const int index = request.FilterIndex - 1;
      if (index >= 0 && index < filters.size()) selectNameFilter(filters[index]);
    }
    if (!request.DefaultExt.empty()) setDefaultSuffix(QString::fromUtf8(request.DefaultExt.c_str()));
    if (!request.InitialDir.empty()) setDirectory(PathToQString(request.InitialDir));
    if (!request.FileName.empty()) selectFile(PathToQString(request.FileName));

    if (list_ && !save) {
      // Listed again whenever the dialog shows another folder, however it
      // got there, or another filter.
      auto relist = [this] { ListUndecodableFiles(); };
      if (auto* fs = qobject_cast<QFileSystemModel*>(list_->sourceModel()))
        connect(fs, &QFileSystemModel::rootPathChanged, this, relist);
      connect(this, &QFileDialog::filterSelected, this, relist);
      ListUndecodableFiles();
      // A file Qt cannot name: choosing it puts its name into the name
      // field; a double click or Enter opens it.
      connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = listView_->selectionModel()->selectedRows();
        if (rows.size() == 1 && list_->UndecodableFile(rows.front()))
          if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(rows.front().data().toString());
      });
      for (QAbstractItemView* view : Views()) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
      }
    }
  }

  // The chosen file, by its bytes.
  std::optional<std::filesystem::path> Chosen() const {
    if (undecodable_) return undecodable_;
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return QStringToPath(files.front());
  }

  void accept() override {
    if (std::optional<std::filesystem::path> file = ChosenUndecodableFile()) {
      undecodable_ = std::move(file);
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt's own handling would take such a row for the way to the top folder.
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    const bool enter = event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                              static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    if ((doubleClick || enter) && list_) {
      for (QAbstractItemView* view : Views()) {
        if (watched != view && watched != view->viewport()) continue;
        const QModelIndex at = doubleClick ? view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint())
                                           : view->currentIndex();
        if (std::optional<std::filesystem::path> file = list_->UndecodableFile(at)) {
          undecodable_ = std::move(file);
          QDialog::accept();
          return true;
        }
      }
    }
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  std::vector<QAbstractItemView*> Views() const {
    std::vector<QAbstractItemView*> views;
    if (listView_) views.push_back(listView_);
    if (auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"))) views.push_back(tree);
    return views;
  }

  void ListUndecodableFiles() {
    // The shown filter's place: Qt gives its text without the patterns.
    const auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    const int index = types ? types->currentIndex() : -1;
    const QStringList patterns =
        index >= 0 && index < patterns_.size() ? patterns_[index].split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
    list_->ListUndecodableFiles(directory().absolutePath(), patterns);
  }

  // The file Qt cannot name that the dialog was accepted with: the selected
  // row, or the one whose name is in the name field (when no file of that
  // name exists).
  std::optional<std::filesystem::path> ChosenUndecodableFile() const {
    if (!list_ || acceptMode() != QFileDialog::AcceptOpen) return std::nullopt;
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text() : QString();
    for (const QModelIndex& row : listView_->selectionModel()->selectedRows())
      if (auto file = list_->UndecodableFile(row); file && row.data().toString() == typed) return file;
    if (typed.isEmpty() || QFileInfo::exists(directory().filePath(typed))) return std::nullopt;
    return list_->UndecodableFileNamed(typed);
  }

  QListView* listView_ = nullptr;
  FileListModel* list_ = nullptr;
  QStringList patterns_;
  std::optional<std::filesystem::path> undecodable_;
};

// Why a name chosen in a file dialog is not taken, in the dialog's words;
// empty when it is taken.
struct Refusal {
  QString text;
  QString detail;
};

Refusal CheckChosen(const std::filesystem::path& file, const FileDialogOptions& options, bool save) {
  const QString shown = QDir::toNativeSeparators(PathToQString(file));
  struct stat st {};
  const bool exists = ::stat(file.c_str(), &st) == 0;
  if (options.PathMustExist) {
    const std::filesystem::path folder = file.parent_path();
    struct stat folderStat {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
      return {QStringLiteral("Папка '%1' не существует.").arg(QDir::toNativeSeparators(PathToQString(folder))), {}};
  }
  if (options.FileMustExist && !exists)
    return {QStringLiteral("Файл '%1' не найден.").arg(shown), QStringLiteral("Проверьте имя файла.")};
  if (save && options.NoReadOnlyReturn && exists && S_ISREG(st.st_mode)) {
    // A file nobody may write (mode 444), or one this user may not write.
    const bool readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(file.c_str(), W_OK) != 0;
    if (readOnly)
      return {QStringLiteral("Файл '%1' доступен только для чтения.").arg(shown), QStringLiteral("Выберите другое имя файла.")};
  }
  return {};
}

}  // namespace

DialogButton QtDialogs::MessageBox(MessageKind kind, const std::string& text, MessageButtons buttons,
                                   DialogButton defaultButton, const std::string& detail) {
  return ShowBox(Owner(), kind, Utf8(text), buttons, defaultButton, Utf8(detail));
}

std::optional<std::filesystem::path> QtDialogs::RunFileDialog(const FileDialogRequest& request, bool save) {
  // The checks run when the dialog has returned, for Qt's dialog and a
  // native one alike (a native dialog closes whatever an override of
  // accept() says); a refused name is offered again in the same folder.
  FileDialogRequest shown = request;
  for (;;) {
    std::optional<std::filesystem::path> chosen;
    {
      ProgramFileDialog dialog(Owner(), Utf8(request.Title), shown, save);
      if (dialog.exec() != QDialog::Accepted) return std::nullopt;
      chosen = dialog.Chosen();
      if (request.ChosenFilter) *request.ChosenFilter = ChosenFilter(request.Filter, dialog.selectedNameFilter());
    }
    if (!chosen) return std::nullopt;
    const Refusal refusal = CheckChosen(*chosen, request, save);
    if (refusal.text.isEmpty()) return chosen;
    ShowBox(Owner(), MessageKind::Warning, refusal.text, MessageButtons::Ok, DialogButton::Ok, refusal.detail);
    shown.InitialDir = chosen->parent_path();
    shown.FileName = chosen->filename();
  }
}

std::optional<std::filesystem::path> QtDialogs::OpenFile(const FileDialogRequest& request) {
  return RunFileDialog(request, false);
}

std::optional<std::filesystem::path> QtDialogs::SaveFile(const FileDialogRequest& request) {
  return RunFileDialog(request, true);
}

std::optional<std::filesystem::path> QtDialogs::ChooseFolder(const FileDialogRequest& request) {
  QFileDialog dialog(Owner(), Utf8(request.Title));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!request.InitialDir.empty()) dialog.setDirectory(PathToQString(request.InitialDir));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList folders = dialog.selectedFiles();
  if (folders.isEmpty()) return std::nullopt;
  return QStringToPath(folders.front());
}

bool InstallQtRussianTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

namespace {

// The texts of Qt's file dialog that Qt's Russian translation lacks. Asked
// after that translation, so its own texts come first.
class MissingQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    struct Text {
      const char* context;
      const char* source;
      const char* russian;
    };
    static const Text kTexts[] = {
        {"QAbstractFileIconProvider", "Folder", "Папка"},
        {"QAbstractFileIconProvider", "Drive", "Диск"},
        {"QAbstractFileIconProvider", "File", "Файл"},
        {"QAbstractFileIconProvider", "Shortcut", "Ярлык"},
    };
    for (const Text& t : kTexts)
      if (std::strcmp(context, t.context) == 0 && std::strcmp(source, t.source) == 0) return QString::fromUtf8(t.russian);
    return QString();
  }
};

}  // namespace

bool UseRussianForQtTexts(QCoreApplication& app) {
  // Numbers, dates and file types in the dialogs follow the default locale.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QCoreApplication::installTranslator(new MissingQtTexts(&app));
  return InstallQtRussianTranslation(app);
}

}  // namespace divere
