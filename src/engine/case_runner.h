#pragma once
// Checking a program on a set of words: each input word is run at full speed,
// without a window, and its result compared with the word expected. Every
// case has a step limit and may have a time limit, so one endless case cannot
// hold up the rest, and a run that comes back to an earlier word is stopped
// as a loop at once. The caller can stop the check between cases and,
// through a callback asked every so many steps, within a long one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/loop_detector.h"
#include "engine/rule_source.h"
#include "engine/substitution.h"

namespace divere {

struct WordCase {
  std::string Input;     // CP1251
  std::string Expected;  // CP1251
};

enum class CaseOutcome {
  kEnded,      // a terminal substitution fired, or no substitution applied
  kStepLimit,  // the step limit was reached; the next step was not performed
  kLoop,       // the word came back to an earlier one: the run would never end
  kFailed,     // the run failed (the work string would have passed 64 MiB)
  kCancelled,  // Stop asked to stop
  kTimeLimit,  // the time limit was reached; the next step was not performed
};

struct CaseResult {
  CaseOutcome Outcome = CaseOutcome::kEnded;
  std::string Word;        // the word when the run stopped (CP1251)
  std::uint64_t Steps = 0;
  bool Passed = false;     // it ended, with the word expected
  std::optional<LoopProof> Loop;  // kLoop: which steps repeat
  std::string Message;     // kFailed: why (UTF-8)
  std::vector<std::uint64_t> RowFires;  // how often each row fired, by row number
};

struct CaseOptions {
  std::uint64_t MaxSteps = 1'000'000;  // per case; 0: no limit
  // Wall-clock time per case; zero: no limit. The clock is read every
  // kClockSteps steps, so a case ends within that many steps of its deadline.
  std::chrono::steady_clock::duration TimeLimit{};
  static constexpr std::uint64_t kClockSteps = 16;
  bool DetectLoops = true;
  // Asked before every case and every PollSteps steps within one; true
  // stops the check: the case at hand ends as kCancelled.
  std::function<bool()> Stop;
  std::uint64_t PollSteps = std::uint64_t{1} << 16;
  // Told of every step before it rewrites the word, as the protocol is:
  // the row, its substitution, the word before the step and where the step
  // rewrites it (npos: in front).
  std::function<void(int row, const Substitution& s, std::string_view workBefore, std::size_t position)> OnStep;
};

// Runs cases one after another on one table. The table is read as a run
// reads it, so an edit between cases or during one takes effect at the next
// step; to check a fixed program while the window stays live, give it a copy.
class CaseRunner {
 public:
  explicit CaseRunner(const RuleSource& table, CaseOptions options = {});
  ~CaseRunner();
  CaseRunner(const CaseRunner&) = delete;
  CaseRunner& operator=(const CaseRunner&) = delete;

  CaseResult Run(std::string input, std::string_view expected);

 private:
  class Host;
  std::unique_ptr<Host> host_;
};

// Runs `cases` in order and hands each result to `onResult` with its index.
// Stops before a case when options.Stop says so, and after a cancelled one.
// Returns how many cases ran, the cancelled one included.
std::size_t RunCases(const RuleSource& table, const std::vector<WordCase>& cases, const CaseOptions& options,
                     const std::function<void(std::size_t index, const CaseResult& result)>& onResult);

}  // namespace divere
