/*
 * Runs a program on test words without a window, using RunController's run loop through a RunHost
 * that ignores display calls, and classifies how each run ended. MakeCurrentRow is called before
 * each step and enforces the step limit, the time limit and the Stop callback. Every stop goes
 * through StopRun, so the pending step is never performed. CaseRunner keeps one host and resets
 * its per-run state in Run. RunCases feeds a list of cases through a single runner.
 */
#include "engine/case_runner.h"

#include "engine/run_controller.h"
#include "engine/run_host.h"

namespace divere {

// The real run loop at full speed, without a protocol or a history. The row
// about to fire is made current right before its step: stopping there is
// what Stop does while a row is highlighted, so the pending step is not
// performed.
class CaseRunner::Host : public RunHost {
 public:
  Host(const RuleSource& table, CaseOptions options) : table_(table), options_(std::move(options)), controller_(*this) {
    controller_.SetRunInterval(0);
    controller_.SetStepHistory(false);
    controller_.SetLoopDetection(options_.DetectLoops);
  }

  CaseResult Run(std::string input, std::string_view expected) {
    word_ = WorkText(std::move(input));
    // A new revision per case marks the word as a different work string from the previous run's.
    ++revision_;
    limitReached_ = cancelled_ = timedOut_ = false;
    // A zero or negative TimeLimit means the clock is never read.
    timed_ = options_.TimeLimit > std::chrono::steady_clock::duration::zero();
    if (timed_) deadline_ = std::chrono::steady_clock::now() + options_.TimeLimit;
    // Starting the countdown at 1 makes the very first step check read the clock.
    untilClock_ = 1;  // the clock is read before the first step too
    info_.clear();
    error_.clear();
    untilPoll_ = PollSteps() + 1;  // the first pass comes before any step
    controller_.RunBtnClick();

    CaseResult r;
    r.Steps = controller_.StepCount();
    r.RowFires = controller_.RowFires();
    // Outcomes are tested in priority order: engine error, loop, cancel, step limit, time limit,
    // then a normal end. Any other info text counts as a failure and becomes the message.
    if (!error_.empty()) {
      r.Outcome = CaseOutcome::kFailed;
      r.Message = error_;
    } else if (controller_.LastLoop()) {
      r.Outcome = CaseOutcome::kLoop;
      r.Loop = controller_.LastLoop();
    } else if (cancelled_) {
      r.Outcome = CaseOutcome::kCancelled;
    } else if (limitReached_) {
      r.Outcome = CaseOutcome::kStepLimit;
    } else if (timedOut_) {
      r.Outcome = CaseOutcome::kTimeLimit;
    } else if (info_ == kRunFinishedMessage) {
      r.Outcome = CaseOutcome::kEnded;
    } else {
      r.Outcome = CaseOutcome::kFailed;
      r.Message = info_;
    }
    // Only a normal end can pass. A loop or a limit fails even when the current word equals the
    // expected one.
    r.Passed = r.Outcome == CaseOutcome::kEnded && word_ == expected;
    // The word is moved out only after the comparison above.
    r.Word = word_.take();
    return r;
  }

  const RuleSource& Rules() override { return table_; }
  WorkText* WorkBuffer() override { return &word_; }
  void WorkStringChanged() override {}
  std::uint64_t WorkStringRevision() const override { return revision_; }
  void RepaintRow(int) override {}
  void MakeCurrentRow(int) override {
    // MaxSteps 0 means no limit. The check runs before each step, so with MaxSteps 3 the fourth
    // check sees 3 steps and stops the run, and StepCount never exceeds MaxSteps.
    if (options_.MaxSteps != 0 && controller_.StepCount() >= options_.MaxSteps) {
      limitReached_ = true;
      controller_.StopRun();
    } else if (timed_ && --untilClock_ == 0 && TimeIsUp()) {
      timedOut_ = true;
      controller_.StopRun();
    } else if (--untilPoll_ == 0) {
      untilPoll_ = PollSteps();
      if (options_.Stop && options_.Stop()) {
        cancelled_ = true;
        controller_.StopRun();
      }
    }
  }
  void ClearProtocol() override {}
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) override {
    if (options_.OnStep) options_.OnStep(row, s, workBefore, position);
  }
  void StartTimer(int) override {}
  void Sleep(int) override {}
  void ProcessMessages(bool) override {}
  // No events: the run needs no pass, and MakeCurrentRow still sees every step.
  std::uint64_t QuietSteps() override { return UINT64_MAX; }
  void ShowInfo(const std::string& text) override { info_ = text; }
  void ShowError(const std::string& text) override { error_ = text; }
  void ControlsChanged(const RunControls&) override {}

 private:
  // A PollSteps of 0 would never count down to a poll, so it is treated as 1, meaning Stop is
  // polled at every check.
  std::uint64_t PollSteps() const { return options_.PollSteps == 0 ? 1 : options_.PollSteps; }
  bool TimeIsUp() {
    untilClock_ = CaseOptions::kClockSteps;
    return std::chrono::steady_clock::now() >= deadline_;
  }

  const RuleSource& table_;
  CaseOptions options_;
  RunController controller_;
  WorkText word_;
  std::uint64_t revision_ = 0;
  std::uint64_t untilPoll_ = 1;
  bool limitReached_ = false;
  bool cancelled_ = false;
  bool timed_ = false;
  bool timedOut_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t untilClock_ = 1;
  std::string info_;
  std::string error_;
};

CaseRunner::CaseRunner(const RuleSource& table, CaseOptions options)
    : host_(std::make_unique<Host>(table, std::move(options))) {}

CaseRunner::~CaseRunner() = default;

CaseResult CaseRunner::Run(std::string input, std::string_view expected) {
  return host_->Run(std::move(input), expected);
}

std::size_t RunCases(const RuleSource& table, const std::vector<WordCase>& cases, const CaseOptions& options,
                     const std::function<void(std::size_t, const CaseResult&)>& onResult) {
  CaseRunner runner(table, options);
  std::size_t ran = 0;
  for (const WordCase& c : cases) {
    // Stop is checked before each case as well as during runs. A cancelled case is still reported
    // to onResult, and then the loop ends; the return value counts every case that ran, including
    // that one.
    if (options.Stop && options.Stop()) break;
    const CaseResult r = runner.Run(c.Input, c.Expected);
    if (onResult) onResult(ran, r);
    ++ran;
    if (r.Outcome == CaseOutcome::kCancelled) break;
  }
  return ran;
}

}  // namespace divere
