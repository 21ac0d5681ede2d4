// The recent files list on a menu and a settings store of our own, against
// real files in a temporary folder.
#include "files/zq_file_history.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

#include "memory_store.h"
#include "temp_dir.h"

namespace divere {
namespace {

namespace fs = std::filesystem;

class TestItem : public MenuItem {
 public:
  explicit TestItem(std::string caption, bool visible) : caption_(std::move(caption)), visible_(visible) {}
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& c) override { caption_ = c; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool v) override { visible_ = v; }

 private:
  std::string caption_;
  bool visible_;
};

// The File menu's tail: "Экспорт", separator, five hidden slots, separator, "Выход".
class TestMenu : public Menu {
 public:
  TestMenu() {
    Add("Экспорт", true);
    Add("-", false);
    for (const char* n : {"1", "2", "3", "4", "5"}) Add(n, false);
    Add("-", true);
    Add("Выход", true);
  }
  int Count() const override { return static_cast<int>(items_.size()); }
  MenuItem* Item(int i) override { return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].get() : nullptr; }
  MenuItem* Separator() { return Item(1); }
  MenuItem* First() { return Item(2); }
  // The visible slots' captions.
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (int i = 2; i < 7; ++i)
      if (Item(i)->Visible()) shown.push_back(Item(i)->Caption());
    return shown;
  }

 private:
  void Add(const char* caption, bool visible) { items_.push_back(std::make_unique<TestItem>(caption, visible)); }
  std::vector<std::unique_ptr<TestItem>> items_;
};

const std::string kKey = "\\Software\\Keldo\\Divere\\1.0\\FileHistory";

class FileHistoryTest : public ::testing::Test {
 protected:
  std::unique_ptr<TzqFileHistory> Make() {
    auto h = std::make_unique<TzqFileHistory>(store);
    h->RegKey = "\\Software\\Keldo\\Divere\\1.0";
    h->FileMenu = &menu;
    h->FirstItem = menu.First();
    return h;
  }
  std::string File(const char* name) { return dir.Write(name, "x").string(); }

  TempDir dir;
  TestMenu menu;
  MemoryStore store;
};

TEST_F(FileHistoryTest, FirstStartShowsNothing) {
  auto h = Make();
  h->LoadHistory();
  EXPECT_TRUE(menu.Shown().empty());
  EXPECT_FALSE(menu.Separator()->Visible());
  h.reset();  // writes nothing: the list is empty
  EXPECT_EQ(store.writes, 0);
}

TEST_F(FileHistoryTest, AddFileMovesToTheTopAndRenumbers) {
  auto h = Make();
  const std::string a = File("a.nma"), b = File("b.nma"), c = File("c.nma");
  h->AddFile(a);
  EXPECT_TRUE(menu.Separator()->Visible());
  EXPECT_EQ(menu.Shown(), (std::vector<std::string>{"&1 " + a}));
  h->AddFile(b);
  h->AddFile(c);
  EXPECT_EQ(menu.Shown(), (std::vector<std::string>{"&1 " + c, "&2 " + b, "&3 " + a}));
  // Already listed: moved up, the entries above its old place renumbered.
  h->AddFile(a);
  EXPECT_EQ(menu.Shown(), (std::vector<std::string>{"&1 " + a, "&2 " + c, "&3 " + b}));
  // The same file again changes nothing.
  h->AddFile(a);
  EXPECT_EQ(menu.Shown(), (std::vector<std::string>{"&1 " + a, "&2 " + c, "&3 " + b}));
  // Every change is written at once.
  EXPECT_EQ(*store.keys[kKey]["File1"], "&1 " + a);
  EXPECT_EQ(*store.keys[kKey]["File3"], "&3 " + b);
  // A sixth file drops the oldest.
  const std::string d = File("d.nma"), e = File("e.nma"), f = File("f.nma");
  for (const auto& x : {d, e, f}) h->AddFile(x);
  EXPECT_EQ(menu.Shown(), (std::vector<std::string>{"&1 " + f, "&2 " + e, "&3 " + d, "&4 " + a, "&5 " + c}));
  EXPECT_EQ(h->Files().size(), 5u);
  // The items after the slots are untouched.
  EXPECT_EQ(menu.Item(8)->Caption(), "Выход");
}

// Names are compared as the file system compares them: on Linux, names
// differing in letter case are different files; long names are kept whole.
TEST_F(FileHistoryTest, NamesAreComparedAsTheFileSystemDoes) {
  auto h = Make();
  const std::string lower = File("task.nma"), upper = File("TASK.nma");
  h->AddFile(lower);
  h->AddFile(upper);
  EXPECT_EQ(menu.Shown().size(), 2u);
  h.reset();

  TestMenu again;
  TzqFileHistory loaded(store);
  loaded.RegKey = "\\Software\\Keldo\\Divere\\1.0";
  loaded.FileMenu = &again;
  loaded.FirstItem = again.First();
  loaded.LoadHistory();
  EXPECT_EQ(again.Shown(), (std::vector<std::string>{"&1 " + upper, "&2 " + lower}));

  // A path longer than 999 characters, in nested folders.
  fs::path deep = dir.Path();
  while (deep.string().size() < 1100) deep /= std::string(100, 'd');
  fs::create_directories(deep);
  const fs::path longName = deep / "long.nma";
  { std::ofstream(longName) << "x"; }
  loaded.AddFile(longName);
  EXPECT_EQ(loaded.Files().front(), longName);
}

// Two copies of the program share the store. Each writes its list merged
// with what the store holds then, newest first: neither drops what the
// other added, and only the list's length pushes entries out.
TEST_F(FileHistoryTest, TwoCopiesKeepEachOthersEntries) {
  const std::string a = File("a.nma"), b = File("b.nma"), c = File("c.nma");
  store.keys[kKey]["File1"] = "&1 " + a;
  auto copyA = Make();
  copyA->LoadHistory();
  TestMenu menuB;
  auto copyB = std::make_unique<TzqFileHistory>(store);
  copyB->RegKey = "\\Software\\Keldo\\Divere\\1.0";
  copyB->FileMenu = &menuB;
  copyB->FirstItem = menuB.First();
  copyB->LoadHistory();

  // B opens b and ends; A, still showing only a, ends after it.
  copyB->AddFile(b);
  copyB.reset();
  copyA.reset();
  EXPECT_EQ(*store.keys[kKey]["File1"], "&1 " + b);
  EXPECT_EQ(*store.keys[kKey]["File2"], "&2 " + a);

  // A copy that opens a file later shows the other copy's entries too.
  copyA = Make();
  copyA->LoadHistory();
  store.keys[kKey]["File1"] = "&1 " + c;  // another copy's write meanwhile
  store.keys[kKey]["File2"] = "&2 " + b;
  store.keys[kKey]["File3"] = "&3 " + a;
  const std::string d = File("d.nma");
  copyA->AddFile(d);
  EXPECT_EQ(menu.Shown(), (std::vector<std::string>{"&1 " + d, "&2 " + c, "&3 " + b, "&4 " + a}));
  EXPECT_EQ(*store.keys[kKey]["File4"], "&4 " + a);

  // Five files opened elsewhere push this copy's older ones out; closing
  // this copy does not bring them back.
  for (const char* name : {"e1", "e2", "e3", "e4", "e5"}) store.keys[kKey][std::string("File") + name[1]] = std::string("&") + name[1] + " " + File(name);
  copyA.reset();
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(*store.keys[kKey]["File" + std::to_string(n)], "&" + std::to_string(n) + " " + (dir / ("e" + std::to_string(n))).string());
}

TEST_F(FileHistoryTest, LoadDropsVanishedFilesAndRepeats) {
  const std::string a = File("a.nma"), b = File("b.nma"), c = File("c.nma");
  auto& values = store.keys[kKey];
  values["File1"] = "&1 " + a;
  values["File2"] = "&2 " + (dir / "gone.nma").string();
  values["File3"] = "&3 " + a;
  values["File4"] = "&4 " + b;
  values["File5"] = "&5 " + c;
  auto h = Make();
  h->LoadHistory();
  EXPECT_EQ(menu.Shown(), (std::vector<std::string>{"&1 " + a, "&2 " + b, "&3 " + c}));
  EXPECT_TRUE(menu.Separator()->Visible());
}

TEST_F(FileHistoryTest, LoadShowsAtMostCountEntries) {
  auto& values = store.keys[kKey];
  for (int n = 1; n <= 8; ++n) values["File" + std::to_string(n)] = "&" + std::to_string(n) + " " + File(("f" + std::to_string(n)).c_str());
  auto h = Make();
  h->LoadHistory();
  ASSERT_EQ(menu.Shown().size(), 5u);
  EXPECT_EQ(h->Files().back(), dir / "f5");
}

// A value that is not a string ends the loading with what was found so far;
// garbage captions are skipped without a word.
TEST_F(FileHistoryTest, GarbageLoadsAPartialList) {
  const std::string a = File("a.nma"), b = File("b.nma");
  auto& values = store.keys[kKey];
  values["File1"] = "&1 " + a;
  values["File2"] = "мусор";
  values["File3"] = "";
  values["File4"] = std::nullopt;
  values["File5"] = "&5 " + b;
  auto h = Make();
  h->LoadHistory();
  EXPECT_EQ(menu.Shown(), (std::vector<std::string>{"&1 " + a}));
}

TEST_F(FileHistoryTest, MenuSettingsAreRequired) {
  TzqFileHistory h(store);
  for (int i = 0; i < 3; ++i) {
    try {
      if (i == 0) h.LoadHistory();
      if (i == 1) h.SaveHistory();
      if (i == 2) h.AddFile("/x");
      ADD_FAILURE() << "no error";
    } catch (const EFileHistoryError& e) {
      EXPECT_STREQ(e.what(), "Error: FileMenu not set");
    }
  }
  h.FileMenu = &menu;
  try {
    h.LoadHistory();
    ADD_FAILURE() << "no error";
  } catch (const EFileHistoryError& e) {
    EXPECT_STREQ(e.what(), "Error: FirstItem not set");
  }
  h.SetCount(0);
  EXPECT_EQ(h.Count(), 5);
  h.SetCount(3);
  EXPECT_EQ(h.Count(), 3);
}

}  // namespace
}  // namespace divere
