#include "engine/run_controller.h"

#include <algorithm>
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

std::string StepCountText(std::uint64_t steps) { return "Выполнено шагов: " + std::to_string(steps); }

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

bool RunController::PacingWait() {
  if (state_.RunInterval <= 10) return false;
  runEvent_.Reset();
  host_.StartTimer(state_.RunInterval);
  while (!runEvent_.IsSet() && !state_.Stopped) {
    host_.Sleep(10);
    host_.ProcessMessages(false);
  }
  return true;
}

WorkText* RunController::Buffer() {
  if (!bufferAsked_) {
    buffer_ = host_.WorkBuffer();  // the same for the host's whole life
    bufferAsked_ = true;
  }
  return buffer_;
}

std::string_view RunController::Word() {
  if (WorkText* buffer = Buffer()) return buffer->view();
  return host_.WorkString();
}

void RunController::PerformStep(const Selection& s, std::uint64_t revision) {
  if (WorkText* buffer = Buffer())
    PerformStep(*buffer, s, revision);
  else
    PerformStep(host_.WorkString(), s, revision);
}

// What follows every rewrite of the word by the loop: the counters, the
// history and the loop check. `after` is the word now.
[[gnu::always_inline]] inline void RunController::Performed(std::string_view after, const Selection& s,
                                                            std::size_t match) {
  const Substitution& rule = *s.Rule;
  ++stepCount_;
  ++rowFires_[static_cast<std::size_t>(s.Row)];  // sized by TakeUp for this reading of the table
  if (keepHistory_) history_.Push(s.Row, rule, match);
  if (loopDetection_) {
    if (loopRestart_ == LoopRestart::kAfterStep) {
      loop_.Restart(after, stepCount_, !keepHistory_);
      loopRestart_ = LoopRestart::kNone;
    } else if (rule.Terminal) {
      loopRestart_ = LoopRestart::kAfterStep;  // the record ends here, or goes on after a step back
    } else {
      const bool found = match == std::string::npos
                             ? loop_.Stepped(after, 0, {}, rule.Replacement.size())
                             : loop_.Stepped(after, match, rule.Pattern, rule.Replacement.size());
      // Each step depends only on the word: back at the step of a loop
      // found before, without an edit since, the word is the same again.
      if (knownLoop_ && knownLoop_->Step == stepCount_)
        lastLoop_ = knownLoop_;
      else if (found)
        lastLoop_ = knownLoop_ = EarliestRepeat(loop_.Proof());
    }
  }
  traceLength_ = after.size();
}

// One step of the algorithm: every rewrite of the work string by the loop
// happens here, or in RunQuietly. `revision` is the word's revision now.
template <class Work>
void RunController::PerformStep(Work& work, const Selection& s, std::uint64_t revision) {
  // The word may have been edited while the row was highlighted: the step
  // then acts where the pattern stands now.
  const RuleFinder::Place place = finder_.PlaceNow(s, work, revision);
  const std::size_t match = place.position;
  const Substitution& rule = *s.Rule;
  const std::size_t lengthBefore = work.size();
  const std::size_t lengthAfter = LengthAfter(rule, work, match);
  if (lengthAfter > kMaxWorkStringLength)
    throw RunError("Рабочая строка стала бы длиннее 64 МБ. Выполнение остановлено.");
  host_.AddStep(s.Row, rule, work, match);
  if (!Continuing(revision, lengthBefore)) TakeUp(revision);
  if (loopDetection_ && loopRestart_ == LoopRestart::kBeforeStep) {
    loop_.Restart(work, stepCount_, !keepHistory_);
    loopRestart_ = LoopRestart::kNone;
  }
  finder_.Rewrite(work, s, place);  // the host only read the word meanwhile
  Performed(std::string_view(work.data(), lengthAfter), s, match);
  host_.WorkStringChanged();
}

void RunController::RunQuietly(std::uint64_t steps) {
  if (steps == 0 || state_.Stopped || state_.Paused || state_.RunInterval > 10) return;
  if (WorkText* buffer = Buffer())
    RunQuietly(*buffer, steps);
  else
    RunQuietly(host_.WorkString(), steps);
}

// Between two event passes nothing but the run changes the word or the
// table, so each step is selected and performed as the last one left them,
// without asking the host again, and the host hears only of the row about
// to fire and of the step. A step that needs more is left to RunProgram:
// no row applies, a terminal row or a row with a breakpoint, a word that
// would grow too long. The finder's, the word's and the loop check's parts
// of a step are forced inline here: called, they cost a fifth of the step.
template <class Work>
void RunController::RunQuietly(Work& work, std::uint64_t steps) {
  // The pass before may have changed anything.
  const std::uint64_t revision = host_.WorkStringRevision();
  if (!finder_.Tracking(host_.Rules(), work, revision) || !Continuing(revision, work.size()) ||
      (loopDetection_ && loopRestart_ != LoopRestart::kNone))
    return;
  // A failure on the way is shown by RunBtnClick, which also has the word shown.
  std::uint64_t done = 0;
  for (; done < steps && !state_.Stopped && !lastLoop_; ++done) {
    const Selection s = finder_.SelectTracked(work);
    if (s.Row < 0 || s.Rule->Terminal || breakpoints_.Has(s.Row)) break;
    const std::size_t lengthAfter = LengthAfter(*s.Rule, work, s.Position);
    if (lengthAfter > kMaxWorkStringLength) break;
    // Highlighted and unhighlighted with no pass between: nothing to repaint.
    state_.HighlightedAt = s.Position;
    state_.HighlightedLength = s.Rule->Pattern.size();
    state_.HighlightedRow = s.Row;
    host_.MakeCurrentRow(s.Row);
    if (state_.Stopped) break;
    host_.AddStep(s.Row, *s.Rule, work, s.Position);
    finder_.Rewrite(work, s, RuleFinder::Place{s.Position, true});
    Performed(std::string_view(work.data(), lengthAfter), s, s.Position);
    if (!lastLoop_) state_.HighlightedRow = -1;  // a loop's row stays highlighted until the run goes back to it
  }
  if (done != 0) host_.WorkStringChanged();
  if (lastLoop_ && lastLoop_->Step < stepCount_) RewindTo(lastLoop_->Step);
}

// The first step of a record, or a step after an edit of the word or the
// table: what came before an edit describes another word or table.
void RunController::TakeUp(std::uint64_t workRevision) {
  if (recordFresh_) {
    recordFresh_ = false;
  } else {
    history_.Clear();
    loopRestart_ = LoopRestart::kAfterStep;
    knownLoop_.reset();
    editedAt_ = stepCount_ + 1;  // this step rewrites the edited word
  }
  traceRevision_ = workRevision;
  traceGeneration_ = finder_.Generation();
  // Sized for the reading the selections come from, not for the table as it
  // stands now: rows deleted while a run waited may still fire once.
  const auto rows = static_cast<std::size_t>(std::max(finder_.RowCountRead(), 1));
  if (rowFires_.size() < rows) rowFires_.resize(rows, 0);
}

// The detector names two steps a period apart with the same word; how far
// back that goes follows from what the steps did. Steps m and m + period
// fired the same row at the same place exactly when the words before them
// were equal too (each step depends only on the word), so the repeat moves
// back one step while they did: to the first word that comes back. What the
// steps did is in the history, or, without one, is found by running the
// steps since the check started once more.
LoopProof RunController::EarliestRepeat(LoopProof proof) {
  const std::uint64_t period = proof.Period();
  const std::uint64_t base = loop_.Base();
  std::uint64_t m = proof.RepeatOf;
  if (const RunRecord* record = WholeRecord()) {
    // The host's record says what the recent steps did. Back past an edit
    // the word before a step is no word of the run.
    for (;; --m) {
      if (m == 0) return {m + period, m};
      const std::optional<RecordedStep> a = record->StepDid(m - 1), b = record->StepDid(m + period - 1);
      if (!a || !b) break;  // older than the record has at hand: found as below
      if (a->AfterEdit || b->AfterEdit || a->Row != b->Row || a->Position != b->Position) return {m + period, m};
    }
  }
  const std::uint64_t oldest = stepCount_ - history_.Size();  // the history holds the steps after this one
  if (oldest <= base || !loop_.Start()) {
    // The history goes back to the last edit, also past a restart of the
    // check for a step back; the word before the edit is no word of the run.
    while (m > oldest && m > editedAt_ && history_.SameStep(m - oldest - 1, m + period - oldest - 1)) --m;
  } else if (proof.Step - base <= StepHistory::kMaxSteps) {
    std::string word = *loop_.Start();
    const std::vector<std::uint64_t> steps = Replay(word, proof.Step - base);
    if (steps.size() == proof.Step - base)
      while (m > base && steps[m - base - 1] == steps[m + period - base - 1]) --m;
  }
  return {m + period, m};
}

// What the next `count` steps from `word` do, each as its row and position,
// found by a finder of its own so the run's knowledge of its word stays;
// `word` is left as those steps leave it.
std::vector<std::uint64_t> RunController::Replay(std::string& word, std::uint64_t count) {
  RuleFinder finder;
  std::vector<std::uint64_t> steps;
  steps.reserve(count);
  while (steps.size() < count) {
    const Selection s = finder.Select(host_.Rules(), word, 0);
    if (s.Row < 0) break;
    steps.push_back(static_cast<std::uint64_t>(s.Row) << 32 | static_cast<std::uint32_t>(s.Position));
    finder.Rewrite(word, s, 0);
  }
  return steps;
}

void RunController::RewindTo(std::uint64_t step) {
  if (WorkText* buffer = Buffer())
    RewindTo(*buffer, step);
  else
    RewindTo(host_.WorkString(), step);
}

// Back from the step where the loop was found to the step its proof names,
// as going back to a step goes: through the host's record, or through the
// history. Without either the word is found by running the steps from the
// check's start once more; without that too (a word too long to keep) the
// run stays where it is, and so does the proof.
template <class Work>
void RunController::RewindTo(Work& work, std::uint64_t step) {
  const LoopProof proof = *lastLoop_;
  if (RunRecord* record = host_.Record(); record && record->StepCount() == stepCount_ && step < record->Recorded()) {
    // The current row is the one that fired last, as after a run stopped there.
    if (GoBack(work, step) && step > 0)
      if (const std::optional<RecordedStep> last = record->StepDid(step - 1)) host_.MakeCurrentRow(last->Row);
  } else if (keepHistory_) {
    while (stepCount_ > step && history_.Size() >= stepCount_ - step) StepBack(work);
    // The current row is the one that fired last, as after a run stopped there.
    if (!history_.Empty()) host_.MakeCurrentRow(history_.Last().Row);
  } else if (const std::string* start = loop_.Start(); start && step >= loop_.Base()) {
    std::string word = *start;
    const std::uint64_t kept = step - loop_.Base();
    const std::uint64_t undone = stepCount_ - step;
    if (Replay(word, kept).size() != kept) return;
    std::string after = word;
    const std::vector<std::uint64_t> steps = Replay(after, undone);
    if (steps.size() != undone) return;
    for (const std::uint64_t s : steps) --rowFires_[static_cast<std::size_t>(s >> 32)];
    finder_.Replace(work, 0, work.size(), word, host_.WorkStringRevision());
    stepCount_ = step;
    traceLength_ = work.size();
    loopRestart_ = LoopRestart::kBeforeStep;
    for (std::uint64_t k = 0; k < undone; ++k) host_.RemoveLastStep();
    host_.WorkStringChanged();
  }
  lastLoop_ = proof;  // a step back forgets it
}

void RunController::BeginRecord() {
  host_.ClearProtocol();
  history_.Clear();
  if (host_.Record()) keepHistory_ = false;  // the host's record is the only one
  brokenAt_ = kNever;
  stepCount_ = 0;
  rowFires_.clear();
  knownLoop_.reset();
  editedAt_ = 0;
  recordFresh_ = true;
  traceGeneration_ = 0;  // no reading of the table yet: the first step takes the word up
  loopRestart_ = LoopRestart::kBeforeStep;
}

void RunController::SetLoopDetection(bool on) {
  // Turned on within a record, it starts from the word after the next step.
  if (on && !loopDetection_) loopRestart_ = recordFresh_ ? LoopRestart::kBeforeStep : LoopRestart::kAfterStep;
  loopDetection_ = on;
}

void RunController::SetStepHistory(bool on) {
  keepHistory_ = on && !host_.Record();
  if (!on) history_.Clear();
}

std::uint64_t RunController::RowFireCount(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < rowFires_.size() ? rowFires_[static_cast<std::size_t>(row)] : 0;
}

RunRecord* RunController::WholeRecord() const {
  RunRecord* record = host_.Record();
  return record && record->StepCount() == stepCount_ && record->Recorded() == stepCount_ ? record : nullptr;
}

std::optional<RecordedStep> RunController::LastStep() const {
  if (!history_.Empty()) {
    const StepHistory::Step last = history_.Last();
    return RecordedStep{last.Row, last.Rule, last.Position};
  }
  if (const RunRecord* record = WholeRecord(); record && stepCount_ > 0) return record->StepDid(stepCount_ - 1);
  return std::nullopt;
}

bool RunController::CanGoBackTo(std::uint64_t step) {
  if (step >= stepCount_ || !Unedited()) return false;
  if (const RunRecord* record = host_.Record()) return record->StepCount() == stepCount_ && step < record->Recorded();
  return stepCount_ - step <= history_.Size();
}

bool RunController::CanStepBack() { return stepCount_ > 0 && CanGoBackTo(stepCount_ - 1); }

void RunController::StepBackBtnClick() {
  if (CanStepBack()) GoBack(stepCount_ - 1);
}

bool RunController::GoBackTo(std::uint64_t step) { return CanGoBackTo(step) && GoBack(step); }

bool RunController::GoBack(std::uint64_t step) {
  if (WorkText* buffer = Buffer()) return GoBack(*buffer, step);
  return GoBack(host_.WorkString(), step);
}

namespace {
// Up to this many steps back, undoing them one by one (about a microsecond
// each) costs less than a jump, which replays from the record's checkpoint
// before the step.
constexpr std::uint64_t kStepsBackInPlace = 1000;
}  // namespace

template <class Work>
bool RunController::GoBack(Work& work, std::uint64_t step) {
  RunRecord* record = host_.Record();
  if (!record) {
    while (stepCount_ > step && history_.Size() >= stepCount_ - step) StepBack(work);
    return stepCount_ == step;
  }
  if (stepCount_ - step <= kStepsBackInPlace) {
    Undo undo = Undo::kDone;
    while (stepCount_ > step && undo == Undo::kDone) undo = UndoNewest(work);
    if (undo == Undo::kFailed) return false;
    if (stepCount_ == step) return true;
  }
  if (step >= record->Recorded()) return false;
  // Whether the step after the one gone to can be undone in place: read
  // before the record drops it.
  const std::optional<RecordedStep> at = record->StepDid(step);
  const std::optional<StepJump> target = record->JumpTarget(step);
  if (!target) return false;
  JumpTo(work, *target);
  if (stepCount_ != step) return false;  // it failed, and said why
  record->TruncateTo(step);
  if (at && !at->AfterEdit) brokenAt_ = kNever;
  return true;
}

template <class Work>
RunController::Undo RunController::UndoNewest(Work& work) {
  const RunRecord* record = WholeRecord();
  if (!record || stepCount_ == 0 || brokenAt_ == stepCount_) return Undo::kNotHere;
  const std::optional<RecordedStep> step = record->StepDid(stepCount_ - 1);
  if (!step) return Undo::kNotHere;
  const Undo undo = UndoStep(work, step->Row, *step->Rule, step->Position, false);
  // Undone, a step that followed an edit leaves the edited word.
  if (undo == Undo::kDone) brokenAt_ = step->AfterEdit ? stepCount_ : kNever;
  return undo;
}

template <class Work>
void RunController::StepBack(Work& work) {
  const StepHistory::Step step = history_.Last();
  // The history went wrong: it is dropped rather than trusted.
  if (UndoStep(work, step.Row, *step.Rule, step.Position, true) == Undo::kNotHere) history_.Clear();
}

template <class Work>
RunController::Undo RunController::UndoStep(Work& work, int row, const Substitution& rule, std::size_t position,
                                            bool fromHistory) {
  const bool front = position == std::string::npos;
  const std::size_t p = front ? 0 : position;
  const std::size_t inserted = rule.Replacement.size();
  // The word holds the step's replacement where it acted.
  const std::string_view now(work);
  if (p > now.size() || now.size() - p < inserted || now.substr(p, inserted) != rule.Replacement)
    return Undo::kNotHere;
  Undo undo = Undo::kDone;
  state_.Stopped = false;
  try {
    // The row that fired is highlighted while its step is undone, as while it is performed.
    UnhighlightRow();
    state_.HighlightedAt = position;
    state_.HighlightedLength = front ? 0 : rule.Pattern.size();
    HighlightRow(row);
    finder_.Replace(work, p, inserted, front ? std::string_view() : std::string_view(rule.Pattern),
                    host_.WorkStringRevision());
    if (fromHistory) history_.Pop();
    --stepCount_;
    --rowFires_[static_cast<std::size_t>(row)];
    traceLength_ = work.size();
    // The check goes on from the word before the step, unless it saved a later one.
    if (loopRestart_ != LoopRestart::kNone ||
        !loop_.SteppedBack(work, p, rule.Replacement, front ? 0 : rule.Pattern.size()))
      loopRestart_ = LoopRestart::kBeforeStep;
    lastLoop_.reset();
    host_.WorkStringChanged();
    host_.RemoveLastStep();
  } catch (const std::exception& e) {
    GoingBackFailed(e);
    undo = Undo::kFailed;
  }
  AfterGoingBack();
  return undo;
}

void RunController::GoingBackFailed(const std::exception& e) {
  host_.ShowError(e.what());
  UnhighlightRow();
  history_.Clear();
  state_.Stopped = true;
}

void RunController::AfterGoingBack() {
  if (state_.Stopped) {
    StopRun();
  } else {
    RunControls c = controls_;
    c.StopMIEnabled = true;  // as in a step sequence: Stop removes the highlight
    SetControls(c);
  }
}

bool RunController::Unedited() {
  if (loopActive_ || stepCount_ == 0) return false;
  return finder_.Parsed(host_.Rules()) && Continuing(host_.WorkStringRevision(), Word().size());
}

void RunController::JumpTo(const StepJump& target) {
  if (loopActive_) return;
  if (WorkText* buffer = Buffer())
    JumpTo(*buffer, target);
  else
    JumpTo(host_.WorkString(), target);
}

template <class Work>
void RunController::JumpTo(Work& work, const StepJump& target) {
  const bool unedited = Unedited();
  const std::uint64_t back = target.Step < stepCount_ ? stepCount_ - target.Step : UINT64_MAX;
  state_.Stopped = false;
  try {
    UnhighlightRow();
    state_.HighlightedAt = target.Position;
    state_.HighlightedLength = target.PatternLength;
    HighlightRow(target.Row);
    finder_.Replace(work, 0, work.size(), target.Word, host_.WorkStringRevision());
    // The history keeps the steps before the target, if it holds them all
    // and still describes the word and the table.
    if (unedited && back <= history_.Size())
      history_.DropNewest(static_cast<std::size_t>(back));
    else
      history_.Clear();
    // Back before the last edit, the table may have read otherwise: the
    // loop found after it, and the edit itself, lie beyond the record now.
    if (editedAt_ > target.Step + 1) {
      editedAt_ = 0;
      knownLoop_.reset();
    }
    stepCount_ = target.Step;
    brokenAt_ = stepCount_;  // the step after it, gone, may have followed an edit
    std::vector<std::uint64_t> fires = target.RowFires;
    if (fires.size() < rowFires_.size()) fires.resize(rowFires_.size(), 0);
    rowFires_ = std::move(fires);
    // The word is the record's: the loop put it there, as it puts its steps.
    traceRevision_ = host_.WorkStringRevision();
    traceLength_ = work.size();
    loopRestart_ = LoopRestart::kBeforeStep;
    lastLoop_.reset();
    host_.WorkStringChanged();
  } catch (const std::exception& e) {
    GoingBackFailed(e);
  }
  AfterGoingBack();
}

void RunController::RunProgram(int count) {
  LoopGuard guard(loopActive_);
  silentEnd_ = false;
  lastLoop_.reset();
  int resumeRow = resumeRow_;
  resumeRow_ = -1;
  while (!state_.Stopped) {
    std::uint64_t revision = host_.WorkStringRevision();
    const Selection s = finder_.Select(host_.Rules(), Word(), revision);
    if (s.Row < 0) break;
    state_.HighlightedAt = s.Position;
    state_.HighlightedLength = s.Rule->Pattern.size();
    HighlightRow(s.Row);
    if ((count < 0 && state_.Paused) || count == 0) return;
    if (count < 0 && breakpoints_.Has(s.Row) && s.Row != resumeRow) {
      state_.Paused = true;  // as if Pause had been pressed during the last step
      return;
    }
    resumeRow = -1;
    if (count == 1) count = 0;
    // Only the pacing lets the user edit the word before the step.
    if (count < 0 && PacingWait()) revision = host_.WorkStringRevision();
    if (state_.Stopped) break;
    const bool terminal = s.Rule->Terminal;
    PerformStep(s, revision);
    if (lastLoop_ && lastLoop_->Step < stepCount_) RewindTo(lastLoop_->Step);
    UnhighlightRow();
    const bool fullSpeed = count < 0 && state_.RunInterval <= 10;
    host_.ProcessMessages(fullSpeed);
    if (terminal || lastLoop_) break;
    if (fullSpeed) {
      RunQuietly(host_.QuietSteps());
      if (lastLoop_) break;
    }
  }
  if (!silentEnd_)
    host_.ShowInfo(lastLoop_ ? LoopFoundMessage(*lastLoop_) : state_.Stopped ? kRunStoppedMessage : kRunFinishedMessage);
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
  resumeRow_ = state_.HighlightedRow;
  try {
    UnhighlightRow();
    BeginRecord();
    RunProgram(-1);
  } catch (const std::exception& e) {
    host_.WorkStringChanged();  // steps between two event passes say so only after the last of them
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
      BeginRecord();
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
