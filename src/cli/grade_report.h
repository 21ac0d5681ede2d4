#pragma once
// The report a student reads: for one submission, its cases with their
// results and, for the first failing case, the protocol of its first 200
// steps and its last 20, in the protocol window's format. Reports are text
// files (UTF-8) in the folder the teacher names, under names made from the
// submissions' file names: never a path separator, never a name that begins
// with a dot, never written through a link.

#include <string>
#include <string_view>
#include <vector>

#include "cli/grade_output.h"
#include "engine/case_runner.h"

namespace divere::cli {

// Steps of the first failing case shown from its start and before its end.
inline constexpr std::uint64_t kReportHeadSteps = 200;
inline constexpr std::uint64_t kReportTailSteps = 20;

// A file name made from a submission's file name: letters, digits and
// UTF-8 kept; path separators, control characters, bytes that are not
// UTF-8 and characters no file system takes made "_"; a leading dot made "_".
std::string SafeReportName(std::string_view fileName);

// The protocol lines of a run of `rows` on `input` that performs `steps`
// steps (as the grading counted them): its first kReportHeadSteps steps and
// its last kReportTailSteps, as UTF-8 text; a word longer than a line can
// show is cut around the place the step rewrites.
struct ProtocolExcerpt {
  std::vector<std::string> head;  // two lines a step
  std::vector<std::string> tail;
  std::uint64_t tailFrom = 0;  // the number of the first step of the tail
};
ProtocolExcerpt RecordProtocol(const TableRows& rows, const std::string& input, std::uint64_t steps, bool loopCheck);

// The report of one submission; `rows` is null when it was not run.
std::string ReportText(const GradeSetup& setup, const SubmissionFile& file, const SubmissionGrade& grade,
                       const TableRows* rows);

// The report folder, opened once; reports are written into it by name.
class ReportFolder {
 public:
  // Makes the folder when it does not exist; BadInput when it cannot.
  explicit ReportFolder(const std::string& dir);
  ~ReportFolder();
  ReportFolder(const ReportFolder&) = delete;
  ReportFolder& operator=(const ReportFolder&) = delete;

  // A name of its own for each submission: SafeReportName + ".txt", with
  // "-2", "-3", ... before ".txt" where names would meet.
  static std::vector<std::string> Names(const std::vector<SubmissionFile>& files);

  // Writes `text` as the file `name` (one of Names): into a new file first,
  // then renamed over whatever had that name, so a link there is replaced,
  // never followed. Throws FileError. Safe to call from several threads for
  // different names.
  void Write(const std::string& name, std::string_view text) const;
  std::string PathOf(const std::string& name) const;

 private:
  std::string dir_;
  int fd_ = -1;
};

}  // namespace divere::cli
