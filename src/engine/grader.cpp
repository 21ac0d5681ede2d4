/*
 * Grades many submitted programs on a worker pool. Each submission is split into items: its cases
 * one per item, then its generated words in batches compared with a reference program. Whichever
 * item reaches a submission first loads it and checks it against the program rules. Each worker
 * keeps its own table and runner for the submission it holds. The item that brings a submission's
 * count to zero settles its status, reports it through OnGraded and frees its rows.
 */
#include "engine/grader.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>

#include "engine/substitution.h"
#include "engine/work_pool.h"
#include "platform/cp1251.h"

namespace divere {
namespace {

// "буква «x», которой нет среди допустимых букв"
std::string NotAllowedText(char letter) {
  const auto b = static_cast<unsigned char>(letter);
  // Control bytes and DEL have no visible letter, so they are named by their code; any other byte
  // is converted from CP1251 to UTF-8 for the message.
  if (b < 0x20 || b == 0x7F) return "символ с кодом " + std::to_string(b) + ", которого нет среди допустимых букв";
  return "буква «" + cp1251::ToUtf8(std::string_view(&letter, 1)) + "», которой нет среди допустимых букв";
}

bool HoldsSubstitution(const TableRow& row) {
  return !TrimControls(row.PatternCell).empty() || !TrimControls(row.ReplacementCell).empty();
}

}  // namespace

std::optional<BrokenRule> CheckRules(const TableRows& rows, const ProgramRules& rules) {
  if (rules.MaxRows) {
    // The row limit is tested before the letters, so a program that breaks both is reported as
    // having too many rows.
    const auto used = static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), HoldsSubstitution));
    if (used > *rules.MaxRows)
      return BrokenRule{RuleBreach::kTooManyRows, "строк с подстановками " + std::to_string(used) +
                                                       ", а допустимо не больше " + std::to_string(*rules.MaxRows)};
  }
  if (rules.Letters) {
    bool allowed[256] = {};
    for (const char c : *rules.Letters) allowed[static_cast<unsigned char>(c)] = true;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (!HoldsSubstitution(rows[r])) continue;
      const Substitution s = ReadRow(rows[r].PatternCell, rows[r].ReplacementCell);
      // Rows are scanned top to bottom and the pattern before the replacement, so the message
      // names the first letter that is not allowed; the row number is shown counting from 1.
      for (const auto& [word, where] : {std::pair{&s.Pattern, "образце"}, {&s.Replacement, "замене"}})
        for (const char c : *word)
          if (!allowed[static_cast<unsigned char>(c)])
            return BrokenRule{RuleBreach::kLetterNotAllowed,
                              "строка " + std::to_string(r + 1) + ": в " + where + " " + NotAllowedText(c)};
    }
  }
  return std::nullopt;
}

FailReason ReasonOf(const RunSummary& run, const RunSummary* reference) {
  switch (run.Outcome) {
    case CaseOutcome::kEnded:
      // A run that ended without passing counts as a wrong word, unless the reference did not end
      // on that input; then ending at all is the fault.
      return reference && !reference->Ended() ? FailReason::kEndedUnexpectedly : FailReason::kWrongWord;
    case CaseOutcome::kStepLimit: return FailReason::kStepLimit;
    case CaseOutcome::kLoop: return FailReason::kLoop;
    case CaseOutcome::kTimeLimit: return FailReason::kTimeLimit;
    case CaseOutcome::kFailed:
    case CaseOutcome::kCancelled: break;
  }
  return FailReason::kRunFailed;
}

std::uint64_t SubmissionGrade::Passed() const {
  const auto cases = static_cast<std::uint64_t>(
      std::count_if(Cases.begin(), Cases.end(), [](const CaseGrade& c) { return c.Passed; }));
  // Each difference is a checked word that did not pass, so the words passed are the rest: 3 cases
  // passed, 1000 words checked and 2 differences give 1001.
  return cases + WordsChecked - Differences.size();
}

namespace {

// One submission while it is graded.
struct Slot {
  // Guards loaded, so only the first item to reach the submission calls load; later items wait,
  // then find it loaded.
  std::mutex loading;
  bool loaded = false;
  std::optional<TableRows> rows;  // while its items run; empty when it is not run
  // Starts at the item count per submission; the item that takes it to zero finishes the
  // submission.
  std::atomic<std::uint64_t> itemsLeft{0};
  std::unique_ptr<DifferenceLog> differences;
  SubmissionGrade grade;
};

// One worker's own copy of the submission it runs, and of the reference.
struct GradeWorker {
  std::size_t held = SIZE_MAX;
  std::unique_ptr<ProgramTable> table;
  std::unique_ptr<CaseRunner> runner;
  std::unique_ptr<ProgramTable> referenceTable;
  std::unique_ptr<CaseRunner> referenceRunner;

  void Hold(std::size_t submission, const TableRows& rows, const CaseOptions& options) {
    if (held == submission) return;
    // The runner reads the table, so it is dropped before the table it reads is replaced.
    runner.reset();
    table = std::make_unique<ProgramTable>(rows);
    runner = std::make_unique<CaseRunner>(*table, options);
    held = submission;
  }
};

// The status of a submission that was run, once all of its cases and words are.
void Finish(SubmissionGrade& grade, DifferenceLog* differences, std::uint64_t wordCount) {
  // Only a grade still at kPassed is settled: it turns to kFailed if any case failed or any
  // checked word differed.
  if (grade.Status != GradeStatus::kPassed) return;
  if (differences) {
    const std::optional<std::uint64_t> cutoff = differences->Cutoff();
    // With a cutoff, only the words up to it count as checked: a cutoff at 41 gives 42.
    grade.WordsChecked = cutoff ? *cutoff + 1 : wordCount;
    grade.Differences = differences->Take(grade.WordsChecked);
  }
  const bool allPassed = std::all_of(grade.Cases.begin(), grade.Cases.end(), [](const CaseGrade& c) { return c.Passed; });
  if (!allPassed || !grade.Differences.empty()) grade.Status = GradeStatus::kFailed;
}

}  // namespace

std::vector<SubmissionGrade> Grade(const std::vector<GradeCase>& cases, std::size_t count,
                                   const std::function<LoadedSubmission(std::size_t)>& load,
                                   const GradeOptions& options) {
  std::optional<WordList> words;
  std::uint64_t wordItems = 0;
  if (options.Reference) {
    words.emplace(options.Reference->Alphabet, options.Reference->MaxLength);
    wordItems = (words->Size() + kWordsPerItem - 1) / kWordsPerItem;
  }
  // Each submission's items, in order: its cases one by one, then its words
  // a few at a time.
  // At least one, so that every submission is loaded and told of.
  const std::uint64_t perSubmission = std::max<std::uint64_t>(cases.size() + wordItems, 1);
  std::vector<Slot> slots(count);
  for (Slot& slot : slots) {
    slot.itemsLeft = perSubmission;
    if (options.Reference) slot.differences = std::make_unique<DifferenceLog>(options.Reference->MaxDifferences);
  }
  const unsigned jobs = std::max(options.Jobs, 1u);
  std::vector<GradeWorker> workers(jobs);
  CaseOptions caseOptions = options.Case;
  caseOptions.Stop = nullptr;
  caseOptions.OnStep = nullptr;

  auto loadOnce = [&](std::size_t s) {
    Slot& slot = slots[s];
    std::lock_guard lock(slot.loading);
    if (slot.loaded) return;
    slot.loaded = true;
    LoadedSubmission loaded;
    try {
      loaded = load(s);
    } catch (const std::bad_alloc&) {
      loaded = {std::nullopt, "недостаточно памяти для чтения файла", {}};
    } catch (const std::exception& e) {
      loaded = {std::nullopt, e.what(), {}};
    }
    SubmissionGrade& grade = slot.grade;
    grade.Warning = std::move(loaded.Warning);
    // A load error or a rule breach leaves rows empty, so that submission's items run nothing and
    // only count down.
    if (!loaded.Rows) {
      grade.Status = GradeStatus::kInvalid;
      grade.Message = std::move(loaded.Error);
    } else if (std::optional<BrokenRule> broken = CheckRules(*loaded.Rows, options.Rules)) {
      grade.Status = GradeStatus::kRuleBroken;
      grade.Breach = broken->Breach;
      grade.Message = std::move(broken->Message);
    } else {
      grade.Cases.resize(cases.size());
      slot.rows = std::move(loaded.Rows);
    }
  };

  std::atomic<bool> cancel{false};
  RunPool(jobs, count * perSubmission, cancel, [&](unsigned w, std::uint64_t item) {
    // A submission's items are consecutive. With 2 cases and 3 word items, perSubmission is 5, and
    // item 7 is submission 1, item 2, which is its first word batch.
    const auto s = static_cast<std::size_t>(item / perSubmission);
    const std::uint64_t j = item % perSubmission;
    Slot& slot = slots[s];
    loadOnce(s);
    if (slot.rows) {
      GradeWorker& worker = workers[w];
      worker.Hold(s, *slot.rows, caseOptions);
      if (j < cases.size()) {
        const GradeCase& c = cases[j];
        CaseResult r = worker.runner->Run(c.Input, c.Expected);
        const bool passed = r.Passed;
        slot.grade.Cases[j] = {RunSummary::Of(std::move(r)), passed};
      } else if (words) {
        // Each worker builds its own copy of the reference once and keeps it for every submission
        // it compares later.
        if (!worker.referenceRunner) {
          worker.referenceTable = std::make_unique<ProgramTable>(options.Reference->Rows);
          worker.referenceRunner = std::make_unique<CaseRunner>(*worker.referenceTable, caseOptions);
        }
        const std::uint64_t first = (j - cases.size()) * kWordsPerItem;
        const std::uint64_t end = std::min(first + kWordsPerItem, words->Size());
        std::string word = words->Word(first);
        // The batch stops early once the difference log no longer needs word i. Only the first
        // word is built directly; the rest come from Next.
        for (std::uint64_t i = first; i < end && slot.differences->Needed(i); ++i) {
          if (i > first) words->Next(word);
          CompareWord(*worker.runner, *worker.referenceRunner, i, word, *slot.differences);
        }
      }
    }
    // fetch_sub returns the count before the decrement, so only the item that saw 1 goes on.
    if (slot.itemsLeft.fetch_sub(1) != 1) return;
    // The submission's last item: every other one has ended.
    Finish(slot.grade, slot.differences.get(), words ? words->Size() : 0);
    if (options.OnGraded) options.OnGraded(s, slot.rows ? &*slot.rows : nullptr, slot.grade);
    // Freed only after OnGraded, which is handed the rows, or null when the submission was not
    // run.
    slot.rows.reset();
  });

  std::vector<SubmissionGrade> grades;
  grades.reserve(count);
  for (Slot& slot : slots) grades.push_back(std::move(slot.grade));
  return grades;
}

}  // namespace divere
