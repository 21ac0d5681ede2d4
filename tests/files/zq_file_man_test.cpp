// The file manager component on its own: the unsaved-changes question, the
// dialogs it sets up, the names it settles on, and multi-file mode against a
// small tab model.
#include "files/zq_file_man.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/fake_dialogs.h"

namespace divere {
namespace {

namespace fs = std::filesystem;

// An owner that records what it was asked to do.
struct Owner {
  std::vector<std::string> calls;
  bool openResult = true;
  bool saveResult = true;
  std::string openData = "data";
  std::string createdName;

  void Attach(TzqFileMan& m) {
    m.OnReadyCreate = [this](TzqFileMan&, std::string& name) {
      calls.push_back("create");
      name = createdName;
    };
    m.OnReadyOpen = [this](TzqFileMan&, const fs::path& name, std::string& data) {
      calls.push_back("open " + name.string());
      data = openData;
      return openResult;
    };
    m.OnReadySave = [this](TzqFileMan&, const fs::path& name) {
      calls.push_back("save " + name.string());
      return saveResult;
    };
    m.OnNameChanged = [this](TzqFileMan&, const fs::path& name) { calls.push_back("name " + name.string()); };
  }
};

class FileManTest : public ::testing::Test {
 protected:
  FileManTest() {
    man.CheckMsg = "Алгорифм не был записан на диск. Записать?";
    man.DefaultExt = "*.nma";
    man.Filter = "Нормальные алгорифмы Дивере (*.nma)|*.nma|Все файлы (*.*)|*.*";
    man.OpenTitle = "Загрузка";
    man.SaveTitle = "Сохранение";
    man.InitialDir = "/start/";
    man.OpenOptions.PathMustExist = man.OpenOptions.FileMustExist = true;
    owner.Attach(man);
  }
  FakeDialogs dialogs;
  TzqFileMan man{dialogs};
  Owner owner;
};

TEST_F(FileManTest, StartsUnnamedAndUnchanged) {
  TzqFileMan fresh(dialogs);
  EXPECT_FALSE(fresh.Modified());
  EXPECT_TRUE(fresh.FileName().empty());
  EXPECT_EQ(fresh.CheckMsg, "Текст программы не был записан на диск. Записать?");
  EXPECT_EQ(fresh.FilterIndex, 1);
  EXPECT_FALSE(fresh.IsMultiFile());
  EXPECT_EQ(fresh.QuerySave(), DialogButton::Ok);
  EXPECT_TRUE(dialogs.Messages.empty());
}

// The question: its text, kind, buttons and focused button, and what each
// answer gives. Yes saves first; a save that does not happen gives Cancel.
TEST_F(FileManTest, QuerySaveAnswers) {
  struct Case {
    DialogButton answer;
    bool named;
    bool saveResult;
    std::optional<fs::path> saveAsChoice;
    DialogButton result;
    bool modifiedAfter;
  };
  const Case cases[] = {
      {DialogButton::No, true, true, {}, DialogButton::No, true},
      {DialogButton::Cancel, true, true, {}, DialogButton::Cancel, true},
      {DialogButton::Yes, true, true, {}, DialogButton::Yes, false},
      // The write fails and Save As is cancelled: the command must stop.
      {DialogButton::Yes, true, false, std::nullopt, DialogButton::Cancel, true},
      // No name: the save dialog is cancelled.
      {DialogButton::Yes, false, true, std::nullopt, DialogButton::Cancel, true},
      {DialogButton::Yes, false, true, fs::path("/d/new"), DialogButton::Yes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.answer) << " named " << c.named << " save "
                                    << c.saveResult);
    TzqFileMan m(dialogs);
    m.CheckMsg = man.CheckMsg;
    m.DefaultExt = "*.nma";
    Owner o;
    o.saveResult = c.saveResult;
    o.Attach(m);
    if (c.named) m.SetFileName("/d/task.nma");
    m.MarkModified();
    dialogs.Messages.clear();
    dialogs.SaveRequests.clear();
    dialogs.Answers = {c.answer};
    dialogs.SaveAnswers = {c.saveAsChoice};
    EXPECT_EQ(m.QuerySave(), c.result);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "Алгорифм не был записан на диск. Записать?");
    EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Warning);
    EXPECT_EQ(dialogs.Messages[0].Buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(dialogs.Messages[0].Default, DialogButton::Yes);
    EXPECT_EQ(m.Modified(), c.modifiedAfter);
    // A dialog is shown at most once per answer.
    EXPECT_LE(dialogs.SaveRequests.size(), 1u);
  }
}

TEST_F(FileManTest, CheckMsgNamesTheFile) {
  man.CheckMsg = "Сохранить %s?";
  man.SetFileName("/d/задача.nma");
  man.MarkModified();
  dialogs.Answers = {DialogButton::No};
  EXPECT_EQ(man.QuerySave(), DialogButton::No);
  EXPECT_EQ(dialogs.Messages.back().Text, "Сохранить задача.nma?");

  std::string asked;
  man.OnGetFileName = [&](TzqFileMan&, std::string& name) {
    asked = name;
    name = "другое";
  };
  dialogs.Answers = {DialogButton::No};
  man.QuerySave();
  EXPECT_EQ(asked, "задача.nma");
  EXPECT_EQ(dialogs.Messages.back().Text, "Сохранить другое?");

  // Without "%s" the text is shown unchanged and the event is not called.
  man.CheckMsg = "Записать?";
  asked.clear();
  dialogs.Answers = {DialogButton::No};
  man.QuerySave();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(dialogs.Messages.back().Text, "Записать?");
}

TEST_F(FileManTest, NewAsksThenClears) {
  man.SetFileName("/d/a.nma");
  man.MarkModified();
  owner.calls.clear();
  dialogs.Answers = {DialogButton::Cancel};
  man.New();
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_EQ(man.FileName(), fs::path("/d/a.nma"));

  dialogs.Answers = {DialogButton::No};
  man.New();
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"create", "name "}));
  EXPECT_FALSE(man.Modified());
  EXPECT_TRUE(man.FileName().empty());

  // Without the event New changes nothing.
  man.OnReadyCreate = nullptr;
  man.SetFileName("/d/b.nma");
  man.New();
  EXPECT_EQ(man.FileName(), fs::path("/d/b.nma"));
}

TEST_F(FileManTest, OpenSetsUpTheDialogAndTakesTheFile) {
  dialogs.OpenAnswers = {std::nullopt, fs::path("/d/x.nma"), fs::path("/d/y.nma")};
  EXPECT_FALSE(man.Open());  // cancelled
  ASSERT_EQ(dialogs.OpenRequests.size(), 1u);
  const FileDialogRequest& r = dialogs.OpenRequests[0];
  EXPECT_EQ(r.Title, "Загрузка");
  EXPECT_EQ(r.Filter, man.Filter);
  EXPECT_EQ(r.FilterIndex, 1);
  EXPECT_EQ(r.InitialDir, fs::path("/start/"));
  EXPECT_EQ(r.DefaultExt, "nma");
  EXPECT_TRUE(r.PathMustExist);
  EXPECT_TRUE(r.FileMustExist);
  EXPECT_FALSE(r.OverwritePrompt);
  EXPECT_TRUE(owner.calls.empty());

  EXPECT_TRUE(man.Open());
  EXPECT_EQ(man.FileName(), fs::path("/d/x.nma"));
  EXPECT_FALSE(man.Modified());

  // A file that could not be read changes neither the name nor the mark.
  man.MarkModified();
  owner.openResult = false;
  dialogs.Answers = {DialogButton::No};
  EXPECT_FALSE(man.Open());
  EXPECT_EQ(man.FileName(), fs::path("/d/x.nma"));
  EXPECT_TRUE(man.Modified());

  // A named file is read without the dialog.
  owner.openResult = true;
  dialogs.Answers = {DialogButton::No};
  EXPECT_TRUE(man.OpenFile("/e/z.nma"));
  EXPECT_EQ(dialogs.OpenRequests.size(), 3u);
  EXPECT_EQ(man.FileName(), fs::path("/e/z.nma"));
}

// The name the save dialog shows and the name the document is saved under.
TEST_F(FileManTest, SaveAsNames) {
  struct Case {
    const char* current;
    const char* shown;
    const char* chosen;
    const char* target;
  };
  const Case cases[] = {
      {"/d/task.nma", "/d/task", "/d/other", "/d/other.nma"},
      {"/d/task.NMA", "/d/task.NMA", "/d/other.txt", "/d/other.txt"},
      {"/d/task.txt", "/d/task.txt", "/d/x.nma", "/d/x.nma"},
      {"", "", "/d/new", "/d/new.nma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    man.SetFileName(c.current);
    man.MarkModified();
    dialogs.SaveAnswers = {fs::path(c.chosen)};
    owner.calls.clear();
    EXPECT_TRUE(man.SaveAs());
    EXPECT_EQ(dialogs.SaveRequests.back().FileName, fs::path(c.shown));
    EXPECT_EQ(dialogs.SaveRequests.back().Title, "Сохранение");
    EXPECT_EQ(dialogs.SaveRequests.back().DefaultExt, "nma");
    EXPECT_EQ(owner.calls.front(), std::string("save ") + c.target);
    EXPECT_EQ(man.FileName(), fs::path(c.target));
    EXPECT_EQ(man.SaveDialog().FileName, fs::path(c.target));
    EXPECT_FALSE(man.Modified());
  }
}

TEST_F(FileManTest, SaveWritesUnderTheCurrentNameOrAsksForOne) {
  // Without a name: one dialog; cancelling it ends the command.
  man.MarkModified();
  EXPECT_FALSE(man.Save());
  EXPECT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_TRUE(man.Modified());

  // With a name: no dialog.
  man.SetFileName("/d/a.nma");
  owner.calls.clear();
  EXPECT_TRUE(man.Save());
  EXPECT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"save /d/a.nma", "name /d/a.nma"}));
  EXPECT_FALSE(man.Modified());

  // The write fails: Save As follows; cancelled, nothing changes.
  man.MarkModified();
  owner.saveResult = false;
  EXPECT_FALSE(man.Save());
  EXPECT_EQ(dialogs.SaveRequests.size(), 2u);
  EXPECT_EQ(man.FileName(), fs::path("/d/a.nma"));
  EXPECT_TRUE(man.Modified());

  // Without OnReadySave nothing counts as saved.
  man.OnReadySave = nullptr;
  EXPECT_FALSE(man.Save());
}

TEST_F(FileManTest, CloseQueryIsTheQuestion) {
  EXPECT_TRUE(man.CloseQuery());
  man.MarkModified();
  for (const auto& [answer, result] : {std::pair{DialogButton::Cancel, false}, std::pair{DialogButton::No, true}}) {
    dialogs.Answers = {answer};
    EXPECT_EQ(man.CloseQuery(), result);
  }
}

TEST(MessageDlgDef, FocusesTheButtonAskedFor) {
  FakeDialogs dialogs;
  dialogs.Answers = {DialogButton::Cancel};
  EXPECT_EQ(MessageDlgDef(dialogs, "Заменить?", MessageKind::Warning, MessageButtons::YesNoCancel, 0,
                          DialogButton::No, "причина"),
            DialogButton::Cancel);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Default, DialogButton::No);
  EXPECT_EQ(dialogs.Messages[0].Detail, "причина");
  EXPECT_EQ(ExtensionPart("*.nma"), ".nma");
  EXPECT_EQ(ExtensionPart("nma"), "");
}

// ---------------------------------------------------------------- multi-file mode

// A tab control of our own: captions and a current index.
class Tabs : public FileTabs {
 public:
  int TabCount() const override { return static_cast<int>(captions.size()); }
  int TabIndex() const override { return index; }
  void SetTabIndex(int i) override { index = i; }
  std::string TabCaption(int i) const override { return captions.at(static_cast<std::size_t>(i)); }
  void SetTabCaption(int i, const std::string& c) override { captions.at(static_cast<std::size_t>(i)) = c; }
  void AddTab(const std::string& c) override { captions.push_back(c); }
  void DeleteTab(int i) override {
    captions.erase(captions.begin() + i);
    if (index >= TabCount()) index = TabCount() - 1;
  }
  std::vector<std::string> captions;
  int index = -1;
};

class MultiFileTest : public FileManTest {
 protected:
  MultiFileTest() {
    man.MultiFile = true;
    man.SetTabControl(&tabs);
    tabs.OnChanging = [this](TzqFileMan&, bool&) { events.push_back("changing"); };
    tabs.OnChange = [this](TzqFileMan&) { events.push_back("change " + std::to_string(tabs.index)); };
  }
  Tabs tabs;
  std::vector<std::string> events;
};

TEST_F(MultiFileTest, NewAndOpenAddTabs) {
  ASSERT_TRUE(man.IsMultiFile());
  owner.createdName = "Новый";
  man.New();
  EXPECT_EQ(tabs.captions, (std::vector<std::string>{"Новый"}));
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change 0"}));
  ASSERT_EQ(man.Files().size(), 1u);
  EXPECT_EQ(man.Files()[0].Stream, "0");

  // The untouched new tab gives way to the opened file; no question is asked.
  man.MarkModified();
  man.ClearModified();
  events.clear();
  EXPECT_TRUE(man.OpenFile("/d/a.nma"));
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(tabs.captions, (std::vector<std::string>{"a.nma"}));
  EXPECT_TRUE(events.empty());
  ASSERT_EQ(man.Files().size(), 1u);
  EXPECT_EQ(man.Files()[0].Stream, "0data");

  EXPECT_TRUE(man.OpenFile("/d/b.nma"));
  EXPECT_EQ(tabs.captions, (std::vector<std::string>{"a.nma", "b.nma"}));
  EXPECT_EQ(tabs.index, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"changing"}));

  // A file already open: its tab is selected, nothing is read.
  events.clear();
  owner.calls.clear();
  EXPECT_FALSE(man.OpenFile("/d/a.nma"));
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_EQ(tabs.index, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"change 0"}));

  // Saving under a new name renames the current tab.
  dialogs.SaveAnswers = {fs::path("/d/c")};
  EXPECT_TRUE(man.SaveAs());
  EXPECT_EQ(tabs.captions, (std::vector<std::string>{"c.nma", "b.nma"}));
  EXPECT_EQ(man.Files()[0].FileName, fs::path("/d/c.nma"));
}

TEST_F(MultiFileTest, CloseFileSelectsANeighbour) {
  for (const char* name : {"/d/1.nma", "/d/2.nma", "/d/3.nma", "/d/4.nma"}) ASSERT_TRUE(man.OpenFile(name));
  struct Step {
    int close;
    std::vector<std::string> left;
    int selected;
  };
  const Step steps[] = {
      {1, {"1.nma", "3.nma", "4.nma"}, 1},  // the right neighbour takes the place
      {2, {"1.nma", "3.nma"}, 1},           // the last tab: its left neighbour
      {0, {"3.nma"}, 0},
  };
  int closed = 0;
  man.OnCloseFile = [&](TzqFileMan&) { ++closed; };
  for (const Step& s : steps) {
    tabs.index = s.close;
    man.CloseFile();
    EXPECT_EQ(tabs.captions, s.left);
    EXPECT_EQ(tabs.index, s.selected);
    EXPECT_EQ(man.Files().size(), s.left.size());
  }
  EXPECT_EQ(closed, 3);

  // Closing the owner closes every tab, asking about the changes each time.
  ASSERT_TRUE(man.OpenFile("/d/5.nma"));
  man.MarkModified();
  dialogs.Answers = {DialogButton::No, DialogButton::Cancel};
  EXPECT_FALSE(man.CloseQuery());
  EXPECT_EQ(tabs.TabCount(), 1);
  dialogs.Answers = {DialogButton::No};
  EXPECT_TRUE(man.CloseQuery());
  EXPECT_EQ(tabs.TabCount(), 0);
}

TEST(MultiFile, AControlThatGoesIsForgotten) {
  FakeDialogs dialogs;
  TzqFileMan man(dialogs);
  man.MultiFile = true;
  {
    Tabs tabs;
    man.SetTabControl(&tabs);
    EXPECT_TRUE(man.IsMultiFile());
  }
  EXPECT_EQ(man.TabControl(), nullptr);
  EXPECT_FALSE(man.IsMultiFile());
  // And a component that goes first leaves the control alone.
  auto tabs = std::make_unique<Tabs>();
  {
    TzqFileMan other(dialogs);
    other.SetTabControl(tabs.get());
  }
  tabs.reset();
}

}  // namespace
}  // namespace divere
