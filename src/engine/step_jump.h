#pragma once
// The record of a run as going back reads it. A host that keeps every step
// of the run (the main window, in its protocol) hands it to the run
// controller, which then keeps no history of its own: step back, going to a
// step and the loop check's way back to a loop's first repeat read the
// host's record. The engine knows nothing of how the record is kept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/substitution.h"

namespace divere {

// A step of the current record to go back to, as the record of the run gives
// it: the run controller takes the word, the count and the counters from
// here instead of undoing the steps after it one by one.
struct StepJump {
  std::uint64_t Step = 0;   // the steps before it
  std::string_view Word;    // the word before it (CP1251)
  int Row = -1;             // the row that fires at it
  std::size_t Position = std::string_view::npos;  // where that row's pattern stands; npos: in front
  std::size_t PatternLength = 0;
  std::vector<std::uint64_t> RowFires;  // how often each row fired before it, by row number
};

// What one recorded step did.
struct RecordedStep {
  int Row = -1;
  const Substitution* Rule = nullptr;  // valid while the record holds the step
  std::size_t Position = std::string_view::npos;  // where the pattern stood; npos: the replacement went in front
  // The word or the table was edited just before this step: the word before
  // it need not be the one the step before it left. False for the first step.
  bool AfterEdit = false;
};

class RunRecord {
 public:
  virtual ~RunRecord() = default;
  // Steps performed since the record began, held or not.
  virtual std::uint64_t StepCount() const = 0;
  // Steps it holds: 0 .. Recorded()-1.
  virtual std::uint64_t Recorded() const = 0;
  // What step `k` did, where the record has it at hand without replaying
  // (the recent steps); nothing otherwise.
  virtual std::optional<RecordedStep> StepDid(std::uint64_t k) const = 0;
  // The jump to step `k` (< Recorded()). Its word stays valid until the
  // record is read or changed again.
  virtual std::optional<StepJump> JumpTarget(std::uint64_t k) = 0;
  // Drops the steps from `k` on, once the run went back to step `k`.
  virtual void TruncateTo(std::uint64_t k) = 0;
};

}  // namespace divere
