#include "cli/headless_run.h"

#include <memory>

#include "engine/run_controller.h"
#include "engine/run_host.h"
#include "protocol/protocol_lines.h"

namespace divere::cli {
namespace {

// The same run ahead of the one that prints its protocol, printing nothing:
// the loop check finds a repeat at the latest three times as many steps
// after the start as the repeat itself, and the run then goes back to it.
// So a printing run that keeps its scout three times its own steps ahead
// knows of a loop before it prints any step after the first repeat.
class Scout : public RunHost {
 public:
  Scout(const ProgramTable& table, std::string word) : table_(table), word_(std::move(word)), controller_(*this) {
    controller_.SetRunInterval(0);
    controller_.SetStepHistory(false);
  }

  // Steps on until `steps` steps are done or the run has ended.
  void RunTo(std::uint64_t steps) {
    while (!ended_ && controller_.StepCount() < steps) controller_.StepBtnClick();
  }
  // The loop, once the scout has found one.
  const std::optional<LoopProof>& Loop() const { return controller_.LastLoop(); }

  const RuleSource& Rules() override { return table_; }
  WorkText* WorkBuffer() override { return &word_; }
  void WorkStringChanged() override {}
  std::uint64_t WorkStringRevision() const override { return 0; }
  void RepaintRow(int) override {}
  void MakeCurrentRow(int) override {}
  void ClearProtocol() override {}
  void AddStep(int, const Substitution&, std::string_view, std::size_t) override {}
  void StartTimer(int) override {}
  void Sleep(int) override {}
  void ProcessMessages(bool) override {}
  // The end of its run: finished, a loop, or a failure the printing run meets too.
  void ShowInfo(const std::string&) override { ended_ = true; }
  void ShowError(const std::string&) override { ended_ = true; }
  void ControlsChanged(const RunControls&) override {}

 private:
  const ProgramTable& table_;
  WorkText word_;
  RunController controller_;
  bool ended_ = false;
};

class HeadlessHost : public RunHost {
 public:
  HeadlessHost(const ProgramTable& table, std::string word, const RunSettings& settings)
      : table_(table),
        word_(std::move(word)),
        maxSteps_(settings.MaxSteps),
        maxOutput_(settings.MaxOutput),
        protocol_(settings.Protocol) {
    if (protocol_ && settings.DetectLoops) scout_ = std::make_unique<Scout>(table_, std::string(word_.view()));
  }
  // With a scout the run checks for loops through it, not itself.
  bool Scouted() const { return scout_ != nullptr; }

  void Attach(RunController& controller) { controller_ = &controller; }

  const RuleSource& Rules() override { return table_; }
  WorkText* WorkBuffer() override { return &word_; }
  void WorkStringChanged() override {}
  // Nothing but the loop ever changes the word.
  std::uint64_t WorkStringRevision() const override { return 0; }
  void RepaintRow(int) override {}

  // The row about to fire is made current right after it was highlighted and
  // before the step is performed. Stopping here is what Stop does while the
  // row is highlighted: the loop leaves before the pending step.
  void MakeCurrentRow(int) override {
    if (scout_) {
      scout_->RunTo(3 * (steps_ + 1));
      if (scout_->Loop() && steps_ >= scout_->Loop()->Step) {
        loop_ = scout_->Loop();
        controller_->StopRun();
        return;
      }
    }
    if (maxSteps_ != 0 && steps_ >= maxSteps_) {
      limitReached_ = true;
      controller_->StopRun();
    } else if (protocol_ && protocol_->Failed()) {
      outputFailed_ = true;
      controller_->StopRun();
    }
  }

  void ClearProtocol() override {}
  // The run went back to the first repeat of a loop (only without a
  // protocol: with one, the scout stops the run there).
  void RemoveLastStep() override { --steps_; }
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) override {
    ++steps_;
    if (!protocol_) return;
    TInfo info;
    FormatStep(row, s, workBefore, position, ruleLine_, workLine_, info);
    if (maxOutput_ != 0 && !outputLimit_) {
      const std::uint64_t size = protocol_->SizeOf(ruleLine_) + protocol_->SizeOf(workLine_) + 2;
      if (protocol_->Written() + size > maxOutput_) outputLimit_ = true;
    }
    if (outputLimit_) {
      // The step is performed, the run ends right after it, and its lines are left out.
      controller_->StopRun();
      return;
    }
    protocol_->Text(ruleLine_);
    protocol_->EndLine();
    protocol_->Text(workLine_);
    protocol_->EndLine();
  }

  void StartTimer(int) override {}
  void Sleep(int) override {}
  void ProcessMessages(bool) override {}
  // No events: the run needs no pass, and MakeCurrentRow still sees every step.
  std::uint64_t QuietSteps() override { return UINT64_MAX; }
  void ShowInfo(const std::string& text) override { info_ = text; }
  void ShowError(const std::string& text) override { error_ = text; }
  void ControlsChanged(const RunControls&) override {}

  RunResult Result() {
    RunResult r;
    r.Steps = steps_;
    r.RowFires = controller_->RowFires();
    if (!error_.empty()) {
      r.Outcome = RunOutcome::Failed;
      r.Message = error_;
    } else if (outputFailed_ || (protocol_ && !protocol_->Flush())) {
      r.Outcome = RunOutcome::Failed;
      r.Message = protocol_->ErrorText();
    } else if (outputLimit_) {
      // The step is performed, its lines are not: nothing after it counts.
      r.Outcome = RunOutcome::OutputLimit;
    } else if (loop_ || controller_->LastLoop()) {
      r.Outcome = RunOutcome::Loop;
      r.Loop = loop_ ? loop_ : controller_->LastLoop();
    } else if (limitReached_ && info_ == kRunStoppedMessage) {
      r.Outcome = RunOutcome::LimitReached;
    } else if (info_ == kRunFinishedMessage) {
      r.Outcome = RunOutcome::Ended;
    } else {
      r.Outcome = RunOutcome::Failed;
      r.Message = info_.empty() ? "выполнение прервано" : info_;
    }
    r.Word = word_.take();
    return r;
  }

 private:
  const ProgramTable& table_;
  WorkText word_;  // where a step at either end of the word costs what it changes
  std::uint64_t maxSteps_;
  std::uint64_t maxOutput_;
  Output* protocol_;
  RunController* controller_ = nullptr;
  std::uint64_t steps_ = 0;
  bool limitReached_ = false;
  bool outputFailed_ = false;
  bool outputLimit_ = false;
  std::string info_;
  std::string error_;
  // The two lines of a step, reused from step to step.
  std::string ruleLine_;
  std::string workLine_;
  std::unique_ptr<Scout> scout_;
  std::optional<LoopProof> loop_;  // the scout's loop, which stopped the run
};

}  // namespace

RunResult RunHeadless(const ProgramTable& table, std::string word, const RunSettings& settings) {
  HeadlessHost host(table, std::move(word), settings);
  RunController controller(host);
  host.Attach(controller);
  controller.SetRunInterval(0);
  controller.SetStepHistory(false);
  controller.SetLoopDetection(settings.DetectLoops && !host.Scouted());
  controller.RunBtnClick();
  return host.Result();
}

}  // namespace divere::cli
