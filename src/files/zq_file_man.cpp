/*
 * Carries out the file manager's commands around the owner's callbacks. New, OpenFile and SaveFile
 * each set up a question or dialog and call the matching OnReady handler. Only on success do they
 * update the name and the modified flag, and in multi-file mode the document's entry and tab.
 * QuerySave guards commands that would drop unsaved changes, and Save falls back on Save As. A
 * FileTabs control and the components using it point at each other; SetTabControl and the
 * control's destructor keep both sides in step.
 */
#include "files/zq_file_man.h"

#include <algorithm>

#include "files/zq_file_history.h"

namespace divere {

namespace fs = std::filesystem;

FileTabs::~FileTabs() {
  // The components forget a control that goes away.
  const std::vector<TzqFileMan*> users = users_;
  for (TzqFileMan* user : users) user->TabControlRemoved(this);
}

DialogButton MessageDlgDef(Dialogs& dialogs, const std::string& message, MessageKind kind, MessageButtons buttons,
                           int /*helpContext*/, DialogButton focused, const std::string& detail) {
  // helpContext is dropped here; only the focused button is passed on.
  return dialogs.MessageBox(kind, message, buttons, focused, detail);
}

std::string ExtensionPart(const std::string& defaultExt) {
  // The last dot counts: "*.nma" gives ".nma", "a.b.c" gives ".c", "nma" gives "".
  const std::size_t dot = defaultExt.rfind('.');
  return dot == std::string::npos ? std::string() : defaultExt.substr(dot);
}

TzqFileMan::TzqFileMan(Dialogs& dialogs) : dialogs_(dialogs) {}

// Unregisters from the control, so the control's destructor never calls back into a destroyed
// component.
TzqFileMan::~TzqFileMan() { SetTabControl(nullptr); }

void TzqFileMan::SetTabControl(FileTabs* tabs) {
  // Setting the same control again returns early, so users_ never holds this component twice.
  if (tabs_ == tabs) return;
  if (tabs_) std::erase(tabs_->users_, this);
  tabs_ = tabs;
  if (tabs_) tabs_->users_.push_back(this);
}

void TzqFileMan::TabControlRemoved(FileTabs* tabs) {
  if (tabs_ != tabs) return;
  std::erase(tabs_->users_, this);
  tabs_ = nullptr;
}

void TzqFileMan::SetFileName(const fs::path& name) {
  fileName_ = name;
  // Fires on every call, even when the name is unchanged.
  if (OnNameChanged) OnNameChanged(*this, fileName_);
}

FileDialogRequest TzqFileMan::DialogRequest(const std::string& title, const FileDialogOptions& options) const {
  FileDialogRequest r;
  // Copies the options part first; the fields below then overwrite what the options might hold.
  static_cast<FileDialogOptions&>(r) = options;
  r.Title = title;
  r.Filter = Filter;
  r.FilterIndex = FilterIndex;
  r.HelpContext = HelpContext;
  r.InitialDir = InitialDir;
  // The dialogs take the extension without its dot.
  const std::string ext = ExtensionPart(DefaultExt);
  // "*.nma" gives "nma". A value with no dot, such as "nma", is passed on unchanged.
  r.DefaultExt = ext.empty() ? DefaultExt : ext.substr(1);
  return r;
}

DialogButton TzqFileMan::QuerySave() {
  if (!modified_) return DialogButton::Ok;
  std::string text = CheckMsg;
  if (const std::size_t at = CheckMsg.find("%s"); at != std::string::npos) {
    std::string name = fileName_.filename().string();
    // A new document has no file name, so its tab caption stands in when a tab is selected.
    if (name.empty() && IsMultiFile() && tabs_->TabIndex() >= 0) name = tabs_->TabCaption(tabs_->TabIndex());
    if (OnGetFileName) OnGetFileName(*this, name);
    // Only the first "%s" is replaced.
    text = CheckMsg.substr(0, at) + name + CheckMsg.substr(at + 2);
  }
  const DialogButton answer =
      MessageDlgDef(dialogs_, text, MessageKind::Warning, MessageButtons::YesNoCancel, HelpContext, DialogButton::Yes);
  // Yes whose save did not happen must not let the command go on and lose
  // the changes.
  if (answer == DialogButton::Yes && !Save()) return DialogButton::Cancel;
  return answer;
}

void TzqFileMan::SelectTab(int index) {
  // Selecting by program raises no event, so OnChange is called here with this component as
  // sender.
  tabs_->SetTabIndex(index);
  if (tabs_->OnChange) tabs_->OnChange(*this);
}

void TzqFileMan::LeaveCurrentTab() {
  // A single untouched new tab is dropped rather than kept beside the incoming document.
  if (tabs_->TabCount() == 1 && fileName_.empty() && !modified_ && !files_.empty()) {
    files_.erase(files_.begin());
    tabs_->DeleteTab(0);
    return;
  }
  bool allowChange = true;
  if (tabs_->OnChanging) tabs_->OnChanging(*this, allowChange);
}

void TzqFileMan::New() {
  // In multi-file mode there is no question, since the current document stays in its own tab.
  if (!IsMultiFile() && QuerySave() == DialogButton::Cancel) return;
  if (!OnReadyCreate) return;
  const bool multi = IsMultiFile();
  if (multi) LeaveCurrentTab();
  std::string name;
  OnReadyCreate(*this, name);
  if (multi && tabs_) {
    // A new document has no name and only the leading "0" as its stream.
    files_.push_back({fs::path(), std::string("0")});
    tabs_->AddTab(name);
    SelectTab(tabs_->TabCount() - 1);
  }
  modified_ = false;
  SetFileName({});
}

bool TzqFileMan::OpenFile(fs::path name) {
  // The dialog is set up on every call, so OpenDialog shows the last request even when the command
  // ends early.
  if (!MultiFile && QuerySave() == DialogButton::Cancel) return false;
  openDialog_ = DialogRequest(OpenTitle, OpenOptions);
  if (name.empty()) {
    std::optional<fs::path> chosen = dialogs_.OpenFile(openDialog_);
    if (!chosen) return false;
    name = std::move(*chosen);
  }
  openDialog_.FileName = name;
  if (!OnReadyOpen) return false;
  const bool multi = IsMultiFile();
  if (multi) {
    const auto open = std::find_if(files_.begin(), files_.end(),
                                   [&](const FileEntry& e) { return SameFileName(e.FileName, name); });
    // A file already open is not read again; its tab is brought forward, and false reports that
    // nothing new was opened.
    if (open != files_.end()) {
      const int index = static_cast<int>(open - files_.begin());
      if (index != tabs_->TabIndex()) SelectTab(index);
      return false;
    }
    LeaveCurrentTab();
  }
  std::string data;
  if (!OnReadyOpen(*this, name, data)) return false;
  if (multi && tabs_) {
    files_.push_back({name, "0" + data});
    tabs_->AddTab(name.filename().string());
    // SetTabIndex rather than SelectTab, so OnChange is not called for an opened file.
    tabs_->SetTabIndex(tabs_->TabCount() - 1);
  }
  SetFileName(name);
  modified_ = false;
  return true;
}

bool TzqFileMan::SaveFile(bool useCurrentName) {
  saveDialog_ = DialogRequest(SaveTitle, SaveOptions);
  const std::string ext = ExtensionPart(DefaultExt);
  saveDialog_.FileName = fileName_;
  // A name with the default extension is shown without it.
  if (!ext.empty() && fileName_.extension().string() == ext) saveDialog_.FileName.replace_extension();

  fs::path target;
  const bool current = useCurrentName && !fileName_.empty();
  if (!current) {
    std::optional<fs::path> chosen = dialogs_.SaveFile(saveDialog_);
    if (!chosen) return false;
    target = std::move(*chosen);
  }
  if (!OnReadySave) return false;
  if (current) target = fileName_;
  // "prog" from the dialog becomes "prog.nma"; a name with any extension is kept as typed.
  if (!target.has_extension() && !ext.empty()) target += ext;
  saveDialog_.FileName = target;
  if (!OnReadySave(*this, target)) return false;
  if (IsMultiFile()) {
    const int index = tabs_->TabIndex();
    if (index >= 0) {
      tabs_->SetTabCaption(index, target.filename().string());
      if (index < static_cast<int>(files_.size())) files_[static_cast<std::size_t>(index)].FileName = target;
    }
  }
  SetFileName(target);
  modified_ = false;
  return true;
}

bool TzqFileMan::Save() {
  // A document without a name goes straight to Save As: its dialog is shown
  // once, and cancelling it ends the command.
  if (fileName_.empty()) return SaveAs();
  if (SaveFile(true)) return true;
  // The handler refused the current name or failed, so the user is asked for another.
  return SaveAs();
}

bool TzqFileMan::CloseQuery() {
  if (!IsMultiFile()) return CanCloseFile();
  bool result = true;
  // Each pass asks about the current tab and then closes it; the first Cancel stops the loop and
  // leaves the remaining tabs open.
  while (tabs_ && tabs_->TabCount() > 0) {
    result = CanCloseFile();
    if (!result) break;
    CloseFile();
  }
  return result;
}

void TzqFileMan::CloseFile() {
  if (!IsMultiFile()) return;
  if (OnCloseFile) OnCloseFile(*this);
  if (!tabs_) return;
  const int i = tabs_->TabIndex();
  if (i < 0 || i >= tabs_->TabCount()) return;
  // The entry goes before the tab, so the indexes of both stay aligned.
  if (i < static_cast<int>(files_.size())) files_.erase(files_.begin() + i);
  tabs_->DeleteTab(i);
  if (tabs_->TabCount() == 0) return;
  // The tab that took the closed one's place, or the new last one.
  SelectTab(std::min(i, tabs_->TabCount() - 1));
}

}  // namespace divere
