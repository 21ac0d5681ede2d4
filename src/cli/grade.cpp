/*
 * Runs the teacher's two commands. GradeCommand loads the cases, optionally prepares a reference
 * comparison, and gathers submissions from the named files and folders. It then hands Grade a
 * callback that loads a submission by its index, and prints the grades, matched to files by index,
 * in the chosen format. CompareCommand loads two programs and reports the first word on which they
 * differ. Either returns kExitRunFailed when its output or reports could not be written, and
 * otherwise kExitOk only when nothing failed or differed.
 */
#include "cli/grade.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "cli/grade_output.h"
#include "cli/grade_report.h"
#include "engine/grader.h"
#include "engine/reference_compare.h"
#include "engine/work_pool.h"
#include "files/file_io.h"
#include "files/program_text.h"
#include "files/task_file.h"

namespace divere::cli {
namespace {

namespace fs = std::filesystem;

// A submission's file is read up to this size: far beyond any program, and
// small enough that a class of them cannot exhaust memory.
constexpr std::size_t kMaxSubmissionBytes = std::size_t{4} << 20;
// Differing words kept for each submission compared with a reference.
constexpr std::size_t kKeptDifferences = 10;

// Like HasTaskExtension, but a program text's .txt counts too; it filters only the entries of a
// folder.
bool IsSubmissionName(const fs::path& name) {
  std::string ext = name.extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".nma" || ext == ".txt";
}

// The submissions the arguments name: a file as it is, a folder as every
// task file and program text in it, sorted by name.
std::vector<SubmissionFile> FindSubmissions(const std::vector<std::string>& args) {
  std::vector<SubmissionFile> found;
  for (const std::string& arg : args) {
    std::string name = fs::path(arg).filename().string();
    // A path ending in a separator has an empty file name, so the argument is shown whole.
    if (name.empty()) name = arg;  // "folder/"
    std::error_code ec;
    // Anything not found to be a folder, including a path that cannot be looked up, is passed on
    // as a single file.
    if (!fs::is_directory(arg, ec)) {
      found.push_back({arg, name, arg, {}});
      continue;
    }
    std::vector<std::string> names;
    fs::directory_iterator it(arg, ec);
    // increment(ec) ends the loop at the first error; the names gathered so far are then dropped,
    // and the folder becomes one entry carrying the error.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path& p = it->path();
      std::error_code typeError;
      // An entry whose type cannot be read is kept, since typeError is not checked.
      if (IsSubmissionName(p.filename()) && !it->is_directory(typeError)) names.push_back(p.filename().string());
    }
    if (ec) {
      found.push_back({arg, name, arg, "папку не удалось прочитать: " + ErrorReason(ec.value())});
      continue;
    }
    // Sorting makes the order of submissions, and so of the output, independent of the order the
    // folder lists them in.
    std::sort(names.begin(), names.end());
    if (names.empty()) PrintError("предупреждение: " + arg + ": в папке нет файлов .nma и .txt");
    for (const std::string& name : names) {
      const fs::path path = fs::path(arg) / name;
      found.push_back({path.string(), name, path, {}});
    }
  }
  return found;
}

// A submission's file read as check reads it, but no further than kMaxSubmissionBytes.
LoadedSubmission LoadSubmission(const SubmissionFile& file) {
  LoadedSubmission loaded;
  // The error of an unreadable folder, set by FindSubmissions, is passed on without reading
  // anything.
  if (!file.error.empty()) {
    loaded.Error = file.error;
    return loaded;
  }
  try {
    // The same choice of reader as LoadProgram, but under kMaxSubmissionBytes, and a FileError is
    // kept in Error instead of thrown, so one bad file does not stop the others.
    if (HasTaskExtension(file.shown) || HasTaskFileStructure(file.path)) {
      loaded.Rows = ParseTask(ReadFileBytes(file.path, kMaxSubmissionBytes)).Rows;
    } else {
      loaded.Rows = ParseProgramText(ReadTextFileBytes(file.path, kMaxSubmissionBytes), &loaded.Warning);
    }
  } catch (const FileError& e) {
    // Rows is emptied so that no rows are left beside the Error.
    loaded.Rows.reset();
    loaded.Error = e.what();
  }
  return loaded;
}

// Alphabet and length checked as the comparison needs them; the alphabet as CP1251.
std::string ComparisonAlphabet(const Options& o) {
  // Needs o.alphabet and o.maxLength both set; they are dereferenced unchecked.
  const std::string alphabet = FromTerminal(*o.alphabet, "алфавит --alphabet", "алфавита --alphabet");
  if (alphabet.empty()) throw BadInput{"алфавит --alphabet пуст"};
  // In CP1251 each letter is one byte, so a letter found again later in the string is a repeat;
  // the first such letter is the one reported.
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    if (alphabet.find(alphabet[i], i + 1) != std::string::npos)
      throw BadInput{"буква «" + ShownUtf8(alphabet.substr(i, 1)) +
                     "» повторяется в алфавите --alphabet"};
  // Count gives no value when the words up to this length over this alphabet would number more
  // than kMaxWords.
  if (!WordList::Count(alphabet.size(), *o.maxLength))
    throw BadInput{"слишком много слов для сравнения: в алфавите из " + std::to_string(alphabet.size()) +
                   " букв длины до " + std::to_string(*o.maxLength) + " их больше " +
                   std::to_string(WordList::kMaxWords)};
  return alphabet;
}

CaseOptions RunLimits(const Options& o) {
  CaseOptions c;
  c.MaxSteps = o.maxSteps;
  c.DetectLoops = o.loopCheck;
  c.TimeLimit = std::chrono::milliseconds(o.timeLimitMs);
  return c;
}

}  // namespace

int GradeCommand(const Options& o) {
  GradeSetup setup;
  setup.casesFile = o.files[0];
  // The first file is the cases file and the rest name submissions; each case keeps its line for
  // the reports.
  for (TestCase& c : LoadCases(o.files[0])) setup.cases.push_back({c.Line, std::move(c.Input), std::move(c.Expected)});
  setup.maxSteps = o.maxSteps;
  setup.timeLimitMs = o.timeLimitMs;
  setup.loopCheck = o.loopCheck;
  setup.maxRows = o.maxRows;
  if (o.letters) setup.letters = FromTerminal(*o.letters, "буквы --letters", "букв --letters");

  GradeOptions options;
  options.Case = RunLimits(o);
  options.Jobs = o.jobs.value_or(DefaultJobs());
  if (o.maxRows) options.Rules.MaxRows = static_cast<std::size_t>(*o.maxRows);
  options.Rules.Letters = setup.letters;
  if (o.reference) {
    GradeReference reference;
    reference.Alphabet = ComparisonAlphabet(o);
    reference.MaxLength = static_cast<std::size_t>(*o.maxLength);
    reference.Rows = LoadProgram(*o.reference).rows;
    reference.MaxDifferences = kKeptDifferences;
    setup.referenceFile = *o.reference;
    setup.alphabet = reference.Alphabet;
    setup.maxLength = *o.maxLength;
    // ComparisonAlphabet has already thrown when Count gives no value, so the optional holds one
    // here.
    setup.wordCount = *WordList::Count(reference.Alphabet.size(), reference.MaxLength);
    options.Reference = std::move(reference);
  }
  std::vector<SubmissionFile> files = FindSubmissions(std::vector<std::string>(o.files.begin() + 1, o.files.end()));
  if (files.empty()) throw BadInput{"не найдено ни одной работы"};

  std::optional<ReportFolder> reports;
  std::vector<std::string> reportNames;
  // Indexed by submission, so each callback writes only its own slot; reportError is the one value
  // all callbacks share, and reportMutex guards it.
  std::vector<std::string> written(files.size());
  std::mutex reportMutex;
  std::string reportError;
  if (o.reportDir) {
    reports.emplace(*o.reportDir);
    reportNames = ReportFolder::Names(files);
    // The callback captures locals by reference, all of which outlive Grade. A report that fails
    // to write keeps only the first error and does not stop grading; at the end it makes the exit
    // code kExitRunFailed.
    options.OnGraded = [&](std::size_t i, const TableRows* rows, const SubmissionGrade& grade) {
      try {
        reports->Write(reportNames[i], ReportText(setup, files[i], grade, rows));
        written[i] = reports->PathOf(reportNames[i]);
      } catch (const FileError& e) {
        std::lock_guard lock(reportMutex);
        if (reportError.empty()) reportError = e.what();
      }
    };
  }

  std::vector<SubmissionGrade> grades =
      Grade(setup.cases, files.size(), [&](std::size_t i) { return LoadSubmission(files[i]); }, options);

  std::vector<GradedSubmission> graded;
  bool allPassed = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Warnings are printed only now, in file order, once all grading is done.
    PrintWarning(files[i].shown, grades[i].Warning);
    allPassed = allPassed && grades[i].Status == GradeStatus::kPassed;
    graded.push_back({std::move(files[i]), std::move(grades[i]), std::move(written[i])});
  }
  Output out(stdout, false);
  switch (o.format) {
    case Format::kText: WriteGradeText(out, setup, graded); break;
    case Format::kCsv: WriteGradeCsv(out, setup, graded); break;
    case Format::kJson: WriteGradeJson(out, setup, graded); break;
  }
  // A failed write of the results is reported before a failed report; either outranks failing
  // submissions.
  if (!out.Flush()) {
    PrintError(out.ErrorText());
    return kExitRunFailed;
  }
  if (!reportError.empty()) {
    PrintError(reportError);
    return kExitRunFailed;
  }
  return allPassed ? kExitOk : kExitFailed;
}

int CompareCommand(const Options& o) {
  const TableRows program = LoadProgram(o.files[0]).rows;
  const TableRows reference = LoadProgram(o.files[1]).rows;
  const std::string alphabet = ComparisonAlphabet(o);

  ComparisonOptions options;
  options.Case = RunLimits(o);
  options.Jobs = o.jobs.value_or(DefaultJobs());
  // compare shows only the first differing word.
  options.MaxDifferences = 1;
  const ComparisonResult r =
      CompareWithReference(program, reference, alphabet, static_cast<std::size_t>(*o.maxLength), options);

  Output out(stdout, false);
  if (r.Differences.empty()) {
    // The nouns are the locative forms, as in "на всех 5 словах".
    out.Utf8("Различий нет: на всех " + CountText(r.WordCount, "слове", "словах", "словах") + " в алфавите " +
             QuotedWord(alphabet, alphabet.size(), alphabet.size()) + " длины до " + std::to_string(*o.maxLength) +
             " результаты программы и эталона совпадают.");
  } else {
    const ReferenceDifference& d = r.Differences.front();
    // The differing word is cut after 200 characters.
    out.Utf8("Слово " + QuotedWord(d.Input, d.Input.size(), 200) + ": программа - " + OutcomeText(d.Program) +
             ", эталон - " + OutcomeText(d.Reference) + ".");
    out.EndLine();
    out.Utf8("Проверено слов: " + std::to_string(r.WordsChecked) + " из " + std::to_string(r.WordCount) + ".");
  }
  out.EndLine();
  if (!out.Flush()) {
    PrintError(out.ErrorText());
    return kExitRunFailed;
  }
  return r.Differences.empty() ? kExitOk : kExitFailed;
}

}  // namespace divere::cli
