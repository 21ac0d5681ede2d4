#pragma once
// Continuous runs, single steps, pause and stop, the highlight of the row
// about to fire, and which run commands are available when.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "engine/find_rule.h"
#include "engine/run_host.h"
#include "platform/run_event.h"

namespace divere {

// The two end-of-run messages.
inline constexpr const char* kRunFinishedMessage = "Выполнение программы завершено.";
inline constexpr const char* kRunStoppedMessage = "Программа остановлена пользователем.";

// A run is stopped before the work string passes this many bytes.
inline constexpr std::size_t kMaxWorkStringLength = 64u * 1024u * 1024u;

// A failure of a run or a step; the message is shown in the error box.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunState {
  bool Stopped = false;
  bool Paused = false;
  int RunInterval = 500;    // milliseconds
  int HighlightedRow = -1;  // -1: no row highlighted
};

class RunController {
 public:
  explicit RunController(RunHost& host);

  const RunState& State() const { return state_; }
  const RunControls& Controls() const { return controls_; }
  ManualResetEvent& RunEvent() { return runEvent_; }
  // True while RunProgram is active (running, waiting or showing its end box).
  bool LoopActive() const { return loopActive_; }

  // Commands. Run and Step while a loop is active are ignored: the loop never
  // runs nested in itself.
  void RunBtnClick();
  void StepBtnClick();
  void PauseBtnClick() { state_.Paused = true; }
  void StopBtnClick() { StopRun(); }
  void RunTimerTimer();
  void SetRunInterval(int ms) { state_.RunInterval = ms; }

  // Stops the active run without its end box: for closing the window mid-run.
  void AbortRun();

  void RunProgram(int count);
  void StopRun();
  void HighlightRow(int row);
  void UnhighlightRow();

 private:
  void PacingWait();
  void PerformStep(const Selection& s);
  void SetControls(const RunControls& c);

  RunHost& host_;
  RunState state_;
  RunControls controls_;
  ManualResetEvent runEvent_{"Divere.Normal.Algorithm.RunEvent"};
  RuleFinder finder_;
  bool loopActive_ = false;
  bool silentEnd_ = false;
};

}  // namespace divere
