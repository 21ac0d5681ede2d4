#pragma once
// A run of the engine without any window: the real run loop at full speed,
// with a host that prints the protocol and ends the run at a step limit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop_detector.h"
#include "engine/program_table.h"
#include "cli/output.h"

namespace divere::cli {

enum class RunOutcome {
  Ended,         // a terminal substitution fired, or no substitution applied
  LimitReached,  // the step limit was reached; the next step was not performed
  Loop,          // the word came back to an earlier one: the run would never end
  OutputLimit,   // the next step's lines would have taken the protocol past its limit
  Failed,        // the run failed (the engine's error, or the output could not be written)
};

struct RunResult {
  RunOutcome Outcome = RunOutcome::Ended;
  std::uint64_t Steps = 0;
  std::string Word;     // the work string when the run ended (CP1251)
  std::string Message;  // why the run failed (UTF-8)
  std::optional<LoopProof> Loop;        // Loop: which steps repeat
  std::vector<std::uint64_t> RowFires;  // how often each row fired, by row number
};

struct RunSettings {
  std::uint64_t MaxSteps = 0;  // 0: no limit
  // With a protocol, every step is written as the protocol's two lines, as
  // long as the output stays within MaxOutput bytes (0: no limit); the run
  // stops at the first step whose lines would not fit, and those lines are
  // not written.
  Output* Protocol = nullptr;
  std::uint64_t MaxOutput = 0;
  bool DetectLoops = true;
};

// Runs `table` on `word`.
RunResult RunHeadless(const ProgramTable& table, std::string word, const RunSettings& settings);

}  // namespace divere::cli
