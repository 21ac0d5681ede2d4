#pragma once
// Continuous runs, single steps, pause and stop, the highlight of the row
// about to fire, and which run commands are available when; and the aids
// around them: step back, breakpoints, counters and the proof of a loop.
//
// The record of a run. A Run, and the first press of Step when no row is
// highlighted, begin a new record: the protocol is cleared, and with it the
// step history, the step counters and the loop check. Every step performed
// until the next such start (by the run, by Step after a pause, by Step
// after a step back) belongs to the same record. Step back undoes the
// record's newest step: the word returns to what it was, the protocol loses
// its last step, and the row that fired is highlighted, not yet fired, as in
// a step sequence; Step then performs that step again, and Run begins a new
// record from there, as Run does from any highlighted row. An edit of the
// table or of the word (anything but the loop's own steps) ends the history
// at once: the record goes on, but the steps before the edit can no longer
// be undone through it, and the loop check starts over.
//
// A host that keeps the whole record of the run (the main window, in its
// protocol: RunHost::Record) is the only record: step back, going to a
// step and the loop check's way back to a loop's first repeat read it, also
// past an edit, and the controller keeps no history of its own (the host
// turns it off). A host without one steps back through that history.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/breakpoints.h"
#include "engine/find_rule.h"
#include "engine/loop_detector.h"
#include "engine/run_host.h"
#include "engine/step_history.h"
#include "engine/step_jump.h"
#include "platform/run_event.h"

namespace divere {

// The two end-of-run messages.
inline constexpr const char* kRunFinishedMessage = "Выполнение программы завершено.";
inline constexpr const char* kRunStoppedMessage = "Программа остановлена пользователем.";

// "Выполнено шагов: 9": the count of a record's steps as the user reads it.
std::string StepCountText(std::uint64_t steps);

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
  // Where the highlighted row's pattern stands in the word as it was when
  // the row was highlighted (its leftmost occurrence; npos: in front, an
  // empty pattern).
  std::size_t HighlightedAt = std::string::npos;
  std::size_t HighlightedLength = 0;  // the length of that pattern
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

  // Step back: undoes the newest step of the record (see above). Does
  // nothing unless CanStepBack.
  void StepBackBtnClick();
  // CanGoBackTo the step before the newest.
  bool CanStepBack();
  // Goes back to step `step` of the record, as that many step backs would:
  // a few steps are undone one by one from what the record says they did,
  // any other is jumped to (JumpTo) from the host's record, whatever the
  // distance. False, with nothing changed, unless CanGoBackTo.
  bool GoBackTo(std::uint64_t step);
  // No loop is active, `step` lies before the newest, neither the word nor
  // the table has changed since the record's last step, and the host's
  // record (or, without one, the history) holds the step.
  bool CanGoBackTo(std::uint64_t step);
  // No loop is active, a step was made, and neither the table nor the word
  // has changed since the record's last step: the word is the one the
  // record's steps left.
  bool Unedited();
  // Goes back to an earlier step of the record, as stepping back to it
  // would: the word before it, its row highlighted (Step performs it, Run
  // begins from there), the count and the counters as they were then, and
  // the loop check taken up from that word. The target comes from the host's
  // record of the run, which also drops its own steps from there; the
  // history keeps the steps before it where it held them. For a step far
  // back this costs no more than a step near it.
  void JumpTo(const StepJump& target);
  // How many steps the history holds.
  std::size_t StepsBack() const { return history_.Size(); }
  // Keeping the history costs eight bytes a step (at most 64 MiB: older
  // steps are forgotten). On by default; a host that never steps back, or
  // keeps a record of its own, turns it off.
  void SetStepHistory(bool on);
  // The history's limit in steps (see StepHistory::SetMaxSteps).
  void SetStepHistoryLimit(std::size_t steps) { history_.SetMaxSteps(steps); }

  // A continuous run pauses, as Pause does, when a row with a breakpoint is
  // about to fire; not when that row was highlighted as the run started
  // (resuming from the breakpoint). Single steps never stop at one.
  BreakpointSet& Breakpoints() { return breakpoints_; }
  const BreakpointSet& Breakpoints() const { return breakpoints_; }

  // Steps performed in the current record, and how often each row fired in
  // it, by row number. RowFires holds an entry for every row of the table as
  // the record's last step read it (rows added since lie beyond its end and
  // count 0); the counts stay with row numbers when rows are inserted,
  // deleted or moved.
  std::uint64_t StepCount() const { return stepCount_; }
  std::uint64_t RowFireCount(int row) const;
  const std::vector<std::uint64_t>& RowFires() const { return rowFires_; }

  // The loop check: a run or a step sequence whose word becomes one it held
  // before in the same record stops after that step with the message of
  // LoopFoundMessage instead of its end message. On by default. The steps
  // it names are the first repeat since the check started (the record's
  // start, or the last edit): the first step whose word had been seen
  // before, and that earlier step.
  void SetLoopDetection(bool on);
  bool LoopDetection() const { return loopDetection_; }
  // The loop that ended the last run or step sequence, if one did. Where
  // the check found it some steps after its first repeat, the run goes back
  // to that step (through the history, or without one by running the steps
  // from the check's start once more), so the word, the count and the
  // protocol stand at the step the proof names. Reaching that step again
  // in the same record (after a step back) names the same loop at once.
  const std::optional<LoopProof>& LastLoop() const { return lastLoop_; }
  // The newest step of the record, while the history or the host's
  // record has it at hand.
  std::optional<RecordedStep> LastStep() const;

  // Stops the active run without its end box: for closing the window mid-run.
  void AbortRun();

  void RunProgram(int count);
  void StopRun();
  void HighlightRow(int row);
  void UnhighlightRow();

 private:
  // How the loop check takes up the word at the next step.
  enum class LoopRestart {
    kNone,        // it follows the word step by step
    kBeforeStep,  // from the word before the step: a new record, or a step back
    kAfterStep,   // from the word after it: the word or the table was edited
  };

  // Waits for the pacing timer at a slower speed, handling the window's
  // events meanwhile; true when it waited.
  bool PacingWait();
  // The word as the host keeps it: in its WorkText, if it has one, asked
  // once (not from the constructor: the host is not yet built then).
  WorkText* Buffer();
  std::string_view Word();
  void PerformStep(const Selection& s, std::uint64_t revision);
  template <class Work>
  void PerformStep(Work& work, const Selection& s, std::uint64_t revision);
  void Performed(std::string_view after, const Selection& s, std::size_t match);
  // Up to `steps` steps of a run at full speed with no event pass between
  // them (RunHost::QuietSteps); after a step that found a loop, goes back
  // to its first repeat.
  void RunQuietly(std::uint64_t steps);
  template <class Work>
  void RunQuietly(Work& work, std::uint64_t steps);
  template <class Work>
  void StepBack(Work& work);
  enum class Undo { kDone, kNotHere, kFailed };
  // Undoes the newest step, which row `row`, read as `rule`, made at
  // `position`: kNotHere, with nothing changed, where the word does not hold
  // its replacement there.
  template <class Work>
  Undo UndoStep(Work& work, int row, const Substitution& rule, std::size_t position, bool fromHistory);
  // Undoes the newest step from what the host's record says it did.
  template <class Work>
  Undo UndoNewest(Work& work);
  // The host's record while it holds every step of this record.
  RunRecord* WholeRecord() const;
  // GoBackTo without asking: also from inside a run, for the loop check.
  bool GoBack(std::uint64_t step);
  template <class Work>
  bool GoBack(Work& work, std::uint64_t step);
  template <class Work>
  void JumpTo(Work& work, const StepJump& target);
  // After a step back or a jump: Stop removes the highlight, as in a step
  // sequence; after a failure the run stops, with the reason in a box.
  void GoingBackFailed(const std::exception& e);
  void AfterGoingBack();
  void BeginRecord();
  void TakeUp(std::uint64_t workRevision);
  LoopProof EarliestRepeat(LoopProof proof);
  std::vector<std::uint64_t> Replay(std::string& word, std::uint64_t count);
  void RewindTo(std::uint64_t step);
  template <class Work>
  void RewindTo(Work& work, std::uint64_t step);
  // True while the history, the counters and the loop check still describe
  // the word and the table (the finder's readings of a table count from 1).
  bool Continuing(std::uint64_t workRevision, std::size_t length) const {
    return workRevision == traceRevision_ && length == traceLength_ && finder_.Generation() == traceGeneration_;
  }
  void SetControls(const RunControls& c);

  RunHost& host_;
  RunState state_;
  RunControls controls_;
  ManualResetEvent runEvent_{"Divere.Normal.Algorithm.RunEvent"};
  RuleFinder finder_;
  WorkText* buffer_ = nullptr;
  bool bufferAsked_ = false;
  bool loopActive_ = false;
  bool silentEnd_ = false;

  // The record of the current run or step sequence.
  StepHistory history_;
  bool keepHistory_ = true;
  std::uint64_t stepCount_ = 0;
  std::vector<std::uint64_t> rowFires_;
  bool recordFresh_ = true;  // no step performed since the record began
  // The word and the reading of the table after the record's last step.
  std::uint64_t traceRevision_ = 0;
  std::size_t traceLength_ = 0;
  std::uint64_t traceGeneration_ = 0;

  BreakpointSet breakpoints_;
  int resumeRow_ = -1;  // the row highlighted when Run was pressed: no breakpoint stops there first

  LoopDetector loop_;
  bool loopDetection_ = true;
  LoopRestart loopRestart_ = LoopRestart::kBeforeStep;
  std::optional<LoopProof> lastLoop_;
  std::optional<LoopProof> knownLoop_;  // the record's loop, found before a step back
  std::uint64_t editedAt_ = 0;  // the step that rewrote the word or table last edited (0: none)
  // At this step count the word need not be the one the record's newest
  // step left (it is the word before a step that followed an edit), so that
  // step is not undone in place.
  static constexpr std::uint64_t kNever = UINT64_MAX;
  std::uint64_t brokenAt_ = kNever;
};

}  // namespace divere
