/*
 * Keeps a recent-files list as a run of up to count_ menu items in FileMenu starting at FirstItem,
 * with a separator as the item before it, and mirrors it in the registry under Key() as values
 * File1, File2 and so on holding the numbered captions. LoadHistory fills the menu from the store;
 * AddFile and SaveHistory, which the destructor also runs, merge the menu with what the store
 * holds now, show the result and write it back. A caption is "&k" followed by its shown part, and
 * the file is read back from its fourth character on. Every public call except SetCount first
 * checks, through CheckMenu, that FileMenu and FirstItem are set, and throws otherwise.
 */
#include "files/zq_file_history.h"

#include <algorithm>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <cwctype>
#endif

namespace divere {

namespace fs = std::filesystem;

bool SameFileName(const fs::path& a, const fs::path& b) {
#if defined(_WIN32)
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  // On Windows the names are compared letter by letter through towupper, so "A.NMA" and "a.nma"
  // count as one file.
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](wchar_t c, wchar_t d) {
           return std::towupper(c) == std::towupper(d);
         });
#else
  return a.native() == b.native();
#endif
}

namespace {

bool FileExists(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // A path whose status cannot be read counts as missing, and so does a folder.
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

// The caption from its first space on, that space included; the whole
// caption when it has none.
std::string ShownPart(const std::string& caption) {
  const std::size_t space = caption.find(' ');
  return space == std::string::npos ? caption : caption.substr(space);
}

}  // namespace

TzqFileHistory::~TzqFileHistory() {
  try {
    SaveHistory();
  } catch (...) {
    // A list without its menu has nothing to write.
  }
}

void TzqFileHistory::SetCount(int count) {
  if (count <= 0) return;
  // A count of zero or less leaves the old one in place; more than 9 is cut to 9, so each number
  // after "&" stays one digit.
  count_ = std::min(count, 9);
}

void TzqFileHistory::CheckMenu() const {
  if (!FileMenu) throw EFileHistoryError("Error: FileMenu not set");
  if (!FirstItem) throw EFileHistoryError("Error: FirstItem not set");
}

int TzqFileHistory::FirstIndex() { return FileMenu->IndexOf(FirstItem); }

MenuItem* TzqFileHistory::Slot(int k) {
  const int f = FirstIndex();
  if (f < 0) return nullptr;
  return FileMenu->Item(f + k - 1);
}

std::string TzqFileHistory::Numbered(int k, const std::string& shown) { return "&" + std::to_string(k) + shown; }

fs::path TzqFileHistory::FileOfCaption(const std::string& caption) {
  // With "&1 " being three characters, "&1 C:\a.nma" gives "C:\a.nma"; a caption of three
  // characters or fewer gives an empty path.
  return caption.size() > 3 ? fs::path(caption.substr(3)) : fs::path();
}

std::vector<fs::path> TzqFileHistory::Files() {
  CheckMenu();
  std::vector<fs::path> files;
  for (int k = 1; k <= count_; ++k) {
    MenuItem* slot = Slot(k);
    if (!slot || !slot->Visible()) break;
    files.push_back(FileOfCaption(slot->Caption()));
  }
  return files;
}

std::vector<TzqFileHistory::Entry> TzqFileHistory::ReadStore(const std::vector<Entry>& keep) {
  std::vector<Entry> entries;
  if (!registry_.KeyExists(Key())) return entries;
  for (int n = 1; n <= FileMenu->Count() && static_cast<int>(entries.size()) < count_; ++n) {
    const std::optional<std::string> value = registry_.ReadString(Key(), "File" + std::to_string(n));
    // Empty names, names already taken and files gone from the disk are skipped, unless the file
    // is in `keep`; at most count_ entries are taken.
    if (!value) break;  // not a string: the entries found so far stay
    Entry entry{FileOfCaption(*value), ShownPart(*value)};
    if (entry.file.empty() || Contains(entries, entry.file)) continue;
    if (!FileExists(entry.file) && !Contains(keep, entry.file)) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<TzqFileHistory::Entry> TzqFileHistory::Shown() {
  std::vector<Entry> entries;
  for (int k = 1; k <= count_; ++k) {
    MenuItem* slot = Slot(k);
    if (!slot || !slot->Visible()) break;
    entries.push_back({FileOfCaption(slot->Caption()), ShownPart(slot->Caption())});
  }
  return entries;
}

bool TzqFileHistory::Contains(const std::vector<Entry>& entries, const fs::path& file) {
  return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return SameFileName(e.file, file); });
}

void TzqFileHistory::Show(const std::vector<Entry>& entries) {
  const int f = FirstIndex();
  if (f < 0) return;
  for (int k = 1; k <= count_; ++k) {
    MenuItem* slot = Slot(k);
    if (!slot) break;
    // Slots past the last entry are hidden; Files and Shown stop at the first hidden slot.
    const bool used = k <= static_cast<int>(entries.size());
    if (used) slot->SetCaption(Numbered(k, entries[static_cast<std::size_t>(k - 1)].shown));
    slot->SetVisible(used);
  }
  // The separator is only ever shown here, never hidden.
  if (!entries.empty())
    if (MenuItem* separator = FileMenu->Item(f - 1)) separator->SetVisible(true);
}

void TzqFileHistory::LoadHistory() {
  CheckMenu();
  if (!registry_.KeyExists(Key()) || FirstIndex() < 0) return;
  const std::vector<Entry> entries = ReadStore({});
  if (!entries.empty()) Show(entries);
}

void TzqFileHistory::Merge(const Entry* added) {
  // What this copy shows goes after what the store holds now, so that an
  // entry another running copy wrote meanwhile is kept and stays in its place.
  const std::vector<Entry> own = Shown();
  std::vector<Entry> merged;
  if (added) merged.push_back(*added);
  // Added entry first, then the store's, then this copy's; the first occurrence of a file wins.
  // With count_ 3, added C, store [A, B] and own [B, D], the result is [C, A, B].
  for (std::vector<Entry> part : {ReadStore(own), own}) {
    for (Entry& e : part)
      if (static_cast<int>(merged.size()) < count_ && !Contains(merged, e.file)) merged.push_back(std::move(e));
  }
  // Only File1 to FileN for N merged entries are written; values numbered beyond N stay in the
  // store untouched.
  if (merged.empty()) return;
  Show(merged);
  for (std::size_t k = 0; k < merged.size(); ++k) {
    const int n = static_cast<int>(k) + 1;
    registry_.WriteString(Key(), "File" + std::to_string(n), Numbered(n, merged[k].shown));
  }
}

void TzqFileHistory::SaveHistory() {
  CheckMenu();
  Merge(nullptr);
}

void TzqFileHistory::AddFile(const fs::path& fileName) {
  CheckMenu();
  // The shown part begins with a space, so the caption reads "&1 " followed by the path, which
  // FileOfCaption gives back.
  const Entry added{fileName, " " + fileName.string()};
  Merge(&added);
}

}  // namespace divere
