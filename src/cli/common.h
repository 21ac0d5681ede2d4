#pragma once
// What the runner's commands share: the command line as parsed, exit codes,
// messages on stderr, loading the files named on the command line, and the
// forms numbers and words take in the runner's Russian text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "engine/program_table.h"
#include "files/test_cases.h"

namespace divere::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a case failed, a row is dead, a submission failed, the programs differ
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitStepLimit = 3;
inline constexpr int kExitRunFailed = 4;
inline constexpr int kExitLoop = 5;

// One limit for every command that runs a program.
inline constexpr std::uint64_t kDefaultMaxSteps = 1'000'000;
inline constexpr std::uint64_t kDefaultTimeLimitMs = 2000;

// Thrown for anything wrong with the command line or the input files.
struct BadInput {
  std::string message;
};

enum class Format { kText, kCsv, kJson };

struct Options {
  std::string command;
  std::vector<std::string> files;
  std::vector<std::string> given;  // the options given, by name, in order
  std::optional<std::string> word;
  std::uint64_t maxSteps = kDefaultMaxSteps;
  std::uint64_t maxOutput = std::uint64_t{1} << 30;  // the protocol window keeps at most this much
  bool quiet = false;
  bool stats = false;
  bool loopCheck = true;
  bool cp1251 = false;
  bool help = false;
  // grade and compare
  Format format = Format::kText;
  std::optional<unsigned> jobs;
  std::uint64_t timeLimitMs = kDefaultTimeLimitMs;  // 0: no limit
  std::optional<std::uint64_t> maxRows;
  std::optional<std::string> letters;   // UTF-8, as given
  std::optional<std::string> reportDir;
  std::optional<std::string> reference;
  std::optional<std::string> alphabet;  // UTF-8, as given
  std::optional<std::uint64_t> maxLength;
};

void PrintError(std::string_view message);
void PrintWarning(const std::string& name, const std::string& warning);

bool HasTaskExtension(const std::string& name);

struct Program {
  TableRows rows;
  std::string word;  // the task's work string; empty for a program text
};
// A task file or a program text; BadInput naming the file when it cannot be read.
Program LoadProgram(const std::string& name);
std::vector<TestCase> LoadCases(const std::string& name);

// Text of the command line (UTF-8) as CP1251; the messages name it as
// `what` ("слово --word") and `whose` ("слова --word").
std::string FromTerminal(const std::string& utf8, const std::string& what, const std::string& whose);

// Text of the engine (UTF-8) on the output, which writes the system's CP1251.
void Utf8Text(Output& out, const std::string& utf8);

// "1 шаг", "3 шага", "5 шагов", "11 шагов": a count with its noun.
std::string CountText(std::uint64_t n, const char* one, const char* few, const char* many);
inline std::string StepsText(std::uint64_t n) { return CountText(n, "шаг", "шага", "шагов"); }

}  // namespace divere::cli
