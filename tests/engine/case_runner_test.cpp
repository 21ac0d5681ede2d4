// Checking a program on a set of words: every outcome a case can have, and
// stopping the check between cases and within a long one.

#include "engine/case_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/program_table.h"
#include "engine/run_controller.h"

using namespace divere;

namespace {
// Unary addition: 11+111 becomes 11111.
ProgramTable Addition() { return ProgramTable({{"1+", "+1", ""}, {"+", ".", ""}}); }
}  // namespace

TEST(CaseRunner, EveryOutcome) {
  const ProgramTable addition = Addition();
  const ProgramTable swap({{"ab", "ba", ""}, {"ba", "ab", ""}});
  const ProgramTable grow({{"", "xy", ""}});
  // A marker bouncing between brackets once the x's are gone.
  const ProgramTable bounce({{"x", "", ""}, {"R]", "L]", ""}, {"Ra", "aR", ""}, {"[L", "[R", ""}, {"aL", "La", ""}});
  const std::string a300(300, 'a');
  struct Case {
    const char* what;
    const ProgramTable& table;
    std::string input, expected;
    CaseOptions options;
    CaseOutcome outcome;
    bool passed;
    std::string word;
    std::uint64_t steps;
  };
  CaseOptions limit3;
  limit3.MaxSteps = 3;
  CaseOptions noLoops;
  noLoops.DetectLoops = false;
  noLoops.MaxSteps = 50;
  const Case cases[] = {
      {"passes", addition, "11+111", "11111", {}, CaseOutcome::kEnded, true, "11111", 3},
      {"ends with another word", addition, "1+1", "111", {}, CaseOutcome::kEnded, false, "11", 2},
      {"ends exactly at the limit", addition, "1+1", "11", limit3, CaseOutcome::kEnded, true, "11", 2},
      {"the limit holds the next step", addition, "111+1", "1111", limit3, CaseOutcome::kStepLimit, false, "+1111", 3},
      {"a loop is no pass, even on the word expected; it stands at its first repeat", swap, "ab", "ab", {},
       CaseOutcome::kLoop, false, "ab", 2},
      {"a loop found hundreds of steps late stands at its first repeat", bounce, "xxx[R" + a300 + "]", "", {},
       CaseOutcome::kLoop, false, "[R" + a300 + "]", 605},
      {"without the loop check only the limit ends it", swap, "ab", "ab", noLoops, CaseOutcome::kStepLimit, false, "ab",
       50},
      {"a run that fails", grow, std::string(kMaxWorkStringLength - 1, 'a'), "", {}, CaseOutcome::kFailed, false,
       std::string(kMaxWorkStringLength - 1, 'a'), 0},
  };
  for (const Case& c : cases) {
    CaseRunner runner(c.table, c.options);
    const CaseResult r = runner.Run(c.input, c.expected);
    EXPECT_EQ(r.Outcome, c.outcome) << c.what;
    EXPECT_EQ(r.Passed, c.passed) << c.what;
    EXPECT_TRUE(r.Word == c.word) << c.what;
    EXPECT_EQ(r.Steps, c.steps) << c.what;
    EXPECT_EQ(r.Loop.has_value(), c.outcome == CaseOutcome::kLoop) << c.what;
    EXPECT_EQ(r.Message.empty(), c.outcome != CaseOutcome::kFailed) << c.what;
  }
  CaseRunner runner(addition);
  const CaseResult r = runner.Run("11+111", "11111");
  EXPECT_EQ(r.RowFires, (std::vector<std::uint64_t>{0, 2, 1}));
  EXPECT_EQ(runner.Run("1+", "1").Outcome, CaseOutcome::kEnded);  // the runner takes case after case
}

TEST(CaseRunner, StopsBetweenCasesAndWithinALongOne) {
  const ProgramTable addition = Addition();
  const std::vector<WordCase> cases = {{"1+1", "11"}, {"1+", "1"}, {"+", ""}, {"11+", "11"}};
  int asked = 0;
  CaseOptions options;
  options.Stop = [&] { return ++asked > 2; };
  std::vector<std::size_t> reported;
  const std::size_t ran =
      RunCases(addition, cases, options, [&](std::size_t i, const CaseResult& r) {
        reported.push_back(i);
        EXPECT_TRUE(r.Passed);
      });
  EXPECT_EQ(ran, 2u);
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1}));

  // A case that grows for ever, asked every 1000 steps: stopped at the third time.
  const ProgramTable grow({{"", "a", ""}});
  int polls = 0;
  CaseOptions every;
  every.MaxSteps = 0;
  every.PollSteps = 1000;
  every.Stop = [&] { return ++polls == 4; };  // once before the case, then within it
  CaseResult last;
  EXPECT_EQ(RunCases(grow, {{"", ""}, {"", ""}}, every, [&](std::size_t, const CaseResult& r) { last = r; }), 1u);
  EXPECT_EQ(last.Outcome, CaseOutcome::kCancelled);
  EXPECT_EQ(last.Steps, 3000u);
  EXPECT_EQ(last.Word.size(), 3000u);
}

// A run that never ends and never repeats a word stops at its deadline,
// wherever the step limit is.
TEST(CaseRunner, ATimeLimitEndsARunThatNeverEnds) {
  const ProgramTable counter({{"*", "a*", ""}});
  CaseOptions options;
  options.MaxSteps = 0;
  options.TimeLimit = std::chrono::milliseconds(30);
  const auto start = std::chrono::steady_clock::now();
  const CaseResult r = CaseRunner(counter, options).Run("*", "*");
  EXPECT_EQ(r.Outcome, CaseOutcome::kTimeLimit);
  EXPECT_FALSE(r.Passed);
  EXPECT_GT(r.Steps, 0u);
  EXPECT_EQ(r.Word, std::string(r.Steps, 'a') + "*");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

  // A case that ends in time is not touched by the limit, and the step limit
  // still comes first when it is reached first.
  options.MaxSteps = 5;
  EXPECT_EQ(CaseRunner(counter, options).Run("*", "").Outcome, CaseOutcome::kStepLimit);
  EXPECT_EQ(CaseRunner(Addition(), options).Run("11+1", "111").Outcome, CaseOutcome::kEnded);
}

// Every step is told as the protocol is told of it, before its rewrite.
TEST(CaseRunner, TellsEveryStep) {
  CaseOptions options;
  std::vector<std::string> seen;
  options.OnStep = [&](int row, const Substitution& s, std::string_view before, std::size_t position) {
    seen.push_back(std::to_string(row) + ":" + s.Pattern + ">" + s.Replacement + "@" + std::string(before) + "/" +
                   (position == std::string_view::npos ? "front" : std::to_string(position)));
  };
  EXPECT_TRUE(CaseRunner(Addition(), options).Run("1+1", "11").Passed);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:1+>+1@1+1/0", "2:+>@+11/0"}));
}
