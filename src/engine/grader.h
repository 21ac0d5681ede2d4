#pragma once
// Grading a class: many programs checked on one set of cases, each also
// compared with a reference program when one is given, under the same limits
// and rules. The cases of all programs are spread over worker threads; each
// worker runs its own copy of the program at hand, so no two runs share
// anything, and the grades do not depend on how many workers there are.
// One program's fault (a file that cannot be read, a rule broken, a run that
// never ends) shows in its own grade only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/case_runner.h"
#include "engine/program_table.h"
#include "engine/reference_compare.h"

namespace divere {

struct GradeCase {
  std::size_t Line = 0;  // where the case stands in its file (1-based)
  std::string Input;     // CP1251
  std::string Expected;  // CP1251
};

// Rules a program must keep before it is run at all.
struct ProgramRules {
  std::optional<std::size_t> MaxRows;  // rows that hold a substitution
  std::optional<std::string> Letters;  // the only letters patterns and replacements may hold (CP1251)
};

enum class RuleBreach { kTooManyRows, kLetterNotAllowed };

struct BrokenRule {
  RuleBreach Breach;
  std::string Message;  // UTF-8, naming the row and the letter
};

// The first rule `rows` breaks; nothing when it keeps them all. A row holds
// a substitution when its pattern or its replacement cell is not blank; the
// letters are those of the pattern and the replacement as a run reads them
// (without quotes and the terminal mark).
std::optional<BrokenRule> CheckRules(const TableRows& rows, const ProgramRules& rules);

// Why a case failed.
enum class FailReason {
  kWrongWord,          // the run ended with another word
  kStepLimit,          // the step limit was reached
  kLoop,               // the word repeated: the run would never end
  kTimeLimit,          // the time limit was reached
  kRunFailed,          // the work string would have passed its cap
  kEndedUnexpectedly,  // it ended where the reference does not end
};

// The reason a failed run failed; `reference` is the reference's run on the
// same word, for a word compared with it.
FailReason ReasonOf(const RunSummary& run, const RunSummary* reference = nullptr);

enum class GradeStatus {
  kPassed,      // every case passed, and it agrees with the reference
  kFailed,      // some case failed, or it differs from the reference
  kInvalid,     // the file could not be read as a program
  kRuleBroken,  // it breaks a rule: it is not run
};

struct CaseGrade {
  RunSummary Run;
  bool Passed = false;
};

struct SubmissionGrade {
  GradeStatus Status = GradeStatus::kPassed;
  std::optional<RuleBreach> Breach;  // kRuleBroken
  std::string Message;               // kInvalid, kRuleBroken: why (UTF-8)
  std::string Warning;               // what the reader noticed (UTF-8)
  std::vector<CaseGrade> Cases;      // one per case, in order; none unless it was run
  // The first words on which it differs from the reference, in the list's
  // order, and how many words were compared, counted from the first (up to
  // the last difference kept, when there were that many).
  std::vector<ReferenceDifference> Differences;
  std::uint64_t WordsChecked = 0;

  // Cases passed and words agreed, of the cases and the words compared.
  std::uint64_t Passed() const;
  std::uint64_t Total(std::size_t caseCount) const { return caseCount + WordsChecked; }
};

// A submission as its loader gives it: the rows, or why there are none.
struct LoadedSubmission {
  std::optional<TableRows> Rows;
  std::string Error;    // UTF-8, when Rows is empty
  std::string Warning;  // UTF-8
};

struct GradeReference {
  TableRows Rows;
  std::string Alphabet;  // distinct letters, CP1251
  std::size_t MaxLength = 0;
  std::size_t MaxDifferences = 10;  // words kept per submission; the comparison ends there
};

struct GradeOptions {
  CaseOptions Case;  // the limits of every run; its Stop and OnStep are not used
  unsigned Jobs = 1;
  ProgramRules Rules;
  std::optional<GradeReference> Reference;  // Alphabet and MaxLength as WordList needs them
  // Told on a worker thread as soon as a submission is graded, before its
  // rows are let go: its number, its rows (null when it was not run) and
  // its grade. Calls for different submissions may come at the same time.
  std::function<void(std::size_t, const TableRows*, const SubmissionGrade&)> OnGraded;
};

// Grades `count` submissions on `cases`. load(i) is called once for
// submission i, on a worker thread, when its first case is about to run;
// its rows are kept only while its cases run, so memory follows the
// workers, not the class. An exception from load makes the submission
// invalid with the exception's message.
std::vector<SubmissionGrade> Grade(const std::vector<GradeCase>& cases, std::size_t count,
                                   const std::function<LoadedSubmission(std::size_t)>& load,
                                   const GradeOptions& options);

}  // namespace divere
