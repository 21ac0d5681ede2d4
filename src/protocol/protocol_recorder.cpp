#include "protocol/protocol_recorder.h"

#include <algorithm>
#include <new>

#include "platform/cp1251.h"
#include "textview/model/zq_line_arena.h"

namespace divere {

namespace {
// Lines longer than this are not formatted in buffers kept from step to
// step, so that a long work string is not held once more between steps.
constexpr std::size_t kKeptBuffer = std::size_t{1} << 20;
// What the store takes for a line besides its characters: its record.
constexpr std::size_t kLineRecord = 32;

std::string Cp1251(const std::string& utf8) { return cp1251::FromUtf8(utf8).value_or(std::string()); }
}  // namespace

std::size_t ProtocolRecorder::LineCount() const {
  return lines_.Count() == 1 && lines_.Get(0).empty() ? 0 : static_cast<std::size_t>(lines_.Count());
}

void ProtocolRecorder::NoteChanged(int line) {
  changedFrom_ = changedFrom_ < 0 ? line : std::min(changedFrom_, line);
}

int ProtocolRecorder::TakeChangedFrom() {
  const int from = changedFrom_;
  changedFrom_ = -1;
  return from;
}

void ProtocolRecorder::ClearProtocol() {
  lines_.RawClear();
  lines_.RawAdd("");
  info_.Clear();
  std::string().swap(ruleLine_);
  std::string().swap(workLine_);
  ReturnFreeMemory();
  steps_ = 0;
  recording_ = true;
  counted_ = 0;
  sinceMeasure_ = 0;
  measured_ = false;
  NoteChanged(0);
}

// What a step adds to the resident memory: each line takes a block of twice
// its length (its characters and room for its attribute string) and a
// record; the step adds a TInfo. Short lines share the pages of their
// blocks, room and all; a long line's block has pages of its own, and those
// of its room are touched only if the line is shown and coloured.
std::size_t ProtocolRecorder::StepCost(std::size_t length) {
  const std::size_t block = TzqLineArena::RoundUp(2 * length) + 8;
  const std::size_t resident = block <= TzqLineArena::kMaxChunked ? block : length;
  return resident + 2 * kLineRecord + sizeof(TInfo);
}

bool ProtocolRecorder::WouldPassCap(std::size_t cost) {
  if (!measured_ || sinceMeasure_ + cost >= kMeasureEvery) {
    resident_ = MeasureResident ? MeasureResident() : 0;
    sinceMeasure_ = 0;
    measured_ = true;
  }
  // The measurement, and what was recorded since; where the system does not
  // say, the estimate of what was recorded stands in for it.
  const std::size_t now = resident_ > 0 ? resident_ + sinceMeasure_ : counted_;
  return now > MemoryCap || cost > MemoryCap - now;
}

void ProtocolRecorder::AppendLine(std::string_view s) {
  if (lines_.Count() == 1 && lines_.Get(0).empty()) {
    lines_.Put(0, s);
    lines_.SetAttrsValid(0, false);
    NoteChanged(0);
  } else {
    NoteChanged(lines_.RawAdd(s));
  }
}

void ProtocolRecorder::RemoveLastLine() {
  const int last = lines_.Count() - 1;
  if (last == 0) {
    lines_.Put(0, {});
    lines_.SetAttrsValid(0, false);
  } else {
    lines_.RawRemoveLines(last, 1);
  }
  NoteChanged(std::max(last - 1, 0));
}

void ProtocolRecorder::AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) {
  ++steps_;
  if (!recording_) return;
  const std::size_t length = StepLinesLength(row, s, workBefore, position);
  const std::size_t cost = StepCost(length);
  if (WouldPassCap(cost)) {
    StopRecording("программа заняла " + std::to_string(MemoryCap >> 20) + " МБ");
    return;
  }
  // All of the step or none of it: without memory for it, recording stops.
  int added = 0;
  try {
    TInfo info;
    const std::size_t workLength = WorkLineLength(s, workBefore, position);
    if (workLength > kKeptBuffer) {
      // A long work line is written straight into the store: no buffer of
      // its size is filled and copied, nor held between steps.
      FormatRuleLine(row, s, ruleLine_);
      AppendLine(ruleLine_);
      ++added;
      const int at = lines_.Count();
      lines_.RawInsertFilled(at, workLength,
                             [&](char* out) { info = WriteWorkLine(s, workBefore, position, out); });
      ++added;
      NoteChanged(at);
    } else {
      FormatStep(row, s, workBefore, position, ruleLine_, workLine_, info);
      if (lines_.Count() == 1 && lines_.Get(0).empty()) {
        AppendLine(ruleLine_);
        ++added;
        AppendLine(workLine_);
        ++added;
      } else {
        // Both lines at once, through a list kept from step to step.
        stepLines_[0] = ruleLine_;
        stepLines_[1] = workLine_;
        const int first = lines_.Count();
        lines_.RawInsertLines(first, stepLines_);
        added = 2;
        NoteChanged(first);
      }
    }
    info_.Add(info);
  } catch (const std::bad_alloc&) {
    while (added-- > 0) RemoveLastLine();
    StopRecording("не хватило памяти");
    return;
  }
  counted_ += cost;
  sinceMeasure_ += cost;
  if (ruleLine_.capacity() > kKeptBuffer) std::string().swap(ruleLine_);
}

// Two lines: the step and the reason, short enough to read in the window at
// its designed width, then what became of the steps after it.
void ProtocolRecorder::StopRecording(std::string_view why) {
  recording_ = false;
  std::string().swap(ruleLine_);
  std::string().swap(workLine_);
  try {
    AppendLine(Cp1251("Запись остановлена на шаге " + std::to_string(steps_) + ": " + std::string(why) + "."));
    AppendLine(Cp1251("Остальные шаги выполнены без записи."));
  } catch (const std::bad_alloc&) {
    // The protocol ends without its last lines rather than failing the run.
  }
}

void ProtocolRecorder::RemoveLastStep() {
  if (steps_ == 0) return;
  if (steps_ > info_.Count()) {
    --steps_;  // made after recording stopped: nothing of it was recorded
    return;
  }
  const int first = 2 * static_cast<int>(info_.Count() - 1);
  lines_.RawRemoveLines(first, 2);
  if (lines_.Count() == 0) lines_.RawAdd("");
  info_.RemoveLast();
  --steps_;
  NoteChanged(std::min(first, lines_.Count() - 1));
}

bool ProtocolRecorder::IsStopLine(int lineNo) const {
  return !recording_ && lineNo >= 2 * static_cast<int>(info_.Count());
}

void ProtocolRecorder::LineAttrs(int lineNo, const ProtocolStyles& styles, std::string& attrs) const {
  if (IsStopLine(lineNo)) {
    attrs.assign(lines_.Get(lineNo).size(), styles.RuleLineStyle);
    return;
  }
  const TInfo* info = lineNo >= 0 && lineNo % 2 == 1 ? info_.Find(static_cast<std::size_t>(lineNo / 2)) : nullptr;
  ProtocolLineAttrs(lineNo, lines_.Get(lineNo), info, styles, attrs);
}

}  // namespace divere
