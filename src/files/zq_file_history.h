#pragma once
// The recent files list: the last task files opened or saved, newest first,
// kept in a run of items of an existing menu and in the settings store
// between runs of the program.
//
// The slots are `Count` consecutive items of `FileMenu` beginning with
// `FirstItem`; the item just before `FirstItem` is the list's separator. An
// entry is a visible slot captioned "&<number> <full path>"; visible slots are
// always the first ones. The store holds the captions under `RegKey` +
// "\FileHistory", as the values "File1", "File2", ...

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/menu_items.h"
#include "platform/settings_store.h"

namespace divere {

// A component used without a setting it needs.
class EFileHistoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether two names name the same file as the file system compares names:
// exactly on Linux, without regard to letter case on Windows.
bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b);

class TzqFileHistory {
 public:
  explicit TzqFileHistory(SettingsStore& registry) : registry_(registry) {}
  // Writes the list back (SaveHistory); a failure is not reported.
  ~TzqFileHistory();
  TzqFileHistory(const TzqFileHistory&) = delete;
  TzqFileHistory& operator=(const TzqFileHistory&) = delete;

  std::string RegKey;
  Menu* FileMenu = nullptr;
  MenuItem* FirstItem = nullptr;
  int Count() const { return count_; }
  // 0 or less is ignored; the number in a caption is one digit, so at most 9.
  void SetCount(int count);

  // Fills the slots from the store: files that no longer exist and repeated
  // names are left out, the rest close up from slot 1.
  void LoadHistory();
  // Writes the list to the store, merged with what the store holds now:
  // another copy of the program may have written since. The store's
  // entries, newest first, then this copy's entries that it lacks, with
  // no name twice and at most Count in all; the slots then show that list.
  // So a copy never drops an entry another copy added.
  void SaveHistory();
  // Puts `fileName` into slot 1, moving the other entries down, and writes
  // the list back at once (merged as SaveHistory merges), so a crash loses
  // nothing.
  void AddFile(const std::filesystem::path& fileName);

  // The file of a slot's caption: the caption from its fourth character on.
  static std::filesystem::path FileOfCaption(const std::string& caption);
  // The files of the visible slots, newest first.
  std::vector<std::filesystem::path> Files();

 private:
  // A file of the list and the caption's part that shows it (from its
  // first space on).
  struct Entry {
    std::filesystem::path file;
    std::string shown;
  };

  void CheckMenu() const;
  // The store's entries as LoadHistory takes them, at most Count; a file
  // that has gone is kept when `keep` holds it.
  std::vector<Entry> ReadStore(const std::vector<Entry>& keep);
  // The entries of the visible slots.
  std::vector<Entry> Shown();
  static bool Contains(const std::vector<Entry>& entries, const std::filesystem::path& file);
  // Shows `entries` in the slots from slot 1 and hides the rest.
  void Show(const std::vector<Entry>& entries);
  // Writes the list merged with the store's, with `added` first if given.
  void Merge(const Entry* added);
  int FirstIndex();
  MenuItem* Slot(int k);  // slot k, 1-based; null past the menu's end
  static std::string Numbered(int k, const std::string& caption);
  std::string Key() const { return RegKey + "\\FileHistory"; }

  SettingsStore& registry_;
  int count_ = 5;
};

}  // namespace divere
