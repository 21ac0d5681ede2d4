#pragma once
// The protocol of a run as the protocol window shows it: two lines per step,
// produced on request from the run's step record (step_record.h), which
// holds no line of text. Its lines are the view's lines through
// TzqLineProvider; whether a step is shown, copied or saved, its lines are
// built the same way.
//
// The protocol is a view of the run, not the run: where the record cannot
// hold a step within its budget (a word larger than the budget by itself),
// recording stops with two last lines that say at which step and why, the
// steps recorded so far stay, and the run goes on. The next ClearProtocol
// records afresh and gives the memory back to the system.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_controller.h"
#include "engine/step_jump.h"
#include "engine/substitution.h"
#include "protocol/protocol_lines.h"
#include "protocol/step_record.h"

namespace divere {

// What a search of the protocol looks for: a step whose word before or
// after it contains Text (CP1251), or, when Row >= 0, a step of that row.
struct ProtocolQuery {
  std::string Text;
  int Row = -1;
};

struct ProtocolFound {
  enum Outcome { Found, NotFound, Cancelled } Result = NotFound;
  std::uint64_t Step = 0;  // when Found
};

// It is also the record the run controller goes back through (RunRecord).
class ProtocolRecorder : public RunRecord {
 public:
  explicit ProtocolRecorder(const StepRecord::Limits& limits = {}) : record_(limits) {}
  ProtocolRecorder(const ProtocolRecorder&) = delete;
  ProtocolRecorder& operator=(const ProtocolRecorder&) = delete;

  // Empties the protocol and gives the memory it took back to the system.
  void ClearProtocol();
  // Empties the protocol and records with other limits from now on.
  void SetLimits(const StepRecord::Limits& limits) {
    record_.SetLimits(limits);
    ClearProtocol();
  }
  // Records one step. `position` is where the step rewrites `workBefore`
  // (npos: in front); `continues`: the word is the one the previous step
  // left and the table has not changed since. After recording stopped only
  // counts it.
  // Inline for the usual step of a run, which the record takes inline too.
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
               bool continues = true) {
    if (continues && record_.AddUsualStep(row, s, workBefore, position))
      Counted(row, s, WorkLineLength(s, workBefore, position));
    else
      AddStepAnew(row, s, workBefore, position, continues);
  }
  // Takes back the last step: its two lines, or, for a step made after
  // recording stopped, only its count. The lines saying that recording
  // stopped stay until the next ClearProtocol.
  void RemoveLastStep();

  // Drops the steps from step `step` on, their lines with them, at once
  // (going back to that step); recording stopped before it goes on.
  void TruncateTo(std::uint64_t step) override;
  // What the run controller needs to go back to recorded step `step`: the
  // word before it, its row, the counters. The word stays valid until the
  // record is read or changed again.
  std::optional<StepJump> JumpTarget(std::uint64_t step) override;
  // What step `step` did, while it has its eight bytes.
  std::optional<RecordedStep> StepDid(std::uint64_t step) const override;

  // Steps performed since ClearProtocol, recorded or not.
  std::uint64_t StepCount() const override { return record_.StepCount(); }
  // Steps with lines: 0 .. Recorded()-1.
  std::uint64_t Recorded() const override { return record_.Recorded(); }
  bool Recording() const { return record_.Recording(); }
  // Lines the protocol holds: 0 when it holds none.
  std::size_t LineCount() const;
  // Line `i` (< LineCount()).
  std::string Line(std::size_t i) const;
  // What colouring needs of step `step`'s lines.
  TInfo Info(std::uint64_t step) const;
  // The attribute string of line `lineNo`; the lines saying that recording
  // stopped are in the rule lines' style.
  void LineAttrs(int lineNo, const ProtocolStyles& styles, std::string& attrs) const;
  // True for the lines that say that recording stopped.
  bool IsStopLine(int lineNo) const;

  // The lines as a view shows them: one empty line when there are none.
  int ViewLineCount() const;
  void ViewLine(int lineNo, const ProtocolStyles& styles, std::string& text, std::string& attrs) const;
  // The length of line `lineNo` and a part of it, for a view that shows
  // only the columns in it: a long work line is not built whole.
  int ViewLineLength(int lineNo) const;
  void ViewLinePart(int lineNo, int from, int count, const ProtocolStyles& styles, std::string& text,
                    std::string& attrs) const;
  // About how many bytes the lines take as text, a newline after each,
  // from the lengths of the steps at up to `samples` checkpoints spread
  // over the record: no line is built, no step replayed.
  std::uint64_t EstimatedBytes(int samples = 64) const;
  // The longest line there has been since ClearProtocol (steps taken back
  // leave it as it was).
  int MaxLineLength() const { return static_cast<int>(std::min<std::size_t>(maxLength_, INT_MAX)); }

  // The first recorded step from `from` on (`forward`), or the last one up
  // to `from`, that `query` finds. The steps are replayed from the record's
  // checkpoints one by one, no line is built. `progress`, when given, hears
  // now and then how many steps were looked at; false from it cancels.
  ProtocolFound Find(const ProtocolQuery& query, std::uint64_t from, bool forward,
                     const std::function<bool(std::uint64_t)>& progress = {}) const;

  // The first line changed since the last call, or -1 when none has; a view
  // shows the changes from there.
  int TakeChangedFrom();

  StepRecord& Steps() { return record_; }
  const StepRecord& Steps() const { return record_; }

 private:
  void NoteChanged(std::int64_t line) {
    // In a run the first step after a pass sets it, and the others come after.
    if (changedFrom_ >= 0 && line >= changedFrom_) return;
    changedFrom_ = static_cast<int>(std::clamp<std::int64_t>(line, 0, INT_MAX - 1));
  }
  void AddStepAnew(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
                   bool continues);
  // A step recorded with its lines: the longest line and the lines changed
  // take them in. A rule line's length follows from the row and the lengths
  // of its two words: counted once for each row as it reads.
  [[gnu::always_inline]] void Counted(int row, const Substitution& s, std::size_t workLine) {
    const auto r = static_cast<std::size_t>(std::max(row, 0));
    const std::uint64_t words = (std::uint64_t{s.Pattern.size()} << 32 | s.Replacement.size()) + 1;
    const std::size_t ruleLine = r < ruleWords_.size() && ruleWords_[r] == words ? 0 : RuleRead(row, s, words);
    maxLength_ = std::max({maxLength_, workLine, ruleLine});
    NoteChanged(2 * static_cast<std::int64_t>(record_.Recorded() - 1));
  }
  // The row's rule line's length, counted for its words as they read now.
  std::size_t RuleRead(int row, const Substitution& s, std::uint64_t words);
  // The two lines of step `step`, kept for the next request of either.
  void Fill(std::uint64_t step) const;
  std::string StopLine(int k) const;

  mutable StepRecord record_;
  std::uint64_t stoppedAt_ = 0;  // the step at which recording stopped
  std::size_t maxLength_ = 0;
  // By row, the lengths of its words when its rule line was last counted
  // in maxLength_ (pattern's << 32 | replacement's, plus 1; 0: never).
  std::vector<std::uint64_t> ruleWords_;
  int changedFrom_ = -1;
  // The lines of one step, as Fill built them last.
  mutable std::uint64_t filled_ = UINT64_MAX;
  mutable std::string ruleLine_, workLine_;
  mutable TInfo info_;
};

}  // namespace divere
