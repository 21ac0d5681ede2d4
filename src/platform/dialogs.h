#pragma once
// Every message box and every file dialog of the program goes through this
// interface. The program installs the Qt implementation (qt_dialogs.h); tests
// install the scripted fake (fake_dialogs.h), so no test waits on a real box.
// Texts are UTF-8; paths are native paths.

#include <filesystem>
#include <optional>
#include <string>

namespace divere {

enum class MessageKind { Information, Warning, Error, Confirmation };
enum class MessageButtons { Ok, YesNo, YesNoCancel, OkCancel };
// The button that closed a box. Closing a box by its close button or Esc
// gives Cancel (or No, or OK, when the box has no Cancel button).
enum class DialogButton { Ok, Yes, No, Cancel };

// What a file dialog checks before it accepts a name.
struct FileDialogOptions {
  bool PathMustExist = false;     // the folder of the chosen name must exist
  bool FileMustExist = false;     // the chosen file must exist (open dialogs)
  bool OverwritePrompt = false;   // ask before an existing file is chosen for saving
  bool NoReadOnlyReturn = false;  // a file the user may not write cannot be chosen
  bool HideReadOnly = false;      // no "open read-only" choice (there is none on Qt)
};

// A file dialog. Filter is in the form "Name|*.ext|Name|*.*" (pairs of a
// caption and a pattern list; patterns separated by ';').
struct FileDialogRequest : FileDialogOptions {
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;  // 1-based pair of Filter selected at first
  std::filesystem::path InitialDir;
  std::filesystem::path FileName;
  std::string DefaultExt;  // without the dot; appended when the name has none
  int HelpContext = 0;     // kept for the help system; Qt's dialogs have none
  // When set, receives the 1-based pair of Filter chosen when the dialog closed.
  int* ChosenFilter = nullptr;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box with the kind's caption; `defaultButton` has the focus and
  // Enter presses it. `detail`, when not empty, is shown beneath the text
  // (for instance the system's reason for a failure).
  virtual DialogButton MessageBox(MessageKind kind, const std::string& text, MessageButtons buttons,
                                  DialogButton defaultButton, const std::string& detail) = 0;
  DialogButton MessageBox(MessageKind kind, const std::string& text, MessageButtons buttons,
                          DialogButton defaultButton) {
    return MessageBox(kind, text, buttons, defaultButton, std::string());
  }
  DialogButton MessageBox(MessageKind kind, const std::string& text,
                          MessageButtons buttons = MessageButtons::Ok) {
    return MessageBox(kind, text, buttons, FirstButton(buttons));
  }

  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::filesystem::path> OpenFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> SaveFile(const FileDialogRequest& request) = 0;
  // A folder chosen by the user, or nothing when cancelled; of the request
  // only Title and InitialDir count.
  virtual std::optional<std::filesystem::path> ChooseFolder(const FileDialogRequest& request) = 0;

  static DialogButton FirstButton(MessageButtons buttons) {
    switch (buttons) {
      case MessageButtons::YesNo:
      case MessageButtons::YesNoCancel: return DialogButton::Yes;
      case MessageButtons::Ok:
      case MessageButtons::OkCancel: break;
    }
    return DialogButton::Ok;
  }
};

}  // namespace divere
