#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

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

QString PathToQString(const std::filesystem::path& path) { return QFile::decodeName(path.native().c_str()); }

std::filesystem::path QStringToPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split('|');
  QStringList result;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    patterns = patterns.simplified();
    // A caption that already shows its patterns, "Задачи (*.nma)", stays as it is.
    const QString shown = QStringLiteral("(%1)").arg(patterns);
    if (parts[i].endsWith(shown))
      result << parts[i];
    else
      result << QStringLiteral("%1 %2").arg(parts[i], shown);
  }
  return result;
}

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

// A file nobody may write (mode 444), or one this user may not write.
bool IsReadOnlyFile(const QFileInfo& info) {
  const QFileDevice::Permissions write = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return !info.isWritable() || !(info.permissions() & write);
}

// Qt's file dialog with the checks it lacks: the chosen name's folder must
// exist, and a file the user may not write is not accepted for saving.
class CheckedFileDialog : public QFileDialog {
 public:
  CheckedFileDialog(QWidget* parent, const QString& title, const FileDialogOptions& options)
      : QFileDialog(parent, title), options_(options) {}

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QFileInfo info(files.front());
      if (options_.PathMustExist && !info.absoluteDir().exists()) {
        ShowBox(this, MessageKind::Warning,
                QStringLiteral("Папка '%1' не существует.").arg(QDir::toNativeSeparators(info.absolutePath())),
                MessageButtons::Ok, DialogButton::Ok, {});
        return;
      }
      if (options_.NoReadOnlyReturn && info.exists() && !info.isDir() && IsReadOnlyFile(info)) {
        ShowBox(this, MessageKind::Warning,
                QStringLiteral("Файл '%1' доступен только для чтения.").arg(QDir::toNativeSeparators(info.filePath())),
                MessageButtons::Ok, DialogButton::Ok, QStringLiteral("Выберите другое имя файла."));
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  FileDialogOptions options_;
};

}  // namespace

DialogButton QtDialogs::MessageBox(MessageKind kind, const std::string& text, MessageButtons buttons,
                                   DialogButton defaultButton, const std::string& detail) {
  return ShowBox(Owner(), kind, Utf8(text), buttons, defaultButton, Utf8(detail));
}

std::optional<std::filesystem::path> QtDialogs::RunFileDialog(const FileDialogRequest& request, bool save) {
  CheckedFileDialog dialog(Owner(), Utf8(request.Title), request);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save || !request.FileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QFileDialog::Options options;
  if (save && !request.OverwritePrompt) options |= QFileDialog::DontConfirmOverwrite;
  dialog.setOptions(options);
  const QStringList filters = QtNameFilters(request.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.FilterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(Utf8(request.DefaultExt));
  if (!request.InitialDir.empty()) dialog.setDirectory(PathToQString(request.InitialDir));
  if (!request.FileName.empty()) dialog.selectFile(PathToQString(request.FileName));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QStringToPath(files.front());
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

}  // namespace divere
