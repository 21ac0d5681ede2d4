// The task book without its window: reading a folder of tasks, its order and
// its problems, where the program's exercises are found, and the solved
// marks and the teacher's folder in the settings.
#include "files/task_book.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "cp.h"
#include "files/task_file.h"
#include "memory_store.h"
#include "temp_dir.h"

namespace divere {
namespace {

namespace fs = std::filesystem;

std::string TaskBytes(const std::string& condition, const std::string& work) {
  return SerializeTask({Cp(condition), Cp(work), {}});
}

std::vector<std::string> Titles(const TaskFolder& folder) {
  std::vector<std::string> titles;
  for (const BookTask& t : folder.Tasks) titles.push_back(cp1251::ToUtf8(t.Title));
  return titles;
}

TEST(TaskNameLess, NumbersCompareByValue) {
  const struct {
    const char* a;
    const char* b;
    bool less;
  } table[] = {
      {"2-a.nma", "10-b.nma", true}, {"10-b.nma", "2-a.nma", false}, {"01-x", "1-y", true},
      {"a", "b", true},              {"a9", "a10", true},            {"a10b", "a10c", true},
      {"007", "7", true},            {"7", "007", false},            {"x", "x", false},
      {"task", "task1", true},
  };
  for (const auto& row : table) EXPECT_EQ(TaskNameLess(row.a, row.b), row.less) << row.a << " < " << row.b;
}

// What a folder gives: the tasks in their order, each with its cases; what
// cannot be read is named with the reason, and the rest still shows.
TEST(ReadTaskFolder, ListsWhatItCanAndSaysWhatItCannot) {
  TempDir dir;
  dir.Write("10-last.nma", TaskBytes("\r\n  Последняя задача.  \r\nУсловие.", "ab"));
  dir.Write("10-last.cases", "# заголовок\nab -> ba\n-> \n");
  dir.Write("2-second.NMA", TaskBytes("Вторая", ""));
  dir.Write("1-first.nma", TaskBytes("", "1"));  // no condition: the file's name is its title
  dir.Write("broken.nma", "\x05\x00\x00\x00ab");  // ends inside its first block
  dir.Write("3-badcases.nma", TaskBytes("Плохие примеры", "a"));
  dir.Write("3-badcases.cases", "no arrow and no tab\n");
  dir.Write("notes.txt", "not a task");
  fs::create_directory(dir / "folder.nma");

  const TaskFolder folder = ReadTaskFolder(dir.Path(), TaskSource::kOwn);
  EXPECT_EQ(Titles(folder), (std::vector<std::string>{"1-first", "Вторая", "Последняя задача."}));
  ASSERT_EQ(folder.Tasks.size(), 3u);
  const BookTask& last = folder.Tasks[2];
  EXPECT_EQ(last.Source, TaskSource::kOwn);
  EXPECT_EQ(last.WorkString, "ab");
  EXPECT_EQ(last.Condition, Cp("\r\n  Последняя задача.  \r\nУсловие."));
  ASSERT_EQ(last.Cases.size(), 2u);
  EXPECT_EQ(last.Cases[0].Input, "ab");
  EXPECT_EQ(last.Cases[0].Expected, "ba");
  EXPECT_EQ(last.Cases[1].Input, "");
  EXPECT_TRUE(folder.Tasks[0].Cases.empty()) << "a task without a cases file has no cases";

  ASSERT_EQ(folder.Problems.size(), 2u);
  std::set<std::string> named;
  for (const BookProblem& p : folder.Problems) {
    named.insert(p.File.filename().string());
    EXPECT_FALSE(p.Message.empty()) << p.File;
  }
  EXPECT_EQ(named, (std::set<std::string>{"broken.nma", "3-badcases.cases"}));

  // A folder that is not there is a problem of its own, not an empty book.
  const TaskFolder missing = ReadTaskFolder(dir / "no-such-folder", TaskSource::kOwn);
  EXPECT_TRUE(missing.Tasks.empty());
  ASSERT_EQ(missing.Problems.size(), 1u);
  EXPECT_EQ(missing.Problems[0].File, dir / "no-such-folder");
  EXPECT_TRUE(ReadTaskFolder({}, TaskSource::kOwn).Problems.empty());
}

// Beside the program in the build tree, under share/divere/tasks when installed.
TEST(FindShippedTasks, BuildTreeAndInstalledLayout) {
  TempDir dir;
  fs::create_directories(dir / "build/src/main/tasks");
  EXPECT_EQ(FindShippedTasks(dir / "build/src/main"), (dir / "build/src/main/tasks").lexically_normal());
  fs::create_directories(dir / "usr/bin");
  fs::create_directories(dir / "usr/share/divere/tasks");
  EXPECT_EQ(FindShippedTasks(dir / "usr/bin"), (dir / "usr/share/divere/tasks").lexically_normal());
  EXPECT_TRUE(FindShippedTasks(dir / "elsewhere").empty());
}

class TaskBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shipped.Write("1-inc.nma", TaskBytes("Прибавить.\r\nАлфавит {|}.", "|"));
    shipped.Write("1-inc.cases", "| -> ||\n-> |\n");
    shipped.Write("2-nocases.nma", TaskBytes("Без примеров", ""));
    own.Write("1-inc.nma", TaskBytes("Своя задача", "a"));
    own.Write("1-inc.cases", "a -> b\n");
  }
  TempDir shipped, own;
  MemoryStore store;
};

TEST_F(TaskBookTest, MarksAndTheTeachersFolderAreKept) {
  {
    TaskBook book(store, shipped.Path());
    book.Reload();
    EXPECT_TRUE(book.OwnFolder().empty());
    EXPECT_TRUE(book.Own().Tasks.empty());
    ASSERT_EQ(book.Shipped().Tasks.size(), 2u);
    EXPECT_FALSE(book.Solved(book.Shipped().Tasks[0]));
    book.SetOwnFolder(own.Path());
    ASSERT_EQ(book.Own().Tasks.size(), 1u);
    book.MarkSolved(book.Shipped().Tasks[0]);
  }
  // Another start of the program: the folder and the mark are still there;
  // the teacher's task of the same name is a task of its own.
  TaskBook book(store, shipped.Path());
  book.Reload();
  EXPECT_EQ(book.OwnFolder(), own.Path());
  ASSERT_EQ(book.Own().Tasks.size(), 1u);
  EXPECT_TRUE(book.Solved(book.Shipped().Tasks[0]));
  EXPECT_FALSE(book.Solved(book.Shipped().Tasks[1]));
  EXPECT_FALSE(book.Solved(book.Own().Tasks[0]));

  book.SetOwnFolder({});
  EXPECT_TRUE(book.Own().Tasks.empty());
  EXPECT_TRUE(book.OwnFolder().empty());
}

// A check marks the tasks it solves: same condition, every case of the task
// among the cases that passed.
TEST_F(TaskBookTest, APassedCheckMarksTheTasksItSolves) {
  TaskBook book(store, shipped.Path());
  book.SetOwnFolder(own.Path());
  book.Reload();
  const BookTask& inc = book.Shipped().Tasks[0];
  const std::string condition = Cp("Прибавить.\nАлфавит {|}.\n");  // as the field gives it back

  // Not every case of the task was checked.
  EXPECT_EQ(book.RecordPassedCheck(condition, {{"|", "||"}}), 0);
  // Another condition.
  EXPECT_EQ(book.RecordPassedCheck(Cp("Прибавить два."), {{"|", "||"}, {"", "|"}}), 0);
  // A task without cases is never solved by a check.
  EXPECT_EQ(book.RecordPassedCheck(Cp("Без примеров"), {{"", ""}}), 0);
  EXPECT_FALSE(book.Solved(inc));

  // Every case, in another order and with one of the student's own: solved, once.
  EXPECT_EQ(book.RecordPassedCheck(condition, {{"", "|"}, {"|||", "||||"}, {"|", "||"}}), 1);
  EXPECT_TRUE(book.Solved(inc));
  EXPECT_EQ(book.RecordPassedCheck(condition, {{"", "|"}, {"|", "||"}}), 0);
  EXPECT_FALSE(book.Solved(book.Own().Tasks[0]));
  EXPECT_EQ(book.RecordPassedCheck(Cp("Своя задача"), {{"a", "b"}}), 1);
  EXPECT_TRUE(book.Solved(book.Own().Tasks[0]));
}

// The marks' names hold no separator of the store's keys, whatever the path.
TEST(TaskBookMarks, NamesWithoutKeySeparators) {
  TempDir dir;
  const fs::path folder = dir / "a\\b%c";
  fs::create_directories(folder);
  MemoryStore store;
  TaskBook book(store, {});
  std::ofstream(folder / "t.nma", std::ios::binary) << TaskBytes("Т", "");
  std::ofstream(folder / "t.cases", std::ios::binary) << "x -> y\n";
  book.SetOwnFolder(folder);
  ASSERT_EQ(book.Own().Tasks.size(), 1u);
  book.MarkSolved(book.Own().Tasks[0]);
  EXPECT_TRUE(book.Solved(book.Own().Tasks[0]));
  for (const auto& [key, values] : store.keys)
    for (const auto& [name, value] : values) {
      EXPECT_EQ(name.find('/'), std::string::npos) << name;
      EXPECT_EQ(name.find('\\'), std::string::npos) << name;
    }
  // Without the program's folder the book says so, and still works.
  book.Reload();
  ASSERT_EQ(book.Shipped().Problems.size(), 1u);
  EXPECT_TRUE(book.Shipped().Tasks.empty());
}

}  // namespace
}  // namespace divere
