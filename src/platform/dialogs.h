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

// A file dialog. Filter is in the form "Name|*.ext|Name|*.*" (pairs of a
// caption and a pattern list; patterns separated by ';').
struct FileDialogRequest {
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;  // 1-based pair of Filter selected at first
  std::filesystem::path InitialDir;
  std::filesystem::path FileName;
  std::string DefaultExt;  // without the dot; appended when the name has none
  bool OverwritePrompt = false;
  bool FileMustExist = false;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box with the kind's caption; `defaultButton` has the focus.
  virtual DialogButton MessageBox(MessageKind kind, const std::string& text, MessageButtons buttons,
                                  DialogButton defaultButton) = 0;
  DialogButton MessageBox(MessageKind kind, const std::string& text,
                          MessageButtons buttons = MessageButtons::Ok) {
    return MessageBox(kind, text, buttons, FirstButton(buttons));
  }

  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::filesystem::path> OpenFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> SaveFile(const FileDialogRequest& request) = 0;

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
