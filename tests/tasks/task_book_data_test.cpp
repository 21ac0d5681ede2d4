// The task book as it is shipped: every exercise reads, says what a student
// needs to know, holds no solution, and every one of its cases is proved by
// the exercise's reference solution (kept here, with the tests) through the
// engine's case runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "cp.h"
#include "engine/case_runner.h"
#include "engine/program_table.h"
#include "engine/substitution.h"
#include "files/program_text.h"
#include "files/task_book.h"
#include "files/task_file.h"

namespace divere {
namespace {

namespace fs = std::filesystem;

const fs::path kTasks = DIVERE_TASKS;
const fs::path kSolutions = DIVERE_TASK_SOLUTIONS;

std::string Shown(const std::string& word) { return "\"" + cp1251::ToUtf8(word) + "\""; }

class ShippedTasks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { book = new TaskFolder(ReadTaskFolder(kTasks, TaskSource::kShipped)); }
  static void TearDownTestSuite() {
    delete book;
    book = nullptr;
  }
  static TaskFolder* book;
};
TaskFolder* ShippedTasks::book = nullptr;

TEST_F(ShippedTasks, EveryTaskReadsAndTellsTheStudentWhatToDo) {
  for (const BookProblem& p : book->Problems) ADD_FAILURE() << p.File << ": " << p.Message;
  EXPECT_GE(book->Tasks.size(), 20u);
  std::set<std::string> titles;
  for (const BookTask& task : book->Tasks) {
    SCOPED_TRACE(task.File.filename().string());
    EXPECT_TRUE(titles.insert(task.Title).second) << "two tasks of one title";
    // The condition says the alphabet, the input and the result.
    for (const char* part : {"Алфавит", "Вход", "Результат", "Пример"})
      EXPECT_NE(task.Condition.find(Cp(part)), std::string::npos) << part;
    EXPECT_GE(task.Cases.size(), 5u);
    // The work string the task starts with is one of its cases.
    EXPECT_TRUE(std::any_of(task.Cases.begin(), task.Cases.end(),
                            [&](const WordCase& c) { return c.Input == task.WorkString; }))
        << Shown(task.WorkString);
  }
}

TEST_F(ShippedTasks, NoTaskHoldsASolution) {
  for (const BookTask& task : book->Tasks) {
    const LoadedTask loaded = LoadTask(task.File);
    for (const TableRow& row : loaded.Rows)
      EXPECT_TRUE(TrimControls(row.PatternCell).empty() && TrimControls(row.ReplacementCell).empty() &&
                  TrimControls(row.CommentCell).empty())
          << task.File.filename() << " holds a row";
  }
}

// Every case of every task, run on the task's reference solution.
TEST_F(ShippedTasks, EveryCaseIsProvedByTheReference) {
  CaseOptions options;
  options.MaxSteps = 1'000'000;
  options.DetectLoops = true;
  for (const BookTask& task : book->Tasks) {
    const fs::path reference = kSolutions / (task.File.stem().string() + ".txt");
    SCOPED_TRACE(reference.filename().string());
    ASSERT_TRUE(fs::is_regular_file(reference)) << "no reference solution";
    const ProgramTable program(ReadProgramText(reference));
    std::size_t passed = 0;
    RunCases(program, task.Cases, options, [&](std::size_t i, const CaseResult& r) {
      if (r.Passed) {
        ++passed;
        return;
      }
      ADD_FAILURE() << "case " << i + 1 << ": " << Shown(task.Cases[i].Input) << " gives " << Shown(r.Word)
                    << " after " << r.Steps << " steps, not " << Shown(task.Cases[i].Expected);
    });
    EXPECT_EQ(passed, task.Cases.size());
  }
}

// A reference without its task would prove nothing shipped.
TEST(TaskSolutions, EveryReferenceHasItsTask) {
  std::size_t references = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(kSolutions)) {
    ++references;
    EXPECT_EQ(e.path().extension(), ".txt") << e.path();
    EXPECT_TRUE(fs::is_regular_file(kTasks / (e.path().stem().string() + ".nma"))) << e.path().filename();
  }
  EXPECT_GE(references, 20u);
}

}  // namespace
}  // namespace divere
