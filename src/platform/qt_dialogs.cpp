#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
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

DialogButton QtDialogs::MessageBox(MessageKind kind, const std::string& text, MessageButtons buttons,
                                   DialogButton defaultButton) {
  QWidget* owner = Owner();
  QMessageBox box(owner);
  box.setWindowTitle(MessageCaption(kind));
  box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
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
  for (const Choice& c : choices) {
    QPushButton* b = box.addButton(QString::fromUtf8(c.caption), c.role);
    pushButtons.push_back(b);
    if (c.button == defaultButton) box.setDefaultButton(b);
  }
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

std::optional<std::filesystem::path> QtDialogs::RunFileDialog(const FileDialogRequest& request, bool save) {
  QFileDialog dialog(Owner(), QString::fromUtf8(request.Title.c_str()));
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
  if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromUtf8(request.DefaultExt.c_str()));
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

bool InstallQtRussianTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace divere
