/*
 * Serves the protocol window's lines from a StepRecord: each recorded step gives an even rule line
 * and an odd work line, built on request, and once recording stops two stop lines follow the last
 * step. One step's lines and TInfo are kept in ruleLine_, workLine_ and info_ for step filled_;
 * ClearProtocol, RemoveLastStep and TruncateTo reset filled_ when that step may be gone. Adding
 * and removing steps update maxLength_ and the first changed line, which a view collects through
 * TakeChangedFrom.
 */
#include "protocol/protocol_recorder.h"

#include <algorithm>
#include <climits>

#include "platform/cp1251.h"
#include "protocol/resident_memory.h"

namespace divere {

namespace {
// A view counts its lines in an int: a record of more steps shows the
// first ones this many lines hold.
constexpr std::uint64_t kMaxViewLines = INT_MAX - 1;

// A text that does not convert gives an empty string instead of failing the line.
std::string Cp1251(const std::string& utf8) { return cp1251::FromUtf8(utf8).value_or(std::string()); }
}  // namespace

// Reading resets the mark, so each change is reported to one call only.
int ProtocolRecorder::TakeChangedFrom() {
  const int from = changedFrom_;
  changedFrom_ = -1;
  return from;
}

// Swapping with empty containers frees their storage, which clear() would keep; NoteChanged(0) has
// the view redraw from the top.
void ProtocolRecorder::ClearProtocol() {
  record_.Clear();
  stoppedAt_ = 0;
  maxLength_ = 0;
  filled_ = UINT64_MAX;
  std::string().swap(ruleLine_);
  std::string().swap(workLine_);
  std::vector<std::uint64_t>().swap(ruleWords_);
  ReturnFreeMemory();
  NoteChanged(0);
}

void ProtocolRecorder::AddStepAnew(int row, const Substitution& s, std::string_view workBefore,
                                   std::size_t position, bool continues) {
  const bool wasRecording = record_.Recording();
  record_.AddStepAnew(row, s, workBefore, position, continues);
  if (!wasRecording) return;  // only counted
  if (!record_.Recording()) {
    stoppedAt_ = record_.StepCount();
    maxLength_ = std::max({maxLength_, StopLine(0).size(), StopLine(1).size()});
    NoteChanged(2 * static_cast<std::int64_t>(record_.Recorded()));
    return;
  }
  Counted(row, s, WorkLineLength(s, workBefore, position));
}

std::size_t ProtocolRecorder::RuleRead(int row, const Substitution& s, std::uint64_t words) {
  // A negative row shares slot 0 with row 0, as in Counted; new slots hold 0, which no key matches
  // since every key carries the +1.
  const auto r = static_cast<std::size_t>(std::max(row, 0));
  if (r >= ruleWords_.size()) ruleWords_.resize(r + 1, 0);
  ruleWords_[r] = words;
  return RuleLineLength(row, s);
}

void ProtocolRecorder::RemoveLastStep() {
  const std::uint64_t recorded = record_.Recorded();
  record_.RemoveLastStep();
  if (record_.Recorded() == recorded) return;  // made after recording stopped: nothing of it was recorded
  if (filled_ >= record_.Recorded()) filled_ = UINT64_MAX;
  NoteChanged(std::max<std::int64_t>(2 * static_cast<std::int64_t>(record_.Recorded()) - 1, 0));
}

void ProtocolRecorder::TruncateTo(std::uint64_t step) {
  const bool stopped = !record_.Recording();
  record_.TruncateTo(step);
  // Truncation that lets recording go on again removes the stop lines, so the stop step is
  // forgotten too.
  if (stopped && record_.Recording()) stoppedAt_ = 0;
  if (filled_ >= record_.Recorded()) filled_ = UINT64_MAX;
  NoteChanged(std::max<std::int64_t>(2 * static_cast<std::int64_t>(record_.Recorded()) - 1, 0));
}

std::optional<StepJump> ProtocolRecorder::JumpTarget(std::uint64_t step) {
  if (step >= record_.Recorded()) return std::nullopt;
  StepJump target;
  target.Step = step;
  target.RowFires = record_.FiresBefore(step);
  std::string_view word;
  const StepRecord::Step st = record_.Locate(step, word);  // the replay above left the word ready
  target.Word = word;
  target.Row = st.Row;
  target.Position = st.Position;
  target.PatternLength = st.Position == StepRecord::npos ? 0 : st.Rule->Pattern.size();
  return target;
}

std::optional<RecordedStep> ProtocolRecorder::StepDid(std::uint64_t step) const {
  const std::optional<StepRecord::Step> s = record_.RecentStep(step);
  if (!s) return std::nullopt;
  return RecordedStep{s->Row, s->Rule, s->Position, step > 0 && record_.BeginsSegment(step)};
}

std::size_t ProtocolRecorder::LineCount() const {
  // Two lines a step, and two stop lines once stopped: 5 steps after a stop give 12. The cap keeps
  // ViewLineCount's cast to int in range.
  const std::uint64_t lines = 2 * record_.Recorded() + (record_.Recording() ? 0 : 2);
  return static_cast<std::size_t>(std::min(lines, kMaxViewLines));
}

int ProtocolRecorder::ViewLineCount() const { return std::max(static_cast<int>(LineCount()), 1); }

bool ProtocolRecorder::IsStopLine(int lineNo) const {
  return !record_.Recording() && lineNo >= 0 && static_cast<std::uint64_t>(lineNo) >= 2 * record_.Recorded();
}

// Two lines: the step and the reason, short enough to read in the window at
// its designed width, then what became of the steps after it.
std::string ProtocolRecorder::StopLine(int k) const {
  if (k == 0)
    return Cp1251("Запись остановлена на шаге " + std::to_string(stoppedAt_) + ": ") + record_.StopReason() + ".";
  return Cp1251("Остальные шаги выполнены без записи.");
}

void ProtocolRecorder::Fill(std::uint64_t step) const {
  if (filled_ == step) return;
  // Invalidated before building, so if StepLines throws the cache does not claim a half-built
  // step.
  filled_ = UINT64_MAX;
  record_.StepLines(step, ruleLine_, workLine_, info_);
  filled_ = step;
}

std::string ProtocolRecorder::Line(std::size_t i) const {
  std::string text, attrs;
  ViewLine(static_cast<int>(i), ProtocolStyles{}, text, attrs);
  return text;
}

TInfo ProtocolRecorder::Info(std::uint64_t step) const {
  Fill(step);
  return info_;
}

void ProtocolRecorder::ViewLine(int lineNo, const ProtocolStyles& styles, std::string& text,
                                std::string& attrs) const {
  if (IsStopLine(lineNo)) {
    text = StopLine(static_cast<int>(static_cast<std::uint64_t>(lineNo) - 2 * record_.Recorded()));
    attrs.assign(text.size(), styles.RuleLineStyle);
    return;
  }
  if (lineNo < 0 || static_cast<std::uint64_t>(lineNo) >= 2 * record_.Recorded()) {
    text.clear();  // the empty line of an empty protocol
    attrs.clear();
    return;
  }
  const std::uint64_t step = static_cast<std::uint64_t>(lineNo) / 2;
  if (lineNo % 2 == 0 && filled_ != step) {
    // A rule line alone: the work line, which may be long, is not built.
    std::string_view word;
    const StepRecord::Step st = record_.Locate(step, word);
    FormatRuleLine(st.Row, *st.Rule, text);
  } else {
    Fill(step);
    text = lineNo % 2 == 0 ? ruleLine_ : workLine_;
  }
  // In the rule-line branch info_ may hold another step's record, but an even line takes no colour
  // from it.
  ProtocolLineAttrs(lineNo, text, &info_, styles, attrs);
}

int ProtocolRecorder::ViewLineLength(int lineNo) const {
  // Stop lines and lines outside the protocol are short and built; a step's lines are measured
  // from its word and rule lengths without being built.
  if (IsStopLine(lineNo) || lineNo < 0 || static_cast<std::uint64_t>(lineNo) >= 2 * record_.Recorded()) {
    std::string text, attrs;
    ViewLine(lineNo, ProtocolStyles{}, text, attrs);
    return static_cast<int>(text.size());
  }
  std::string_view word;
  const StepRecord::Step st = record_.Locate(static_cast<std::uint64_t>(lineNo) / 2, word);
  const std::size_t work = WorkLineLength(*st.Rule, word, st.Position);
  const std::size_t length = lineNo % 2 == 1 ? work : RuleLineLength(st.Row, *st.Rule);
  // A work line holds the word twice and can pass INT_MAX; such a length is reported as INT_MAX.
  return static_cast<int>(std::min<std::size_t>(length, INT_MAX));
}

void ProtocolRecorder::ViewLinePart(int lineNo, int from, int count, const ProtocolStyles& styles, std::string& text,
                                    std::string& attrs) const {
  from = std::max(from, 0);
  count = std::max(count, 0);
  const bool workLine = lineNo >= 0 && lineNo % 2 == 1 && !IsStopLine(lineNo) &&
                        static_cast<std::uint64_t>(lineNo) < 2 * record_.Recorded();
  // Rule lines, stop lines and a work line already kept are cut from the whole line; text and
  // attrs have the same length, so both are cut alike.
  if (!workLine || filled_ == static_cast<std::uint64_t>(lineNo) / 2) {
    ViewLine(lineNo, styles, text, attrs);
    const auto cut = [&](std::string& s) {
      s = static_cast<std::size_t>(from) < s.size() ? s.substr(from, count) : std::string();
    };
    cut(text);
    cut(attrs);
    return;
  }
  std::string_view word;
  const StepRecord::Step st = record_.Locate(static_cast<std::uint64_t>(lineNo) / 2, word);
  // Only the requested columns are built, e.g. 80 from column 100 of a line of a million
  // characters; the ranges are checked against the whole line's length, so a word partly outside
  // the window is still coloured where it shows.
  const TInfo info = WorkLinePart(*st.Rule, word, st.Position, from, count, text);
  ProtocolLineAttrsPart(lineNo, WorkLineLength(*st.Rule, word, st.Position), from, text.size(), &info, styles, attrs);
}

std::uint64_t ProtocolRecorder::EstimatedBytes(int samples) const {
  std::uint64_t bytes = 0;
  // Each stop line and its newline, when recording has stopped.
  for (int k = 0; k < 2 && !record_.Recording(); ++k) bytes += StopLine(k).size() + 1;
  const std::uint64_t n = std::min<std::uint64_t>(record_.Recorded(), kMaxViewLines / 2);
  if (n == 0) return std::max<std::uint64_t>(bytes, 1);
  // Steps at checkpoints: their words are there without a replay. The same
  // checkpoint met twice counts twice, as it stands for both stretches.
  std::uint64_t sampled = 0;
  std::uint64_t length = 0;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(samples, 1)), n);
  for (std::uint64_t k = 0; k < count; ++k) {
    // Sample k takes the checkpoint at or before step k·n/count: with n 1000 and 64 samples it
    // aims at steps 0, 15, 31 and on. Both factors stay under 2^31, so the product fits. Each
    // sample adds both lines and two newlines.
    const std::uint64_t step = record_.CheckpointAtOrBefore(k * n / count);
    std::string_view word;
    const StepRecord::Step st = record_.Locate(step, word);
    length += StepLinesLength(st.Row, *st.Rule, word, st.Position) + 2;
    ++sampled;
  }
  // sampled equals count, at least 1 here; the mean step length times n is the estimate.
  return bytes + static_cast<std::uint64_t>(static_cast<double>(length) / static_cast<double>(sampled) *
                                             static_cast<double>(n));
}

void ProtocolRecorder::LineAttrs(int lineNo, const ProtocolStyles& styles, std::string& attrs) const {
  std::string text;
  ViewLine(lineNo, styles, text, attrs);
}

namespace {
constexpr std::uint64_t kProgressEvery = std::uint64_t{1} << 16;
}  // namespace

ProtocolFound ProtocolRecorder::Find(const ProtocolQuery& query, std::uint64_t from, bool forward,
                                     const std::function<bool(std::uint64_t)>& progress) const {
  const std::uint64_t n = record_.Recorded();
  // An empty record or a forward start past the end finds nothing; backwards, a start past the end
  // begins at the last step.
  if (n == 0 || (forward && from >= n)) return {};
  if (!forward) from = std::min(from, n - 1);
  const bool byRow = query.Row >= 0;
  // An empty text with no row finds nothing rather than everything.
  if (!byRow && query.Text.empty()) return {};
  std::uint64_t looked = 0;
  // Without progress nothing is counted; with it, every 65536th step asks it whether to go on.
  auto goOn = [&] { return !progress || ++looked % kProgressEvery != 0 || progress(looked); };
  std::string after;  // the word after a step, as its line shows it
  auto hit = [&](std::uint64_t i) {
    std::string_view word;
    const StepRecord::Step st = record_.Locate(i, word);
    if (byRow) return st.Row == query.Row;
    if (word.find(query.Text) != std::string::npos) return true;
    // As the work line shows it: a position outside the word puts the
    // replacement in front.
    const bool inside = st.Position != StepRecord::npos && st.Position <= word.size();
    // The same rule as LettersRewritten, so a text found here is one the work line shows; after
    // keeps its storage from step to step.
    const std::size_t at = inside ? st.Position : 0;
    const std::size_t cut = inside ? std::min(st.Rule->Pattern.size(), word.size() - at) : 0;
    after.assign(word.substr(0, at));
    after += st.Rule->Replacement;
    after.append(word.substr(at + cut));
    return after.find(query.Text) != std::string::npos;
  };

  // Steps `first` .. `last`, in ascending order: each costs one replayed
  // step. `stopAtFirst`: the first match ends the scan, else the last wins.
  auto scan = [&](std::uint64_t first, std::uint64_t last, bool stopAtFirst) -> ProtocolFound {
    ProtocolFound found;
    for (std::uint64_t i = first; i <= last; ++i) {
      if (hit(i)) {
        found = {ProtocolFound::Found, i};
        if (stopAtFirst) return found;
      }
      if (!goOn()) return {ProtocolFound::Cancelled, 0};
    }
    return found;
  };

  if (forward) return scan(from, n - 1, true);
  // Backwards, a stretch between two checkpoints at a time, from the newest.
  for (std::uint64_t last = from;;) {
    // The first stretch with a match, going back, holds the match nearest before from, since scan
    // keeps the last one in it; a stretch starting at step 0 ends the search.
    const std::uint64_t first = record_.CheckpointAtOrBefore(last);
    const ProtocolFound found = scan(first, last, false);
    if (found.Result != ProtocolFound::NotFound || first == 0) return found;
    last = first - 1;
  }
}

}  // namespace divere
