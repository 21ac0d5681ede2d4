#include "engine/run_controller.h"

#include <exception>

namespace divere {

namespace {
// Keeps the loop-active flag set for the lifetime of one RunProgram call.
class LoopGuard {
 public:
  explicit LoopGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~LoopGuard() { flag_ = false; }
  LoopGuard(const LoopGuard&) = delete;
  LoopGuard& operator=(const LoopGuard&) = delete;

 private:
  bool& flag_;
};
}  // namespace

RunController::RunController(RunHost& host) : host_(host) {}

void RunController::SetControls(const RunControls& c) {
  controls_ = c;
  host_.ControlsChanged(controls_);
}

void RunController::HighlightRow(int row) {
  if (row < 1) return;
  state_.HighlightedRow = row;
  host_.RepaintRow(row);
  host_.MakeCurrentRow(row);
}

void RunController::UnhighlightRow() {
  if (state_.HighlightedRow < 0) return;
  const int row = state_.HighlightedRow;
  state_.HighlightedRow = -1;
  host_.RepaintRow(row);
}

void RunController::StopRun() {
  UnhighlightRow();
  state_.Stopped = true;
  RunControls c = controls_;
  c.StopMIEnabled = c.PauseMIEnabled = c.PauseBtnEnabled = false;
  SetControls(c);
}

void RunController::AbortRun() {
  if (loopActive_) silentEnd_ = true;
  StopRun();
}

void RunController::RunTimerTimer() { runEvent_.Set(); }

void RunController::PacingWait() {
  if (state_.RunInterval <= 10) return;
  runEvent_.Reset();
  host_.StartTimer(state_.RunInterval);
  while (!runEvent_.IsSet() && !state_.Stopped) {
    host_.Sleep(10);
    host_.ProcessMessages(false);
  }
}

// One step of the algorithm: every rewrite of the work string by the loop
// happens here, and only here.
void RunController::PerformStep(const Selection& s) {
  std::string& work = host_.WorkString();
  // The word may have been edited while the row was highlighted: the step
  // then acts where the pattern stands now.
  const std::size_t match = finder_.PositionNow(s, work, host_.WorkStringRevision());
  if (LengthAfter(*s.Rule, work, match) > kMaxWorkStringLength)
    throw RunError("Рабочая строка стала бы длиннее 64 МБ. Выполнение остановлено.");
  host_.AddStep(s.Row, *s.Rule, work, match);
  finder_.Rewrite(work, s, host_.WorkStringRevision());
  host_.WorkStringChanged();
}

void RunController::RunProgram(int count) {
  LoopGuard guard(loopActive_);
  silentEnd_ = false;
  while (!state_.Stopped) {
    const Selection s = finder_.Select(host_.Rules(), host_.WorkString(), host_.WorkStringRevision());
    if (s.Row < 0) break;
    HighlightRow(s.Row);
    if ((count < 0 && state_.Paused) || count == 0) return;
    if (count == 1) count = 0;
    if (count < 0) PacingWait();
    if (state_.Stopped) break;
    const bool terminal = s.Rule->Terminal;
    PerformStep(s);
    UnhighlightRow();
    host_.ProcessMessages(count < 0 && state_.RunInterval <= 10);
    if (terminal) break;
  }
  if (!silentEnd_) host_.ShowInfo(state_.Stopped ? kRunStoppedMessage : kRunFinishedMessage);
  silentEnd_ = false;
  UnhighlightRow();
  if (count >= 0) state_.Stopped = true;
}

void RunController::RunBtnClick() {
  if (loopActive_) return;
  RunControls running = controls_;
  running.RunBtnVisible = false;
  running.StopBtnVisible = true;
  running.StopMIEnabled = running.PauseMIEnabled = running.PauseBtnEnabled = true;
  SetControls(running);
  state_.Stopped = false;
  state_.Paused = false;
  try {
    UnhighlightRow();
    host_.ClearProtocol();
    RunProgram(-1);
  } catch (const std::exception& e) {
    host_.ShowError(e.what());
    UnhighlightRow();
  }
  RunControls idle = controls_;
  idle.RunBtnVisible = true;
  idle.StopBtnVisible = false;
  idle.StopMIEnabled = idle.PauseMIEnabled = idle.PauseBtnEnabled = false;
  SetControls(idle);
}

void RunController::StepBtnClick() {
  if (loopActive_) return;
  state_.Stopped = false;
  RunControls c = controls_;
  c.StopMIEnabled = true;
  SetControls(c);
  try {
    if (state_.HighlightedRow >= 0) {
      RunProgram(1);
    } else {
      host_.ClearProtocol();
      RunProgram(0);
    }
  } catch (const std::exception& e) {
    host_.ShowError(e.what());
    UnhighlightRow();
    state_.Stopped = true;
  }
  if (state_.Stopped) StopRun();
}

}  // namespace divere
