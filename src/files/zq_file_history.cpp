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
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

// The caption from its first space on, that space included; the whole
// caption when it has none.
std::string Shown(const std::string& caption) {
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

void TzqFileHistory::LoadHistory() {
  CheckMenu();
  if (!registry_.KeyExists(Key())) return;
  const int f = FirstIndex();
  if (f < 0) return;
  int next = f;
  std::vector<fs::path> seen;
  for (int n = 1; n <= FileMenu->Count(); ++n) {
    const std::optional<std::string> value = registry_.ReadString(Key(), "File" + std::to_string(n));
    if (!value) break;  // not a string: the entries found so far stay
    const fs::path path = FileOfCaption(*value);
    if (path.empty() || !FileExists(path) || next - f >= count_) continue;
    if (std::any_of(seen.begin(), seen.end(), [&](const fs::path& p) { return SameFileName(p, path); })) continue;
    MenuItem* item = FileMenu->Item(next);
    if (!item) break;
    item->SetVisible(true);
    item->SetCaption(Numbered(next - f + 1, Shown(*value)));
    ++next;
    seen.push_back(path);
    if (MenuItem* separator = FileMenu->Item(f - 1)) separator->SetVisible(true);
  }
}

void TzqFileHistory::SaveHistory() {
  CheckMenu();
  for (int k = 1; k <= count_; ++k) {
    MenuItem* slot = Slot(k);
    if (!slot || !slot->Visible()) break;
    registry_.WriteString(Key(), "File" + std::to_string(k), slot->Caption());
  }
}

void TzqFileHistory::AddFile(const fs::path& fileName) {
  CheckMenu();
  const std::string name = fileName.string();
  int found = 0;
  for (int k = 1; k <= count_; ++k) {
    MenuItem* slot = Slot(k);
    if (!slot) break;
    if (slot->Visible() && SameFileName(FileOfCaption(slot->Caption()), fileName)) {
      found = k;
      break;
    }
  }
  if (found > 0) {
    for (int k = found; k >= 2; --k) Slot(k)->SetCaption(Numbered(k, Shown(Slot(k - 1)->Caption())));
    Slot(1)->SetCaption("&1 " + name);
  } else {
    if (MenuItem* separator = FileMenu->Item(FirstIndex() - 1)) separator->SetVisible(true);
    for (int k = count_; k >= 2; --k) {
      MenuItem* slot = Slot(k);
      MenuItem* above = Slot(k - 1);
      if (!slot || !above) continue;
      slot->SetCaption(Numbered(k, Shown(above->Caption())));
      slot->SetVisible(above->Visible());
    }
    if (MenuItem* first = Slot(1)) {
      first->SetCaption("&1 " + name);
      first->SetVisible(true);
    }
  }
  SaveHistory();
}

}  // namespace divere
