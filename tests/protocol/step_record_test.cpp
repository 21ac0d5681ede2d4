#include "protocol/step_record.h"

#include <gtest/gtest.h>

#include <random>


using namespace divere;

namespace {
const ProtocolStyles kStyles{'W', 'R', 'C'};

struct Program {
  const char* name;
  std::vector<Substitution> rows;  // row 1 first
  std::string word;
  int steps;  // at most
};

// The programs the record is checked on: empty patterns and replacements,
// terminal rows, a runaway, long words.
std::vector<Program> Programs() {
  const std::string longWord = std::string(3000, 'x') + "babababa" + std::string(2000, 'y');
  return {
      {"empty pattern, then terminal", {{"aaaa", "b", true}, {"", "a", false}}, "", 10},
      {"empty replacement", {{"ab", "", false}, {"c", "ab", false}, {"d", "cc", false}}, "dddabc", 100},
      {"runaway 1 -> 1", {{"1", "1", false}}, "1", 3000},
      {"bubble sort", {{"ba", "ab", false}}, std::string(20, 'b') + std::string(20, 'a'), 1000},
      {"long word", {{"ba", "ab", false}, {"xa", "ax", false}, {"ay", "", false}}, longWord, 400},
      {"unary doubling", {{"*1", "11*", false}, {"*", "", true}, {"", "*", false}}, "1111111", 100},
      {"nothing applies", {{"q", "r", false}}, "abc", 5},
  };
}

// Limits that make every path of the record run in a small test: checkpoints
// every few steps, recent steps let go in blocks of four, a budget that
// forces the checkpoints apart, and words replayed in place of their
// checkpoints (borrowed) rather than copied.
std::vector<StepRecord::Limits> LimitsTable() {
  return {
      StepRecord::Limits{},
      StepRecord::Limits{StepRecord::kBudget, 0, 3, 4},
      StepRecord::Limits{6000, 64, 2, 4},
      StepRecord::Limits{StepRecord::kBudget, StepRecord::kBudget / 4, 3, 4, 0},
      StepRecord::Limits{StepRecord::kBudget, StepRecord::kBudget / 4, 1000, 4, 0},
      StepRecord::Limits{6000, 64, 2, 4, 0},
      StepRecord::Limits{30000, 1024, 2, 4, 0},
  };
}

// Runs a program as the engine does (the first row that applies, at the
// pattern's leftmost occurrence) and hands each step to `step`.
template <class F>
void RunProgram(const std::vector<Substitution>& rows, std::string word, int maxSteps, F step) {
  for (int n = 0; n < maxSteps; ++n) {
    int row = -1;
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (Applies(rows[r], word)) {
        row = static_cast<int>(r) + 1;
        break;
      }
    if (row < 0) return;
    const Substitution& s = rows[static_cast<std::size_t>(row - 1)];
    const std::size_t at = MatchPosition(s, word);
    step(row, s, std::string_view(word), at);
    Rewrite(word, s, at);
    if (s.Terminal) return;
  }
}

// The lines and colours of each step as they were built when it was made,
// from the word it was given.
struct Reference {
  struct Lines {
    std::string rule, work;
    TInfo info;
  };
  std::vector<Lines> steps;
  void AddStep(int row, const Substitution& s, std::string_view w, std::size_t at) {
    Lines l;
    FormatStep(row, s, w, at, l.rule, l.work, l.info);
    steps.push_back(std::move(l));
  }
  void RemoveLastStep() { steps.pop_back(); }
  void Expect(StepRecord& record, std::uint64_t i, const std::string& where) {
    std::string rule, work, attrs, want;
    TInfo info;
    record.StepLines(i, rule, work, info);
    const int line = static_cast<int>(2 * i);
    ASSERT_EQ(rule, steps[i].rule) << where << " step " << i;
    ASSERT_EQ(work, steps[i].work) << where << " step " << i;
    ProtocolLineAttrs(line + 1, work, &info, kStyles, attrs);
    ProtocolLineAttrs(line + 1, work, &steps[i].info, kStyles, want);
    ASSERT_EQ(attrs, want) << where << " step " << i;
  }
  void ExpectAll(StepRecord& record, const std::string& where) {
    const std::uint64_t n = steps.size();
    ASSERT_EQ(record.Recorded(), n) << where;
    for (std::uint64_t i = 0; i < n; ++i) Expect(record, i, where + " ascending");
    for (std::uint64_t i = n; i-- > 0;) Expect(record, i, where + " descending");
    std::mt19937_64 random(n);
    for (int k = 0; k < 50 && n > 0; ++k) Expect(record, random() % n, where + " at random");
  }
};
}  // namespace

TEST(StepRecord, LinesOnDemandEqualTheStoredLinesForEveryStep) {
  for (const Program& p : Programs()) {
    for (const StepRecord::Limits& limits : LimitsTable()) {
      const std::string where = std::string(p.name) + ", budget " + std::to_string(limits.Budget);
      Reference ref;
      StepRecord record(limits);
      RunProgram(p.rows, p.word, p.steps, [&](int row, const Substitution& s, std::string_view w, std::size_t at) {
        ref.AddStep(row, s, w, at);
        record.AddStep(row, s, w, at, true);
      });
      EXPECT_TRUE(record.Recording()) << where;
      EXPECT_LE(record.Bytes(), limits.Budget) << where;
      ref.ExpectAll(record, where);

      // Steps taken back and made again along the same run.
      const std::uint64_t back = std::min<std::uint64_t>(record.Recorded(), 7);
      for (std::uint64_t k = 0; k < back; ++k) {
        ref.RemoveLastStep();
        record.RemoveLastStep();
      }
      ref.ExpectAll(record, where + " after step back");
      std::string word = record.Recorded() > 0 ? std::string(record.WordBefore(record.Recorded())) : p.word;
      RunProgram(p.rows, word, static_cast<int>(back), [&](int row, const Substitution& s, std::string_view w,
                                                          std::size_t at) {
        ref.AddStep(row, s, w, at);
        record.AddStep(row, s, w, at, true);
      });
      ref.ExpectAll(record, where + " after stepping on");
    }
  }
}

// Records each step of a run in both: its first step continuing the word the
// previous step left as `firstContinues` says, the others as `othersContinue` says.
auto RecordInBoth(Reference& ref, StepRecord& record, bool firstContinues, bool othersContinue) {
  return [&ref, &record, firstContinues, othersContinue, first = true](
             int row, const Substitution& s, std::string_view w, std::size_t at) mutable {
    ref.AddStep(row, s, w, at);
    record.AddStep(row, s, w, at, first ? firstContinues : othersContinue);
    first = false;
  };
}

// An edit of the word or of the table between steps: the record replays
// each stretch with the word and the rows it had.
TEST(StepRecord, EditsBetweenStepsBeginStretchesOfTheirOwn) {
  const std::vector<Substitution> before{{"ba", "ab", false}};
  const std::vector<Substitution> after{{"ab", "ba", false}};
  for (const StepRecord::Limits& limits : LimitsTable()) {
    Reference ref;
    StepRecord record(limits);
    RunProgram(before, "bbbbbaaaaa", 12, RecordInBoth(ref, record, false, true));
    RunProgram(before, "bbbbbbbaaa", 9, RecordInBoth(ref, record, false, false));  // the word edited
    // The same row reads otherwise, and nobody said so: the record notices.
    std::string word(record.WordBefore(record.Recorded()));
    RunProgram(after, word, 9, RecordInBoth(ref, record, false, true));
    EXPECT_TRUE(record.Recording());
    ref.ExpectAll(record, "budget " + std::to_string(limits.Budget));
  }
}

// The newest steps read while the run goes on, as the view at the end of the
// protocol reads them at each pass, between steps, steps back and edits; one
// step rewrites where its pattern does not stand, which its eight bytes
// cannot undo, and another does so with a row it read before.
TEST(StepRecord, NewestStepsReadDuringTheRun) {
  const std::vector<Substitution> rows{{"ba", "ab", false}, {"a", "", false}, {"", "b", false}};
  const Substitution odd{"zz", "q", false};
  // And a budget that thins the checkpoints while the replay borrows a word.
  std::vector<StepRecord::Limits> table = LimitsTable();
  table.push_back(StepRecord::Limits{2000, 512, 2, 4, 0});
  for (const StepRecord::Limits& limits : table) {
    const std::string where = "budget " + std::to_string(limits.Budget) + ", borrow " +
                              std::to_string(limits.BorrowFrom) + ", spacing " + std::to_string(limits.Spacing);
    Reference ref;
    StepRecord record(limits);
    std::string word = "bbbaab";
    bool continues = true;
    bool misplaced = false;
    int lastRow = 0;
    for (int n = 0; n < 120; ++n) {
      if (n % 37 == 36) {
        word += "ba";  // an edit of the word
        continues = false;
      }
      const Substitution* s = nullptr;
      int row = 0;
      std::size_t at = StepRecord::npos;
      if (n == 50 && limits.RecentBytes >= 1024) {  // replayed only from its eight bytes
        s = &odd;
        at = 1;
      } else if (!misplaced && n > 40 && lastRow == 1 && word.size() >= 4 && limits.RecentBytes >= 1024) {
        misplaced = true;
        s = &rows[0];
        row = 1;
        at = 0;
        while (word.compare(at, 2, "ba") == 0) ++at;
      } else {
        for (std::size_t r = 0; r < rows.size() && !s; ++r)
          if (Applies(rows[r], word)) {
            s = &rows[r];
            row = static_cast<int>(r) + 1;
            at = MatchPosition(*s, word);
          }
      }
      ref.AddStep(row, *s, word, at);
      record.AddStep(row, *s, word, at, continues);
      Rewrite(word, *s, at);
      continues = true;
      lastRow = row;
      const std::uint64_t last = record.Recorded() - 1;
      for (std::uint64_t i = last > 3 ? last - 3 : 0; i <= last; ++i) ref.Expect(record, i, where + " in view");
      ASSERT_EQ(record.WordBefore(record.Recorded()), word) << where << " step " << n;
      if (n % 11 == 10) {
        ref.RemoveLastStep();
        record.RemoveLastStep();
        word = record.WordBefore(record.Recorded());
        ref.Expect(record, record.Recorded() - 1, where + " after step back");
      }
    }
    EXPECT_LE(record.Bytes(), limits.Budget) << where;
    ref.ExpectAll(record, where);
    EXPECT_EQ(misplaced, limits.RecentBytes >= 1024) << where;
    // The small budget thins the checkpoints, and the record still fits.
    EXPECT_TRUE(record.Recording()) << where;
    if (limits.Budget == 2000) {
      EXPECT_GT(record.Spacing(), limits.Spacing) << where;
    }
  }
}

TEST(StepRecord, ARunOfAnyLengthStaysWithinTheBudgetSpacingItsCheckpoints) {
  StepRecord::Limits limits{1 << 20, 1 << 18, 1 << 10, 1 << 12};
  StepRecord record(limits);
  const Substitution one{"1", "1", false};
  const std::string word(200, '1');
  const std::uint64_t steps = 3'000'000;
  for (std::uint64_t i = 0; i < steps; ++i) record.AddStep(1, one, word, 0, true);
  EXPECT_TRUE(record.Recording());
  EXPECT_EQ(record.Recorded(), steps);
  EXPECT_LE(record.Bytes(), limits.Budget);
  EXPECT_GT(record.Spacing(), limits.Spacing);
  EXPECT_GT(record.RecentFrom(), 0u);
  std::string rule, work;
  TInfo info;
  for (std::uint64_t i : {std::uint64_t{0}, std::uint64_t{1}, steps / 2, steps - 1}) {
    record.StepLines(i, rule, work, info);
    EXPECT_EQ(rule, "1: \"1\" -> \"1\"");
    EXPECT_EQ(work, "    \"" + word + "\" -> \"" + word + "\"");
  }
  // Step back over the whole record, not only the recent steps.
  for (std::uint64_t i = 0; i < steps - 5; ++i) record.RemoveLastStep();
  EXPECT_EQ(record.Recorded(), 5u);
  record.StepLines(4, rule, work, info);
  EXPECT_EQ(work, "    \"" + word + "\" -> \"" + word + "\"");
}

// A word growing at its front moves all of itself at every step of a
// replay, so its checkpoints stand a few steps apart, however long it grows.
TEST(StepRecord, AWordGrowingAtItsFrontIsCheckpointedEveryFewSteps) {
  StepRecord::Limits limits{StepRecord::kBudget, StepRecord::kBudget / 4, 2, 1 << 12};
  StepRecord record(limits);
  const Substitution grow{"", "a", false};
  std::string word = "b";
  for (int i = 0; i < 3000; ++i) {
    record.AddStep(1, grow, word, StepRecord::npos, true);
    word.insert(0, "a");
  }
  for (std::uint64_t i = 0; i < record.Recorded(); ++i) ASSERT_LE(i - record.CheckpointAtOrBefore(i), 6u) << i;
}

// A word that alone takes more than the budget stops the recording; the
// steps go on being counted, and a step back takes back a counted one.
TEST(StepRecord, AWordLargerThanTheBudgetStopsTheRecording) {
  StepRecord::Limits limits{4096, 1024, 16, 16};
  StepRecord record(limits);
  const Substitution grow{"", "a", false};
  std::string word;
  for (int i = 0; i < 6000; ++i) {
    record.AddStep(1, grow, word, StepRecord::npos, i % 1000 != 0);
    word.insert(0, "a");
  }
  EXPECT_FALSE(record.Recording());
  EXPECT_FALSE(record.StopReason().empty());
  EXPECT_EQ(record.StepCount(), 6000u);
  EXPECT_LE(record.Bytes(), limits.Budget);
  const std::uint64_t recorded = record.Recorded();
  EXPECT_GT(recorded, 0u);
  record.RemoveLastStep();
  EXPECT_EQ(record.StepCount(), 5999u);
  EXPECT_EQ(record.Recorded(), recorded);
  std::string rule, work;
  TInfo info;
  record.StepLines(recorded - 1, rule, work, info);
  EXPECT_EQ(work, "    \"" + std::string(recorded - 1, 'a') + "\" -> \"" + std::string(recorded, 'a') + "\"");
}

// Going back to step n at once: the record then holds the first n steps and
// the counts of the rows fired in them, and goes on from there as if the
// later steps had been taken back one by one.
TEST(StepRecord, TruncatedToAnyStepItGoesOnAsAfterStepsBack) {
  for (const Program& p : Programs()) {
    for (const StepRecord::Limits& limits : LimitsTable()) {
      const std::string where = std::string(p.name) + ", budget " + std::to_string(limits.Budget);
      Reference whole;
      std::vector<int> rows;
      RunProgram(p.rows, p.word, p.steps, [&](int row, const Substitution& s, std::string_view w, std::size_t at) {
        whole.AddStep(row, s, w, at);
        rows.push_back(row);
      });
      auto firesBefore = [&](std::uint64_t i) {
        std::vector<std::uint64_t> f;
        for (std::uint64_t k = 0; k < i; ++k) {
          if (f.size() <= static_cast<std::size_t>(rows[k])) f.resize(static_cast<std::size_t>(rows[k]) + 1, 0);
          ++f[static_cast<std::size_t>(rows[k])];
        }
        return f;
      };
      const std::uint64_t total = rows.size();
      for (std::uint64_t n : {std::uint64_t{0}, total / 2, total - 1}) {
        if (n >= total) continue;
        const std::string at = where + ", back to step " + std::to_string(n);
        Reference ref;
        StepRecord record(limits);
        RunProgram(p.rows, p.word, p.steps, [&](int row, const Substitution& s, std::string_view w, std::size_t a) {
          ref.AddStep(row, s, w, a);
          record.AddStep(row, s, w, a, true);
        });
        for (std::uint64_t i : {std::uint64_t{0}, n, total / 2, total}) EXPECT_EQ(record.FiresBefore(i), firesBefore(i)) << at << " i " << i;
        const std::string word(record.WordBefore(n));
        record.TruncateTo(n);
        ref.steps.resize(n);
        EXPECT_EQ(record.Recorded(), n) << at;
        EXPECT_EQ(record.StepCount(), n) << at;
        EXPECT_EQ(record.FiresBefore(n), firesBefore(n)) << at;
        EXPECT_EQ(record.WordBefore(n), word) << at;
        if (n > 0) ref.Expect(record, n - 1, at);
        RunProgram(p.rows, word, p.steps - static_cast<int>(n),
                   [&](int row, const Substitution& s, std::string_view w, std::size_t a) {
                     ref.AddStep(row, s, w, a);
                     record.AddStep(row, s, w, a, true);
                   });
        ref.ExpectAll(record, at + ", stepped on");
        EXPECT_EQ(record.FiresBefore(total), firesBefore(total)) << at;
        EXPECT_LE(record.Bytes(), limits.Budget) << at;
      }
    }
  }
}

// Back before an edit of the table the record cannot tell which table the
// next step reads: it begins a stretch of its own, so rows of two tables
// never mix in one replay.
TEST(StepRecord, TruncatedBeforeAnEditTheNextStepBeginsAStretch) {
  const std::vector<Substitution> before{{"ba", "ab", false}};
  const std::vector<Substitution> after{{"zz", "q", false}, {"ab", "ba", false}};
  for (const StepRecord::Limits& limits : LimitsTable()) {
    Reference ref;
    StepRecord record(limits);
    RunProgram(before, "bbbbbaaaaa", 12, RecordInBoth(ref, record, true, true));
    RunProgram(after, std::string(record.WordBefore(record.Recorded())), 6, RecordInBoth(ref, record, false, true));  // the table edited
    record.TruncateTo(5);
    ref.steps.resize(5);
    // The caller goes on with the table as it stands now, and says the word continues.
    RunProgram(after, std::string(record.WordBefore(5)), 6, RecordInBoth(ref, record, true, true));
    ref.ExpectAll(record, "budget " + std::to_string(limits.Budget));
    ASSERT_GT(record.Recorded(), 5u);
    EXPECT_EQ(record.FiresBefore(record.Recorded()), (std::vector<std::uint64_t>{0, 5, record.Recorded() - 5}));
  }
}

// Back before the step where recording stopped, the record goes on
// recording from there.
TEST(StepRecord, TruncatedBeforeItStoppedItRecordsAgain) {
  StepRecord::Limits limits{4096, 1024, 16, 16};
  StepRecord record(limits);
  const Substitution grow{"", "a", false};
  std::string word;
  for (int i = 0; i < 6000; ++i) {
    record.AddStep(1, grow, word, StepRecord::npos, i % 1000 != 0);  // edits now and then
    word.insert(0, "a");
  }
  ASSERT_FALSE(record.Recording());
  const std::uint64_t recorded = record.Recorded();
  ASSERT_GT(recorded, 10u);
  record.TruncateTo(recorded - 10);
  EXPECT_TRUE(record.Recording());
  EXPECT_EQ(record.StepCount(), recorded - 10);
  EXPECT_EQ(record.FiresBefore(recorded - 10), (std::vector<std::uint64_t>{0, recorded - 10}));
  word = record.WordBefore(recorded - 10);
  EXPECT_EQ(word, std::string(recorded - 10, 'a'));
  record.AddStep(1, grow, word, StepRecord::npos, true);
  EXPECT_EQ(record.Recorded(), recorded - 9);
  std::string rule, work;
  TInfo info;
  record.StepLines(recorded - 10, rule, work, info);
  EXPECT_EQ(work, "    \"" + word + "\" -> \"a" + word + "\"");
}
