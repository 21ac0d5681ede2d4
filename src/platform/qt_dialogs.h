#pragma once
// The dialogs service on Qt: Russian captions and button texts, boxes centred
// on their window, Qt's own file dialogs.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/dialogs.h"

class QCoreApplication;

namespace divere {

class QtDialogs : public Dialogs {
 public:
  // Boxes are centred on `owner`; without one, on the active window.
  explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  using Dialogs::MessageBox;
  DialogButton MessageBox(MessageKind kind, const std::string& text, MessageButtons buttons,
                          DialogButton defaultButton, const std::string& detail) override;
  std::optional<std::filesystem::path> OpenFile(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> SaveFile(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> ChooseFolder(const FileDialogRequest& request) override;

 private:
  QWidget* Owner() const;
  std::optional<std::filesystem::path> RunFileDialog(const FileDialogRequest& request, bool save);

  QPointer<QWidget> owner_;
};

// The caption of a box of the kind: "Информация", "Предупреждение", "Ошибка", "Подтверждение".
QString MessageCaption(MessageKind kind);

// "Name|*.ext|Name|*.*" as Qt's name filters, each the caption followed by
// its patterns in brackets ("Name (*.ext)"), for a dialog that hides those
// brackets (QFileDialog::HideNameFilterDetails): it shows each caption
// exactly as given, "Все файлы" as "Все файлы" and "Все файлы (*.*)" as
// "Все файлы (*.*)".
QStringList QtNameFilters(const std::string& filter);

// Loads Qt's own Russian translation (qtbase_ru.qm from Qt's translations
// folder) into the application, for the texts of the standard dialogs.
// Returns false when the file is not there.
bool InstallQtRussianTranslation(QCoreApplication& app);

// Russian for Qt's own texts whatever the system's locale: Russian as the
// default locale (numbers, dates, file types), Qt's Russian translation,
// and the few texts of the file dialog that translation lacks. Returns
// whether Qt's translation was found.
bool UseRussianForQtTexts(QCoreApplication& app);

// Native path <-> QString. A path component that is not UTF-8 (a name from a
// CP1251 system) is shown as CP1251, which has no way back to the same bytes:
// code that must reach the file keeps the path's bytes.
QString PathToQString(const std::filesystem::path& path);
std::filesystem::path QStringToPath(const QString& path);

}  // namespace divere
