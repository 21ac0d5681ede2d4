#pragma once
// What `divere-cli grade` prints: one line a submission and a summary in
// Russian text, or the same fields as CSV or JSON with stable English keys
// and reason codes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "engine/grader.h"

namespace divere::cli {

// A submission as found on the command line.
struct SubmissionFile {
  std::string shown;  // its path as given, a folder's entries joined to the folder (file system bytes)
  std::string name;   // its file name
  std::filesystem::path path;
  std::string error;  // a folder that could not be listed: why
};

// What every submission was graded against.
struct GradeSetup {
  std::string casesFile;
  std::vector<GradeCase> cases;
  std::optional<std::string> referenceFile;
  std::string alphabet;  // CP1251
  std::uint64_t maxLength = 0;
  std::uint64_t wordCount = 0;
  std::uint64_t maxSteps = 0;
  std::uint64_t timeLimitMs = 0;
  bool loopCheck = true;
  std::optional<std::uint64_t> maxRows;
  std::optional<std::string> letters;  // CP1251
};

struct GradedSubmission {
  SubmissionFile file;
  SubmissionGrade grade;
  std::string report;  // the path of its report, when one was written
};

// A failed case or word of a submission, in the order the outputs list them:
// the cases in file order, then the words in the list's order.
struct Failure {
  const GradeCase* source = nullptr;                // a case of the file
  const ReferenceDifference* difference = nullptr;  // or a word compared with the reference
  const RunSummary* run = nullptr;
  FailReason reason = FailReason::kWrongWord;
};
std::vector<Failure> FailuresOf(const GradeSetup& setup, const SubmissionGrade& grade);

// The score in tenths of a percent, rounded down, so that only a full pass
// shows 100: passed * 1000 / total.
std::uint64_t ScoreTenths(std::uint64_t passed, std::uint64_t total);

// Stable codes of the outputs.
const char* StatusCode(GradeStatus status);
const char* ReasonCode(FailReason reason);
const char* BreachCode(RuleBreach breach);
const char* OutcomeCode(CaseOutcome outcome);

// A word for a line of text: in double quotes, control characters escaped,
// cut after `shown` letters with its length said.
std::string QuotedWord(std::string_view cp1251, std::size_t length, std::size_t shown);
// Russian: what a failed run did ("другое слово \"ab\", ожидалось \"ba\"").
std::string FailureText(const Failure& f);
// Russian: a run's outcome ("\"ab\" (5 шагов)", "зацикливание (период 2)").
std::string OutcomeText(const RunSummary& run);

void WriteGradeText(Output& out, const GradeSetup& setup, const std::vector<GradedSubmission>& graded);
void WriteGradeCsv(Output& out, const GradeSetup& setup, const std::vector<GradedSubmission>& graded);
void WriteGradeJson(Output& out, const GradeSetup& setup, const std::vector<GradedSubmission>& graded);

// JSON string and CSV field forms, exposed for the tests.
std::string JsonString(std::string_view utf8);
std::string CsvField(std::string_view utf8);

}  // namespace divere::cli
