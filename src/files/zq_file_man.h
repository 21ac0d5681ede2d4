#pragma once
// The file manager component: the New, Open, Save and Save As workflow of an
// editing window, with the unsaved-changes question, the open and save
// dialogs and the default extension. It knows nothing of the document: it
// calls its owner back to create, read and write it. Optionally it keeps
// several documents in the tabs of a tab control (multi-file mode).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace divere {

class TzqFileMan;

// A tab control as the file manager sees it, one tab per document. Selecting
// a tab by program calls no event; the component calls OnChanging and
// OnChange itself, with itself as the sender.
class FileTabs {
 public:
  virtual ~FileTabs();

  virtual int TabCount() const = 0;
  virtual int TabIndex() const = 0;  // -1: no tab
  virtual void SetTabIndex(int index) = 0;
  virtual std::string TabCaption(int index) const = 0;
  virtual void SetTabCaption(int index, const std::string& caption) = 0;
  virtual void AddTab(const std::string& caption) = 0;
  virtual void DeleteTab(int index) = 0;

  std::function<void(TzqFileMan& sender, bool& allowChange)> OnChanging;
  std::function<void(TzqFileMan& sender)> OnChange;

 private:
  friend class TzqFileMan;
  std::vector<TzqFileMan*> users_;  // components that refer to this control
};

// A message box whose focused button is the given one rather than the
// default of its buttons; returns the button pressed. `helpContext` is kept
// for a help system.
DialogButton MessageDlgDef(Dialogs& dialogs, const std::string& message, MessageKind kind, MessageButtons buttons,
                           int helpContext, DialogButton focused, const std::string& detail = {});

// The extension part of a default extension: from its last "." on (".nma"
// for "*.nma"); empty when it has no ".".
std::string ExtensionPart(const std::string& defaultExt);

class TzqFileMan {
 public:
  explicit TzqFileMan(Dialogs& dialogs);
  ~TzqFileMan();
  TzqFileMan(const TzqFileMan&) = delete;
  TzqFileMan& operator=(const TzqFileMan&) = delete;

  // ---- properties
  std::string CheckMsg = "Текст программы не был записан на диск. Записать?";  // "%s": the file's name
  std::string DefaultExt;  // for both dialogs, e.g. "*.nma"
  std::string Filter;      // "Name|*.ext|Name|*.*"
  int FilterIndex = 1;
  int HelpContext = 0;
  std::filesystem::path InitialDir;
  std::string OpenTitle;
  std::string SaveTitle;
  bool MultiFile = false;
  FileDialogOptions OpenOptions;
  FileDialogOptions SaveOptions;
  FileTabs* TabControl() const { return tabs_; }
  void SetTabControl(FileTabs* tabs);

  // ---- events; an unassigned event is skipped
  // New: set up an empty document. The name comes in empty; in multi-file
  // mode the value left in it captions the new tab.
  std::function<void(TzqFileMan& sender, std::string& fileName)> OnReadyCreate;
  // Open: read the document; true when it was read. `dataStream` is used
  // only in multi-file mode, where the new tab keeps it.
  std::function<bool(TzqFileMan& sender, const std::filesystem::path& fileName, std::string& dataStream)>
      OnReadyOpen;
  // Save and Save As: true when the document is to count as saved under the name.
  std::function<bool(TzqFileMan& sender, const std::filesystem::path& fileName)> OnReadySave;
  // Whenever FileName is set.
  std::function<void(TzqFileMan& sender, const std::filesystem::path& fileName)> OnNameChanged;
  // The name put into CheckMsg, which the handler may change.
  std::function<void(TzqFileMan& sender, std::string& fileName)> OnGetFileName;
  // Multi-file mode: before the current tab is removed.
  std::function<void(TzqFileMan& sender)> OnCloseFile;

  // ---- state
  bool Modified() const { return modified_; }
  // The document has changed: the only way the owner marks it.
  void MarkModified() { modified_ = true; }
  // For the owner that has put the document away by other means.
  void ClearModified() { modified_ = false; }
  const std::filesystem::path& FileName() const { return fileName_; }
  void SetFileName(const std::filesystem::path& name);

  // One entry per tab in multi-file mode: the file's name (empty for a new
  // document) and what the component keeps for it: the byte "0", then the
  // data the owner gave when it was opened.
  struct FileEntry {
    std::filesystem::path FileName;
    std::string Stream;
  };
  const std::vector<FileEntry>& Files() const { return files_; }

  // The dialogs as last set up.
  const FileDialogRequest& OpenDialog() const { return openDialog_; }
  const FileDialogRequest& SaveDialog() const { return saveDialog_; }

  // ---- operations
  bool IsMultiFile() const { return MultiFile && tabs_ != nullptr; }
  // Asks about unsaved changes: Yes (and saved), No or Cancel; OK when there
  // was nothing to ask. Yes whose save is cancelled or fails gives Cancel.
  DialogButton QuerySave();
  void New();
  bool Open() { return OpenFile({}); }
  bool OpenFile(std::filesystem::path name);
  // Writes under the current name; without one, or when that write is
  // refused or fails, Save As follows.
  bool Save();
  bool SaveAs() { return SaveFile(false); }
  bool SaveFile(bool useCurrentName);
  bool CanCloseFile() { return QuerySave() != DialogButton::Cancel; }
  bool CloseQuery();
  void CloseFile();

 private:
  friend class FileTabs;
  void TabControlRemoved(FileTabs* tabs);
  FileDialogRequest DialogRequest(const std::string& title, const FileDialogOptions& options) const;
  // Multi-file mode, before another document comes: an untouched single new
  // tab goes; otherwise the owner is told to put the current one away.
  void LeaveCurrentTab();
  void SelectTab(int index);

  Dialogs& dialogs_;
  FileTabs* tabs_ = nullptr;
  bool modified_ = false;
  std::filesystem::path fileName_;
  FileDialogRequest openDialog_;
  FileDialogRequest saveDialog_;
  std::vector<FileEntry> files_;
};

}  // namespace divere
