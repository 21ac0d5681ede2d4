#pragma once
// The protocol of a run as the protocol window keeps it: two lines per step
// in a text view's line store (the only copy of the lines), and InfoList
// with what colouring needs of each step.
//
// The protocol is a view of the run, not the run: when recording a step
// would take the program's resident memory past the cap, recording stops
// with two last lines that say at which step and why, the lines recorded so
// far stay, and the run goes on. The next ClearProtocol records afresh and
// gives the memory back to the system.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/substitution.h"
#include "protocol/info_list.h"
#include "protocol/protocol_lines.h"
#include "protocol/resident_memory.h"
#include "textview/model/zq_memo_strings.h"

namespace divere {

class ProtocolRecorder {
 public:
  // Recording stops before the program's resident memory would pass this.
  static constexpr std::size_t kMemoryCap = std::size_t{1} << 30;
  // Resident memory is measured again once the lines added since the last
  // measurement take about this much.
  static constexpr std::size_t kMeasureEvery = std::size_t{1} << 20;

  explicit ProtocolRecorder(TzqMemoStrings& lines) : lines_(lines) {}
  ProtocolRecorder(const ProtocolRecorder&) = delete;
  ProtocolRecorder& operator=(const ProtocolRecorder&) = delete;

  // The process's resident memory; tests measure with a function of their own.
  std::function<std::size_t()> MeasureResident = ResidentBytes;
  std::size_t MemoryCap = kMemoryCap;

  // Empties the protocol: the store holds one empty line, InfoList nothing,
  // and the memory they took goes back to the system.
  void ClearProtocol();
  // Records one step: its two lines and its record. `position` is where the
  // step rewrites `workBefore` (npos: in front). After the cap only counts it.
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position);
  // Takes back the last step: its two lines and its record, or, for a step
  // made after recording stopped, only its count. The lines saying that
  // recording stopped stay until the next ClearProtocol.
  void RemoveLastStep();

  // The attribute string of line `lineNo` of the store; the lines saying
  // that recording stopped are in the rule lines' style.
  void LineAttrs(int lineNo, const ProtocolStyles& styles, std::string& attrs) const;
  // True for the lines that say that recording stopped.
  bool IsStopLine(int lineNo) const;

  const TInfoList& InfoList() const { return info_; }
  // Steps performed since ClearProtocol, recorded or not.
  std::uint64_t StepCount() const { return steps_; }
  bool Recording() const { return recording_; }
  // Lines the protocol holds: 0 while the store holds only its empty line.
  std::size_t LineCount() const;
  std::string_view Line(std::size_t i) const { return lines_.Get(static_cast<int>(i)); }

  // The first line of the store changed since the last call, or -1 when
  // none has; a view shows the changes from there.
  int TakeChangedFrom();

 private:
  // Estimated bytes of resident memory the store and InfoList take for a
  // step's lines of `length` characters in all.
  static std::size_t StepCost(std::size_t length);
  // Appends a line; into the store's empty line when it holds only that.
  void AppendLine(std::string_view s);
  void RemoveLastLine();
  void NoteChanged(int line);
  // Ends recording at the current step with its last line.
  void StopRecording(std::string_view why);
  bool WouldPassCap(std::size_t cost);

  TzqMemoStrings& lines_;
  TInfoList info_;
  std::uint64_t steps_ = 0;
  bool recording_ = true;
  std::size_t counted_ = 0;       // estimated bytes recorded since ClearProtocol
  std::size_t resident_ = 0;      // resident memory at the last measurement
  std::size_t sinceMeasure_ = 0;  // estimated bytes recorded since then
  bool measured_ = false;
  int changedFrom_ = -1;
  // The two lines of a step, formatted here, reused from step to step.
  std::string ruleLine_;
  std::string workLine_;
  std::vector<std::string_view> stepLines_{2};  // the two, as the store takes them
};

}  // namespace divere
