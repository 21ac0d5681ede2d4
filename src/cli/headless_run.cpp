#include "cli/headless_run.h"

#include "engine/run_controller.h"
#include "engine/run_host.h"
#include "protocol/protocol_lines.h"

namespace divere::cli {
namespace {

class HeadlessHost : public RunHost {
 public:
  HeadlessHost(const ProgramTable& table, std::string word, const RunSettings& settings)
      : table_(table),
        word_(std::move(word)),
        maxSteps_(settings.MaxSteps),
        maxOutput_(settings.MaxOutput),
        protocol_(settings.Protocol) {}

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
    if (maxSteps_ != 0 && steps_ >= maxSteps_) {
      limitReached_ = true;
      controller_->StopRun();
    } else if (protocol_ && protocol_->Failed()) {
      outputFailed_ = true;
      controller_->StopRun();
    }
  }

  void ClearProtocol() override {}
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
    } else if (controller_->LastLoop()) {
      r.Outcome = RunOutcome::Loop;
      r.Loop = controller_->LastLoop();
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
};

}  // namespace

RunResult RunHeadless(const ProgramTable& table, std::string word, const RunSettings& settings) {
  HeadlessHost host(table, std::move(word), settings);
  RunController controller(host);
  host.Attach(controller);
  controller.SetRunInterval(0);
  controller.SetStepHistory(false);
  controller.SetLoopDetection(settings.DetectLoops);
  controller.RunBtnClick();
  return host.Result();
}

}  // namespace divere::cli
