// The proof of a loop: found for short and long periods, with and without a
// tail before the loop, named by its first repeat, and never for a run that
// ends.

#include "engine/loop_detector.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/run_controller.h"
#include "fake_run_host.h"
#include "reference_run.h"

using namespace divere;

namespace {
const std::string kFinished = std::string("info: ") + kRunFinishedMessage;
const std::string kStopped = std::string("info: ") + kRunStoppedMessage;

struct Rig : RunRig {
  using RunRig::RunRig;
  // Runs until the run ends by itself or `limit` steps are done.
  void RunAtMost(int limit) {
    int passes = 0;
    host.onMessages = [this, limit, &passes] {
      if (++passes == limit) ctl.StopBtnClick();
    };
    ctl.RunBtnClick();
    host.onMessages = nullptr;
  }
};

// The first step whose word was seen before, and the step that word was
// first seen after, by the plain reference; nullopt when none comes within `limit` steps.
std::optional<LoopProof> FirstRepeat(const TableRows& rows, std::string word, int limit) {
  const std::vector<Substitution> program = reference::ReadRows(rows);
  std::map<std::string, std::uint64_t> seen{{word, 0}};
  for (int step = 1; step <= limit; ++step) {
    const reference::Step s = reference::Select(program, word);
    if (s.row < 0) return std::nullopt;
    reference::Rewrite(word, s);
    if (s.rule->Terminal) return std::nullopt;
    const auto [at, fresh] = seen.emplace(word, step);
    if (!fresh) return LoopProof{static_cast<std::uint64_t>(step), at->second};
  }
  return std::nullopt;
}

std::string WordAfter(const TableRows& rows, std::string word, std::uint64_t steps) {
  const std::vector<Substitution> program = reference::ReadRows(rows);
  for (std::uint64_t k = 0; k < steps; ++k) reference::Rewrite(word, reference::Select(program, word));
  return word;
}

// How often each row fired in the first `steps` steps, by row number, as
// long as the run's own count is.
std::vector<std::uint64_t> FiresAfter(const TableRows& rows, std::string word, std::uint64_t steps) {
  const std::vector<Substitution> program = reference::ReadRows(rows);
  std::vector<std::uint64_t> fires(rows.size() + 1, 0);
  for (std::uint64_t k = 0; k < steps; ++k) {
    const reference::Step s = reference::Select(program, word);
    ++fires[static_cast<std::size_t>(s.row)];
    reference::Rewrite(word, s);
  }
  return fires;
}

std::vector<std::uint64_t> FiresOf(const RunController& ctl, std::size_t rows) {
  std::vector<std::uint64_t> fires(rows + 1, 0);
  for (std::size_t r = 1; r <= rows; ++r) fires[r] = ctl.RowFireCount(static_cast<int>(r));
  return fires;
}

// A marker bounces between the brackets for ever, after the x's in front are erased.
TableRows Bounce() {
  return {{"x", "", ""}, {"R]", "L]", ""}, {"Ra", "aR", ""}, {"[L", "[R", ""}, {"aL", "La", ""}};
}

struct Looping {
  const char* what;
  TableRows rows;
  std::string word;
  LoopProof first;
};

const Looping kLoops[] = {
    {"period 1: the word never changes", {{"x", "x", ""}}, "x", {1, 0}},
    {"period 2", {{"ab", "ba", ""}, {"ba", "ab", ""}}, "ab", {2, 0}},
    {"period 2 after a tail of one step", {{"x", "y", ""}, {"y", "z", ""}, {"z", "y", ""}}, "x", {3, 1}},
    {"period 2 on a long word, the repeat far from the start", {{"ab", "ba", ""}, {"ba", "ab", ""}},
     std::string(5000, 'c') + "ab" + std::string(5000, 'c'), {2, 0}},
    {"a long period after a tail", Bounce(), "xxx[R" + std::string(300, 'a') + "]", {3 + 602, 3}},
    {"an empty pattern in the loop", {{"aaa", "b", ""}, {"b", "", ""}, {"", "a", ""}}, "", {5, 0}},
};

}  // namespace

TEST(LoopDetector, FindsTheFirstRepeatAndStopsTheRun) {
  for (const Looping& c : kLoops) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FirstRepeat(c.rows, c.word, 10000), c.first);  // the table of expectations is right
    Rig rig(c.rows, c.word);
    rig.RunAtMost(100000);
    ASSERT_TRUE(rig.ctl.LastLoop().has_value());
    EXPECT_EQ(*rig.ctl.LastLoop(), c.first);
    EXPECT_EQ(rig.host.boxes, std::vector<std::string>{"info: " + LoopFoundMessage(c.first)});
    // The run stands right after the step that repeated: its word, its
    // protocol, its count and the fires of its rows.
    EXPECT_EQ(rig.ctl.StepCount(), c.first.Step);
    EXPECT_EQ(rig.host.work, WordAfter(c.rows, c.word, c.first.Step));
    EXPECT_EQ(rig.host.steps.size(), c.first.Step);
    EXPECT_EQ(FiresAfter(c.rows, c.word, c.first.Step), FiresOf(rig.ctl, c.rows.size()));
    EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
  }
}

// Without a history the steps are found by running them once more: the same proof.
TEST(LoopDetector, WithoutHistoryTheSameProof) {
  for (const Looping& c : kLoops) {
    SCOPED_TRACE(c.what);
    Rig rig(c.rows, c.word);
    rig.ctl.SetStepHistory(false);
    rig.RunAtMost(100000);
    ASSERT_TRUE(rig.ctl.LastLoop().has_value());
    EXPECT_EQ(*rig.ctl.LastLoop(), c.first);
    // The replay puts the word back to the step the proof names.
    EXPECT_EQ(rig.ctl.StepCount(), c.first.Step);
    EXPECT_EQ(rig.host.work, WordAfter(c.rows, c.word, c.first.Step));
    EXPECT_EQ(FiresAfter(c.rows, c.word, c.first.Step), FiresOf(rig.ctl, c.rows.size()));
  }
}

TEST(LoopDetector, NeverForARunThatEnds) {
  struct Ending {
    const char* what;
    TableRows rows;
    std::string word;
  } cases[] = {
      {"a terminal step back to the word it began with", {{"x", ".x", ""}}, "x"},
      {"a terminal step back to an earlier word", {{"ab", "ba", ""}, {"ba", ".ab", ""}}, "ab"},
      {"binary increment", {{"1#", "#0", ""}, {"0#", ".1", ""}, {"#", ".1", ""}, {"*0", "0*", ""}, {"*1", "1*", ""},
                            {"*", "#", ""}, {"", "*", ""}}, "1011"},
      {"no row applies at last", {{"a", "", ""}}, "aaaa"},
  };
  for (const auto& c : cases) {
    Rig rig(c.rows, c.word);
    rig.ctl.RunBtnClick();
    EXPECT_FALSE(rig.ctl.LastLoop().has_value()) << c.what;
    EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished}) << c.what;
  }
  // A run that grows for ever is no loop either: the user stops it.
  Rig grow({{"", "a", ""}}, "");
  grow.RunAtMost(5000);
  EXPECT_FALSE(grow.ctl.LastLoop().has_value());
  EXPECT_EQ(grow.host.boxes, std::vector<std::string>{kStopped});
}

TEST(LoopDetector, InAStepSequenceAndAfterAStepBack) {
  Rig rig({{"ab", "ba", ""}, {"ba", "ab", ""}}, "ab");
  rig.ctl.StepBtnClick();
  int presses = 0;
  while (rig.host.boxes.empty() && presses < 10) {
    rig.ctl.StepBtnClick();
    ++presses;
  }
  // Found within three times the first repeat, named by it, and the
  // sequence stands there; it ends.
  const std::string loop = "info: " + LoopFoundMessage({2, 0});
  EXPECT_LE(presses, 6);
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{loop});
  EXPECT_EQ(rig.ctl.StepCount(), 2u);
  EXPECT_EQ(rig.host.work, "ab");
  EXPECT_EQ(rig.host.steps.size(), 2u);
  EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
  EXPECT_TRUE(rig.ctl.State().Stopped);

  // Step back, twice, and forward again: the same proof at the same step.
  rig.ctl.StepBackBtnClick();
  rig.ctl.StepBackBtnClick();
  EXPECT_FALSE(rig.ctl.LastLoop().has_value());
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.boxes.size(), 1u);
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.boxes, (std::vector<std::string>{loop, loop}));
  EXPECT_EQ(rig.ctl.StepCount(), 2u);

  // Turned off, only the user ends it.
  rig.ctl.SetLoopDetection(false);
  rig.RunAtMost(1000);
  EXPECT_FALSE(rig.ctl.LastLoop().has_value());
  EXPECT_EQ(rig.host.boxes.back(), kStopped);
}

TEST(LoopDetector, AnEditStartsTheCheckAfresh) {
  // a -> b -> a ... ; before step 2 the user types "bb" during the wait.
  Rig rig({{"a", "b", ""}, {"b", "a", ""}}, "a");
  rig.ctl.SetRunInterval(100);
  int passes = 0;
  rig.host.onMessages = [&] {
    if (++passes == 12) rig.host.EditWork("bb");  // inside the second wait: a row is highlighted
  };
  rig.ctl.RunBtnClick();
  // Step 2 turns bb into ab; from there the words after steps 2 and 4 are equal.
  ASSERT_TRUE(rig.ctl.LastLoop().has_value());
  EXPECT_EQ(*rig.ctl.LastLoop(), (LoopProof{4, 2}));
}

// Undone steps cut what is known of the word as performed ones do: here the
// word after step 6 differs from the saved one only before the letters a
// later comparison had found equal.
TEST(LoopDetector, AStepBackForgetsWhatItChanged) {
  LoopDetector d;
  d.Restart("aaaaa", 0);
  EXPECT_FALSE(d.Stepped("baaaa", 0, "a", 1));
  EXPECT_FALSE(d.Stepped("caaaa", 0, "b", 1));
  EXPECT_FALSE(d.Stepped("daaaa", 0, "c", 1));
  EXPECT_FALSE(d.Stepped("00000", 0, "daaaa", 5));  // saved: 00000 after step 4
  EXPECT_FALSE(d.Stepped("10000", 0, "0", 1));
  EXPECT_FALSE(d.Stepped("10000", 3, "0", 1));          // 0 -> 0 at 3
  EXPECT_FALSE(d.Stepped("00001", 0, "10000", 5));      // equal to the saved word up to its last letter
  EXPECT_TRUE(d.SteppedBack("10000", 0, "00001", 5));  // back to 10000
  EXPECT_TRUE(d.SteppedBack("10000", 3, "0", 1));      // back to 10000
  EXPECT_FALSE(d.Stepped("10000", 3, "0", 1));          // step 6 again: not the saved word
  EXPECT_TRUE(d.Stepped("00000", 0, "1", 1));
  EXPECT_EQ(d.Proof(), (LoopProof{7, 4}));
  // Back past the saved word: the check must start over.
  EXPECT_TRUE(d.SteppedBack("10000", 0, "0", 1));
  EXPECT_TRUE(d.SteppedBack("10000", 3, "0", 1));
  EXPECT_TRUE(d.SteppedBack("00000", 0, "1", 1));
  EXPECT_FALSE(d.SteppedBack("00000", 0, "0", 1));
}

// The saved word is never copied: only the letters the steps since have
// changed are kept, and a save whose changes pass kMaxKept is dropped
// until the next one (the loop is then found later, never wrongly).
TEST(LoopDetector, KeepsOnlyWhatTheStepsChanged) {
  const std::size_t n = 3 * LoopDetector::kMaxKept;
  std::string word(n, 'x');
  LoopDetector d;
  d.Restart(word, 0);
  bool found = false;
  for (int step = 1; step <= 6 && !found; ++step) {
    const char was = word[n - 1];
    word[n - 1] = was == 'x' ? 'y' : 'x';
    found = d.Stepped(word, n - 1, std::string(1, was), 1);
    EXPECT_LE(d.Kept(), 1u);
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(d.Proof().Period(), 2u);
  // A marker that walks through the whole word: what is kept grows with its
  // walk and is dropped past the limit, and the words never repeat.
  std::string walk = "*" + std::string(n, 'a');
  const std::string removed = "*a";
  d.Restart(walk, 0);
  std::size_t most = 0;
  for (std::size_t i = 0; i + 1 < walk.size(); i += 1) {
    walk[i] = 'a';
    walk[i + 1] = '*';
    ASSERT_FALSE(d.Stepped(walk, i, removed, 2));
    most = std::max(most, d.Kept());
  }
  EXPECT_LE(most, LoopDetector::kMaxKept + 2);
}

TEST(LoopDetector, Message) {
  EXPECT_EQ(LoopFoundMessage({12, 8}),
            "Алгорифм зациклился: слово после шага 12 совпадает со словом после шага 8 (период 4). "
            "Выполнение остановлено.");
  EXPECT_EQ(LoopFoundMessage({1, 0}),
            "Алгорифм зациклился: слово после шага 1 совпадает с исходным словом (период 1). "
            "Выполнение остановлено.");
}
