#pragma once
// What the run loop needs from its surroundings. The main window implements
// it with its widgets; the command-line runner, the benchmarks and the tests
// implement it without any window.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/rule_source.h"
#include "engine/step_jump.h"
#include "engine/substitution.h"
#include "engine/work_text.h"

namespace divere {

// Which run commands are available; the window shows this state.
struct RunControls {
  bool RunBtnVisible = true;
  bool StopBtnVisible = false;
  bool StopMIEnabled = false;
  bool PauseMIEnabled = true;  // enabled at program start, disabled after the first run
  bool PauseBtnEnabled = false;
  bool operator==(const RunControls&) const = default;
};

class RunHost {
 public:
  virtual ~RunHost() = default;

  // The program table the loop selects from.
  virtual const RuleSource& Rules() = 0;

  // The work string as the field holds it now (CP1251). The loop rewrites it
  // in place and then calls WorkStringChanged, which shows it. A host keeps
  // it either in a std::string, WorkString, or in a WorkText, WorkBuffer,
  // where a rewrite at either end of the word costs what it changes: when
  // WorkBuffer gives one (the same one for the host's whole life), the loop
  // reads and rewrites only that, and never calls WorkString.
  virtual std::string& WorkString() { throw std::logic_error("the run host keeps its work string in a WorkText"); }
  virtual WorkText* WorkBuffer() { return nullptr; }
  virtual void WorkStringChanged() = 0;
  // Changes whenever the work string is changed by anything but the loop's
  // own rewrite: a user edit (also while a row is highlighted), Restore, a
  // load. The loop keeps what it knows of the word only while this stays.
  virtual std::uint64_t WorkStringRevision() const = 0;

  // Repaints the cells of columns 1..4 of a table row.
  virtual void RepaintRow(int row) = 0;
  // Makes `row` the table's current row, scrolled into view.
  virtual void MakeCurrentRow(int row) = 0;

  // The protocol sink. AddStep is called before the rewrite; `position` is
  // where the step rewrites `workBefore` (0-based; npos: in front), so that
  // the protocol need not look for the pattern again.
  virtual void ClearProtocol() = 0;
  virtual void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) = 0;
  // Step back: the step added last (and not removed yet) is taken out of the
  // protocol. A host without a protocol ignores it.
  virtual void RemoveLastStep() {}
  // The host's record of every step since ClearProtocol, if it keeps one:
  // going back then reads it, and the run controller keeps no history of
  // its own for that.
  virtual RunRecord* Record() { return nullptr; }

  // Starts the pacing timer with an interval; its tick must call
  // RunController::RunTimerTimer.
  virtual void StartTimer(int intervalMs) = 0;
  virtual void Sleep(int ms) = 0;
  // Processes pending window messages once. With `mayDefer` (a run at full
  // speed) the host may skip the pass when one ran only a moment ago.
  virtual void ProcessMessages(bool mayDefer) = 0;
  // At full speed, how many steps may follow a ProcessMessages call before
  // the next one. No event is handled during them, so nothing but the run
  // changes the word, the table or the run's state, and the run tells the
  // host of each step only through MakeCurrentRow and AddStep: the row about
  // to fire is highlighted and unhighlighted with no pass between to paint
  // it, and WorkStringChanged comes once, after the last of them. 0: every
  // step comes through the whole loop.
  virtual std::uint64_t QuietSteps() { return 0; }

  // Modal boxes with an OK button; the texts are UTF-8.
  virtual void ShowInfo(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;

  virtual void ControlsChanged(const RunControls& controls) = 0;
};

}  // namespace divere
