// The gate of the incremental rule finder: random programs run by it and by
// the simplest reference must agree at every step on the row, the position
// and the word, also when steps are undone (step back) and done again. Now
// and then a program takes a shape built to defeat a fast path: many rows
// below the few that fire, a long pattern, a family of suffixes, a word that
// grows at its front or its end, a big program. The
// gate of the loop check: it must never fire on a run that ends, must name
// two equal words exactly the least period apart, and must fire within
// three times the first repeat. The gate of a run at full speed: steps taken
// between event passes without the host's every call must leave the host
// seeing the same run. DIVERE_DIFFERENTIAL_PROGRAMS sets how many
// programs run (a long local run); DIVERE_DIFFERENTIAL_SEED the first seed
// (a failure names its seed); DIVERE_DIFFERENTIAL_SECONDS the time after
// which each test stops early.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

#include "engine/find_rule.h"
#include "engine/loop_detector.h"
#include "engine/program_table.h"
#include "engine/run_controller.h"
#include "reference_run.h"

using namespace divere;

namespace {

// The sanitizers' Debug build runs some fifteen times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kDefaultPrograms = 5000;
#else
constexpr std::uint64_t kDefaultPrograms = 20000;
#endif

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  if (!text || !*text) return otherwise;
  return std::strtoull(text, nullptr, 10);
}

class ProgramMaker {
 public:
  explicit ProgramMaker(std::uint64_t seed) : random_(seed) {}

  int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  // A word over the program's letters, in runs, so uniform stretches and
  // overlapping occurrences are common; now and then a letter no pattern has.
  std::string Word(std::size_t length) {
    std::string w;
    while (w.size() < length) {
      const char c = Chance(3) ? 'z' : Letter();
      w.append(std::min<std::size_t>(length - w.size(), static_cast<std::size_t>(1 + Below(Chance(20) ? 12 : 3))), c);
    }
    return w;
  }

  std::size_t WordLength() {
    const int kind = Below(10);
    if (kind < 6) return static_cast<std::size_t>(Below(21));
    if (kind < 9) return static_cast<std::size_t>(20 + Below(280));
    return static_cast<std::size_t>(300 + Below(2700));
  }

  TableRows Rows(const std::string& word) {
    letters_ = 2 + Below(3);
    const int kind = Below(10);
    const int count = kind < 7 ? 1 + Below(8) : kind < 9 ? 9 + Below(22) : 31 + Below(110);
    TableRows rows;
    for (int i = 0; i < count; ++i) rows.push_back(Row(word));
    // The shapes built to defeat a fast path, now and then one of them.
    switch (Below(12)) {
      case 0: {  // many rows below the first few, which fire most of the time
        const auto top = static_cast<std::ptrdiff_t>(std::min<std::size_t>(rows.size(), 1 + Below(3)));
        TableRows below;
        for (int i = 40 + Below(200); i > 0; --i) below.push_back(Row(word));
        rows.insert(rows.begin() + top, below.begin(), below.end());
        break;
      }
      case 1: {  // long patterns that the word's runs look like the start of
        const char c = Letter();
        const std::size_t length = static_cast<std::size_t>(8 + Below(120));
        std::string pattern(length, c);
        if (Chance(50)) pattern.back() = Letter();
        rows.insert(rows.begin() + Below(static_cast<int>(rows.size()) + 1), {pattern, Word(static_cast<std::size_t>(Below(3))), ""});
        break;
      }
      case 2: {  // a family of suffixes of one letter, longest first or last
        const char c = Letter();
        const int n = 2 + Below(40);
        const bool longestFirst = Chance(50);
        auto at = rows.begin() + Below(static_cast<int>(rows.size()) + 1);
        for (int k = 0; k < n; ++k) {
          const std::size_t length = static_cast<std::size_t>(longestFirst ? n - k : k + 1);
          at = rows.insert(at, {std::string(length, c), Word(static_cast<std::size_t>(Below(3))), ""}) + 1;
        }
        break;
      }
      case 3:  // a word that grows at its front: an empty pattern at the bottom
        rows.push_back({"", Word(static_cast<std::size_t>(1 + Below(2))), ""});
        break;
      case 4: {  // a marker that walks to the end and writes there
        TableRows walk;
        for (char c = 'a'; c < 'a' + letters_; ++c) walk.push_back({std::string("y") + c, std::string(1, c) + "y", ""});
        walk.push_back({"y", Word(static_cast<std::size_t>(1 + Below(3))) + (Chance(50) ? "y" : ""), ""});
        rows.insert(rows.begin(), walk.begin(), walk.end());
        rows.push_back({"", "y", ""});
        break;
      }
      case 5: {  // a big program
        for (int i = 200 + Below(600); i > 0; --i) rows.push_back(Row(word));
        break;
      }
      default:
        break;
    }
    return rows;
  }

 private:
  TableRow Row(const std::string& word) {
    std::string pattern;
    if (Chance(2) && word.size() > 20) {
      // A long pattern taken from the word, so it occurs at first.
      const std::size_t length = 20 + static_cast<std::size_t>(Below(41));
      const std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(word.size() - 19)));
      pattern = word.substr(at, length);
    } else {
      pattern = Word(static_cast<std::size_t>(Chance(8) ? 0 : 1 + Below(5)));
    }
    std::string replacement = Word(static_cast<std::size_t>(Below(Chance(10) ? 9 : 4)));
    if (Chance(10)) replacement = Chance(50) ? "." + replacement : replacement + ".";
    return {pattern, replacement, ""};
  }

  char Letter() { return static_cast<char>('a' + Below(letters_)); }

  std::mt19937_64 random_;
  int letters_ = 3;
};

}  // namespace

TEST(RuleFinderDifferential, AgreesWithTheReferenceOnRandomPrograms) {
  const std::uint64_t programs = FromEnvironment("DIVERE_DIFFERENTIAL_PROGRAMS", kDefaultPrograms);
  const std::uint64_t firstSeed = FromEnvironment("DIVERE_DIFFERENTIAL_SEED", 1);
  // A bound for slow builds: the sanitizers' build must finish well within a minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(
      static_cast<long>(FromEnvironment("DIVERE_DIFFERENTIAL_SECONDS", 30)));
  std::uint64_t ran = 0;
  std::uint64_t steps = 0;
  for (std::uint64_t seed = firstSeed; seed < firstSeed + programs; ++seed) {
    if ((ran & 63) == 0 && std::chrono::steady_clock::now() > deadline) break;
    ++ran;
    ProgramMaker make(seed);
    std::string word = make.Word(make.WordLength());
    ProgramTable table(make.Rows(word));
    // The reference costs rows times letters a step: big programs get fewer steps.
    const std::size_t cost = (table.Rows().size() + 1) * (word.size() + 10);
    const int maxSteps = static_cast<int>(std::clamp<std::size_t>(100000 / cost, 20, 200));
    RuleFinder finder(reference::kEveryWay[seed % std::size(reference::kEveryWay)]);

    std::uint64_t revision = 0;
    std::string failure;
    for (int round = 0; round < 3 && failure.empty(); ++round) {
      const TableRows rowsBefore = table.Rows();
      const std::string wordBefore = word;
      failure = reference::Compare(finder, table, word, maxSteps, revision, &steps);
      if (!failure.empty())
        failure += "run " + std::to_string(round + 1) + " of\n" + reference::Describe(rowsBefore, wordBefore);
      // Between runs the user edits the word (keeping its length, now and
      // then) or the table, as the window allows.
      if (make.Chance(50)) {
        ++revision;
        if (make.Chance(50) && !word.empty()) {
          word[static_cast<std::size_t>(make.Below(static_cast<int>(word.size())))] = 'a';
        } else {
          word = make.Word(make.WordLength());
        }
      } else if (!table.Rows().empty()) {
        auto& rows = table.Edit();
        rows[static_cast<std::size_t>(make.Below(static_cast<int>(rows.size())))].PatternCell =
            make.Word(static_cast<std::size_t>(make.Below(4)));
      }
    }
    if (!failure.empty()) {
      ADD_FAILURE() << "seed " << seed << ", " << failure;
      break;
    }
  }
  std::printf("[ differential ] %llu random programs, %llu steps, agreed with the reference\n",
              static_cast<unsigned long long>(ran), static_cast<unsigned long long>(steps));
  EXPECT_GT(ran, 0u);
}

namespace {

// The reference run of a program: every word, every step, and the first
// repeat (the first step whose word came before, and that earlier step).
struct ReferenceRun {
  std::vector<std::string> words;  // words[k]: after k steps
  std::vector<reference::Step> steps;
  bool ended = false;              // a terminal step, or no row applies
  std::optional<LoopProof> repeat;
};

ReferenceRun RunReference(const std::vector<Substitution>& program, std::string word, int maxSteps) {
  ReferenceRun run;
  std::unordered_map<std::string, std::uint64_t> first{{word, 0}};
  run.words.push_back(std::move(word));
  for (int step = 1; step <= maxSteps; ++step) {
    const reference::Step s = reference::Select(program, run.words.back());
    if (s.row < 0) {
      run.ended = true;
      break;
    }
    std::string next = run.words.back();
    reference::Rewrite(next, s);
    run.steps.push_back(s);
    run.words.push_back(std::move(next));
    if (s.rule->Terminal) {
      run.ended = true;
      break;
    }
    if (!run.repeat) {
      const auto [at, fresh] = first.emplace(run.words.back(), static_cast<std::uint64_t>(step));
      if (!fresh) run.repeat = LoopProof{static_cast<std::uint64_t>(step), at->second};
    }
  }
  return run;
}

// Walks a program forward with the rule finder and the loop check, now and
// then undoing a few steps as step back does, against the reference run.
// Returns what differed first, or an empty string.
std::string WalkWithStepsBack(ProgramMaker& make, RuleFinder& finder, const ProgramTable& table,
                              const ReferenceRun& want, std::uint64_t& performed, std::size_t maxKept) {
  std::string word = want.words[0];
  LoopDetector loops(maxKept);
  // A save whose changes pass what is kept is dropped: the loop may then be found late.
  const bool mayBeLate = maxKept < LoopDetector::kMaxKept;
  loops.Restart(word, 0);
  bool restartAfterNext = false;  // after a terminal step the check starts over
  bool steppedBack = false;       // the bound of three times the first repeat holds from step 0 only
  std::size_t n = 0;              // steps done
  for (int moves = 0; moves < 4 * static_cast<int>(want.steps.size()) + 4; ++moves) {
    const std::string at = "with " + std::to_string(n) + " steps done: ";
    if (n > 0 && make.Chance(15)) {
      for (int k = 1 + make.Below(4); k > 0 && n > 0; --k) {
        const reference::Step& s = want.steps[n - 1];
        const std::size_t p = s.position == reference::npos ? 0 : s.position;
        const std::string_view back =
            s.position == reference::npos ? std::string_view() : std::string_view(s.rule->Pattern);
        finder.Replace(word, p, s.rule->Replacement.size(), back, 0);
        --n;
        if (word != want.words[n]) return at + "step back gave \"" + word + "\" instead of \"" + want.words[n] + "\"";
        if (restartAfterNext || !loops.SteppedBack(word, p, s.rule->Replacement, back.size())) loops.Restart(word, n);
        restartAfterNext = false;
      }
      steppedBack = true;
      continue;
    }
    if (n == want.steps.size()) break;
    const reference::Step& s = want.steps[n];
    const Selection got = finder.Select(table, word, 0);
    if (got.Row != s.row || got.Position != s.position)
      return at + "selected row " + std::to_string(got.Row) + " at " + std::to_string(static_cast<long long>(got.Position)) +
             " instead of row " + std::to_string(s.row) + " at " + std::to_string(static_cast<long long>(s.position));
    finder.Rewrite(word, got, 0);
    ++n;
    ++performed;
    if (word != want.words[n]) return at + "word \"" + word + "\" instead of \"" + want.words[n] + "\"";
    if (restartAfterNext) {
      loops.Restart(word, n);
      restartAfterNext = false;
    } else if (s.rule->Terminal) {
      restartAfterNext = true;
    } else if (s.position == reference::npos ? loops.Stepped(word, 0, {}, s.rule->Replacement.size())
                                             : loops.Stepped(word, s.position, s.rule->Pattern,
                                                             s.rule->Replacement.size())) {
      const LoopProof p = loops.Proof();
      if (!want.repeat) return at + "a loop reported where the words never repeat";
      if (want.words[p.Step] != want.words[p.RepeatOf]) return at + "a loop reported between different words";
      if (p.Step < want.repeat->Step) return at + "a loop reported before the first repeat";
      if (p.Period() != want.repeat->Period())
        return at + "period " + std::to_string(p.Period()) + " instead of " + std::to_string(want.repeat->Period());
      if (!steppedBack && !mayBeLate && p.Step > 3 * want.repeat->Step) return at + "the loop found late";
      return {};
    }
    if (!steppedBack && !mayBeLate && want.repeat && n > 3 * want.repeat->Step) return at + "the loop was missed";
  }
  return {};
}

}  // namespace

TEST(LoopAndStepBackDifferential, AgreeWithTheReferenceOnRandomPrograms) {
  const std::uint64_t programs = FromEnvironment("DIVERE_DIFFERENTIAL_PROGRAMS", kDefaultPrograms);
  const std::uint64_t firstSeed = FromEnvironment("DIVERE_DIFFERENTIAL_SEED", 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(
      static_cast<long>(FromEnvironment("DIVERE_DIFFERENTIAL_SECONDS", 30)));
  std::uint64_t ran = 0, steps = 0, loops = 0, ended = 0;
  for (std::uint64_t seed = firstSeed; seed < firstSeed + programs; ++seed) {
    if ((ran & 63) == 0 && std::chrono::steady_clock::now() > deadline) break;
    ++ran;
    ProgramMaker make(seed);
    const std::string word = make.Word(make.WordLength());
    const ProgramTable table(make.Rows(word));
    const std::size_t cost = (table.Rows().size() + 1) * (word.size() + 10);
    const int maxSteps = static_cast<int>(std::clamp<std::size_t>(100000 / cost, 20, 200));
    const std::vector<Substitution> program = reference::ReadRows(table.Rows());  // the steps point into it
    const ReferenceRun want = RunReference(program, word, maxSteps);
    loops += want.repeat ? 1 : 0;
    ended += want.ended ? 1 : 0;
    RuleFinder finder(reference::kEveryWay[seed % std::size(reference::kEveryWay)]);
    // Now and then the check keeps so few letters of a saved word that it drops saves.
    const std::size_t maxKept = seed % 5 == 4 ? static_cast<std::size_t>(make.Below(24)) : LoopDetector::kMaxKept;
    const std::string failure = WalkWithStepsBack(make, finder, table, want, steps, maxKept);
    if (!failure.empty()) {
      ADD_FAILURE() << "seed " << seed << ", " << failure << "\n" << reference::Describe(table.Rows(), word);
      break;
    }
  }
  std::printf("[ differential ] %llu random programs (%llu loop, %llu end), %llu steps with steps back\n",
              static_cast<unsigned long long>(ran), static_cast<unsigned long long>(loops),
              static_cast<unsigned long long>(ended), static_cast<unsigned long long>(steps));
  EXPECT_GT(loops, ran / 20);
  EXPECT_GT(ended, ran / 10);
}

// A small program at its edge: 64 one-letter patterns fill the word-sized
// automaton, and the empty pattern stands after them, at index 64.
TEST(RuleFinderDifferential, SixtyFourLettersAndTheEmptyPatternBelowThem) {
  TableRows rows;
  for (int k = 0; k < 64; ++k) {
    const char c = static_cast<char>('A' + k);  // 'A' .. 0x80
    rows.push_back({std::string(1, c), k % 3 == 0 ? "" : std::string(1, static_cast<char>(c - 1)), ""});
  }
  rows.push_back({"", "z", ""});
  const ProgramTable table(std::move(rows));
  for (const auto& settings : reference::kEveryWay) {
    RuleFinder finder(settings);
    std::string word = "zzCzzGzAz";
    word += static_cast<char>('A' + 63);
    EXPECT_EQ(reference::Compare(finder, table, word, 200), "");
  }
}

namespace {

// A run host with the word in a WorkText, as the program's hosts keep it,
// that lets a run at full speed take `quiet` steps between its passes, stops
// the run after `maxSteps` steps, as a step limit does, and writes down all
// it is told of the run.
class QuietRunHost : public RunHost {
 public:
  QuietRunHost(TableRows rows, const std::string& word, std::uint64_t quiet, std::uint64_t maxSteps)
      : table_(std::move(rows)), word_(std::string_view(word)), shown_(word), quiet_(quiet), maxSteps_(maxSteps),
        controller_(*this) {
    controller_.SetRunInterval(0);
  }
  RunController& Controller() { return controller_; }
  std::string Word() const { return word_.str(); }

  const RuleSource& Rules() override { return table_; }
  WorkText* WorkBuffer() override { return &word_; }
  void WorkStringChanged() override { shown_ = word_.str(); }
  std::uint64_t WorkStringRevision() const override { return 0; }
  void RepaintRow(int) override {}
  void MakeCurrentRow(int row) override {
    seen += "current " + std::to_string(row) + "\n";
    if (added_ >= maxSteps_) controller_.StopRun();
  }
  void ClearProtocol() override { seen += "clear\n"; }
  void AddStep(int row, const Substitution&, std::string_view, std::size_t position) override {
    ++added_;
    seen += "step " + std::to_string(row) + " at " + std::to_string(static_cast<long long>(position)) + "\n";
    steps.push_back({row, position, nullptr});
  }
  void RemoveLastStep() override {
    seen += "removed\n";
    steps.pop_back();
  }
  void StartTimer(int) override {}
  void Sleep(int) override {}
  // The word as the host shows it at a pass is the word.
  void ProcessMessages(bool) override { Shown(); }
  std::uint64_t QuietSteps() override { return quiet_; }
  void ShowInfo(const std::string& text) override {
    Shown();
    seen += "info " + text + "\n";
  }
  void ShowError(const std::string& text) override { seen += "error " + text + "\n"; }
  void ControlsChanged(const RunControls&) override {}

  std::string seen;
  std::vector<reference::Step> steps;  // the protocol: every step added and not removed
  bool staleShown = false;

 private:
  void Shown() {
    if (shown_ != word_.view()) staleShown = true;
  }

  ProgramTable table_;
  WorkText word_;
  std::string shown_;
  std::uint64_t quiet_;
  std::uint64_t maxSteps_;
  std::uint64_t added_ = 0;
  RunController controller_;
};

// Runs to the end, resuming at every breakpoint, at most four times.
void RunThrough(QuietRunHost& host) {
  host.Controller().RunBtnClick();
  for (int resumes = 0; resumes < 4 && host.Controller().State().Paused; ++resumes) host.Controller().RunBtnClick();
}

}  // namespace

TEST(QuietStepsDifferential, AgreeWithEveryStepThroughTheLoopAndWithTheReference) {
  const std::uint64_t programs = FromEnvironment("DIVERE_DIFFERENTIAL_PROGRAMS", kDefaultPrograms) / 4;
  const std::uint64_t firstSeed = FromEnvironment("DIVERE_DIFFERENTIAL_SEED", 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(
      static_cast<long>(FromEnvironment("DIVERE_DIFFERENTIAL_SECONDS", 30)));
  const std::uint64_t quietCounts[] = {1, 2, 7, UINT64_MAX};
  std::uint64_t ran = 0, loops = 0, paused = 0;
  for (std::uint64_t seed = firstSeed; seed < firstSeed + programs; ++seed) {
    if ((ran & 63) == 0 && std::chrono::steady_clock::now() > deadline) break;
    ++ran;
    ProgramMaker make(seed);
    const std::string word = make.Word(make.WordLength());
    const TableRows rows = make.Rows(word);
    const std::size_t cost = (rows.size() + 1) * (word.size() + 10);
    const int maxSteps = static_cast<int>(std::clamp<std::size_t>(100000 / cost, 20, 200));
    const std::uint64_t quiet = quietCounts[make.Below(static_cast<int>(std::size(quietCounts)))];
    std::vector<int> breakpoints;
    if (make.Chance(30))
      for (int k = 1 + make.Below(2); k > 0; --k) breakpoints.push_back(1 + make.Below(static_cast<int>(rows.size())));

    QuietRunHost each(rows, word, 0, static_cast<std::uint64_t>(maxSteps));
    QuietRunHost batched(rows, word, quiet, static_cast<std::uint64_t>(maxSteps));
    for (QuietRunHost* host : {&each, &batched}) {
      for (int row : breakpoints) host->Controller().Breakpoints().Set(row, true);
      RunThrough(*host);
    }
    std::string failure;
    if (batched.seen != each.seen)
      failure = "with " + std::to_string(quiet) + " quiet steps the host was told\n" + batched.seen +
                "instead of\n" + each.seen;
    else if (batched.Word() != each.Word() || batched.Controller().StepCount() != each.Controller().StepCount() ||
             batched.Controller().RowFires() != each.Controller().RowFires() ||
             batched.Controller().LastLoop() != each.Controller().LastLoop())
      failure = "the run ended elsewhere";
    else if (batched.staleShown || each.staleShown)
      failure = "a pass showed a word the host had not been told of";
    if (failure.empty() && breakpoints.empty()) {
      const std::vector<Substitution> program = reference::ReadRows(rows);
      const ReferenceRun want = RunReference(program, word, maxSteps);
      const std::vector<reference::Step>& got = batched.steps;
      for (std::size_t k = 0; k < got.size() && failure.empty(); ++k)
        if (k >= want.steps.size() || got[k].row != want.steps[k].row || got[k].position != want.steps[k].position)
          failure = "step " + std::to_string(k + 1) + " differs from the reference";
      if (failure.empty() && batched.Word() != want.words[got.size()]) failure = "the word differs from the reference";
      if (failure.empty() && want.repeat && 3 * want.repeat->Step <= static_cast<std::uint64_t>(maxSteps) &&
          batched.Controller().LastLoop() != want.repeat)
        failure = "the loop is not the reference's first repeat";
    }
    loops += each.Controller().LastLoop() ? 1 : 0;
    paused += breakpoints.empty() ? 0 : 1;
    if (!failure.empty()) {
      ADD_FAILURE() << "seed " << seed << ", " << failure << "\n" << reference::Describe(rows, word);
      break;
    }
  }
  std::printf("[ differential ] %llu random programs run with and without quiet steps (%llu loop, %llu with breakpoints)\n",
              static_cast<unsigned long long>(ran), static_cast<unsigned long long>(loops),
              static_cast<unsigned long long>(paused));
  EXPECT_GT(loops, ran / 20);
}
