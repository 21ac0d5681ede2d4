// Going back to a step of the record: the runner takes the word, the count,
// the highlighted row and the counters from the record, as stepping back to
// that step would leave them, whatever the distance; Step then goes on along
// the same run.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/fake_run_host.h"
#include "protocol/protocol_recorder.h"

namespace divere {
namespace {

// A run host that also keeps the record of the run, as the main window does.
class RecordingHost : public FakeRunHost {
 public:
  RecordingHost(TableRows rows, std::string work, const StepRecord::Limits& limits, bool keepSteps)
      : FakeRunHost(std::move(rows), std::move(work)), record(limits), keepSteps_(keepSteps) {}
  void ClearProtocol() override {
    FakeRunHost::ClearProtocol();
    record.ClearProtocol();
  }
  void AddStep(int row, const Substitution& s, std::string_view before, std::size_t position) override {
    ++added;
    if (keepSteps_) FakeRunHost::AddStep(row, s, before, position);
    record.AddStep(row, s, before, position, workRevision == lastWork_ && table.Revision() == lastTable_);
    lastWork_ = workRevision;
    lastTable_ = table.Revision();
  }
  void RemoveLastStep() override {
    FakeRunHost::RemoveLastStep();
    record.RemoveLastStep();
  }
  RunRecord* Record() override { return &record; }
  ProtocolRecorder record;
  std::uint64_t added = 0;  // steps recorded, also those a rewind took back

 private:
  bool keepSteps_;
  std::uint64_t lastWork_ = UINT64_MAX, lastTable_ = 0;
};

// Checkpoints every few steps and few recent steps with their eight bytes:
// the record replays most of what it is asked.
const StepRecord::Limits kTight{StepRecord::kBudget, 64, 3, 4};

struct Rig {
  Rig(TableRows rows, std::string work, bool keepSteps = true, const StepRecord::Limits& limits = kTight)
      : host(std::move(rows), std::move(work), limits, keepSteps), ctl(host) {
    host.controller = &ctl;
    ctl.SetRunInterval(0);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < host.record.LineCount(); ++i) v.push_back(host.record.Line(i));
    return v;
  }
  // Steps on, one Step at a time, until the sequence ends.
  void StepToTheEnd() {
    for (int k = 0; k < 10000 && (ctl.State().HighlightedRow >= 0 || k == 0); ++k) ctl.StepBtnClick();
  }
  RecordingHost host;
  RunController ctl;
};

int RowOf(const std::string& entry) { return std::stoi(entry.substr(0, entry.find(':'))); }
std::string BeforeOf(const std::string& entry) { return entry.substr(entry.find('@') + 1); }

struct Case {
  const char* what;
  TableRows rows;
  std::string word;
  std::function<void(Rig&)> run;
  std::uint64_t editedAt;  // the first step after an edit of the word (0: none)
};

void Run(Rig& rig) { rig.ctl.RunBtnClick(); }

std::vector<Case> Cases() {
  const TableRows increment{{"1#", "#0", ""}, {"0#", ".1", ""}, {"#", ".1", ""}, {"*0", "0*", ""},
                            {"*1", "1*", ""}, {"*", "#", ""},   {"", "*", ""}};
  return {
      {"binary increment: a marker, terminal rows, an empty pattern", increment, "1011011", Run, 0},
      {"doubling: the word grows", {{"*a", "aa*", ""}, {"*", ".", ""}, {"", "*", ""}}, "aaaaa", Run, 0},
      {"erasing until no row applies", {{"a", "", ""}, {"bb", "b", ""}}, "abbaabbbab", Run, 0},
      {"a loop the check finds", {{"ab", "ba", ""}, {"ba", "ab", ""}}, "aaab", Run, 0},
      {"the word edited in a step sequence",
       {{"ba", "ab", ""}},
       "bbbbaaaa",
       [](Rig& rig) {
         for (int k = 0; k < 6; ++k) rig.ctl.StepBtnClick();  // the first highlights: five steps
         rig.host.EditWork("bbbbbaaa");
         rig.StepToTheEnd();
       },
       6},
      {"the word edited where the step before still reads the same",
       {{"ba", "ab", ""}},
       "bbbbaaaa",
       [](Rig& rig) {
         for (int k = 0; k < 6; ++k) rig.ctl.StepBtnClick();
         rig.host.EditWork("abbbabab");  // "abbbabaa" with its last letter changed
         rig.StepToTheEnd();
       },
       6},
  };
}

std::vector<std::uint64_t> FiresOf(const std::vector<std::string>& steps, std::uint64_t n, std::size_t rows) {
  std::vector<std::uint64_t> f(rows + 1, 0);
  for (std::uint64_t k = 0; k < n; ++k) ++f[static_cast<std::size_t>(RowOf(steps[k]))];
  return f;
}
std::vector<std::uint64_t> FiresNow(const RunController& ctl, std::size_t rows) {
  std::vector<std::uint64_t> f(rows + 1, 0);
  for (std::size_t r = 0; r <= rows; ++r) f[r] = ctl.RowFireCount(static_cast<int>(r));
  return f;
}

// Every step of every program, reached both ways: by a jump through the
// record, and as the window goes (near steps undone one by one from what the
// record says they did, far ones jumped to). The runner keeps no history.
TEST(GoBack, ToAnyStepAsSteppingBackAndOnAlongTheSameRun) {
  for (const Case& c : Cases()) {
    Rig whole(c.rows, c.word);
    c.run(whole);
    const std::vector<std::string> steps = whole.host.steps;
    const std::vector<std::string> lines = whole.Lines();
    ASSERT_GT(steps.size(), 3u) << c.what;
    // Tight limits: few steps keep their eight bytes, and most are replayed.
    for (const auto& [limits, tight] : {std::pair{kTight, true}, std::pair{StepRecord::Limits{}, false}})
    for (bool throughRecord : {true, false}) {
      for (std::uint64_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(std::string(c.what) + (throughRecord ? ", through the record" : ", as the window goes") +
                     (tight ? ", tight limits" : "") + ", back to step " + std::to_string(k));
        Rig rig(c.rows, c.word, true, limits);
        c.run(rig);
        ASSERT_EQ(rig.host.steps, steps);
        ASSERT_EQ(rig.ctl.StepsBack(), 0u);
        if (throughRecord) {
          const std::optional<StepJump> target = rig.host.record.JumpTarget(k);
          ASSERT_TRUE(target);
          rig.ctl.JumpTo(*target);
          rig.host.record.TruncateTo(k);
        } else {
          ASSERT_EQ(rig.ctl.CanGoBackTo(k), true);
          ASSERT_TRUE(rig.ctl.GoBackTo(k));
        }
        rig.host.steps.resize(rig.ctl.StepCount());  // the host's own list knows no jumps
        EXPECT_EQ(rig.host.work, BeforeOf(steps[k]));
        EXPECT_EQ(rig.ctl.State().HighlightedRow, RowOf(steps[k]));
        EXPECT_EQ(rig.host.currentRow, RowOf(steps[k]));
        EXPECT_EQ(rig.ctl.StepCount(), k);
        EXPECT_EQ(FiresNow(rig.ctl, c.rows.size()), FiresOf(steps, k, c.rows.size()));
        EXPECT_EQ(rig.Lines(), std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(2 * k)));
        EXPECT_TRUE(rig.ctl.Controls().StopMIEnabled);

        // A step back from there, then Step to the end of the sequence.
        if (k > 0) {
          ASSERT_TRUE(rig.ctl.GoBackTo(k - 1));
          rig.host.steps.resize(rig.ctl.StepCount());
          EXPECT_EQ(rig.host.work, BeforeOf(steps[k - 1]));
          EXPECT_EQ(rig.ctl.StepCount(), k - 1);
        }
        rig.StepToTheEnd();
        const std::uint64_t from = k > 0 ? k - 1 : 0;
        if (c.editedAt != 0 && from + 1 < c.editedAt) continue;  // without the edit the run goes elsewhere
        // The same steps, lines, counters and end as the uninterrupted run.
        EXPECT_EQ(rig.host.steps, steps);
        EXPECT_EQ(rig.Lines(), lines);
        EXPECT_EQ(FiresNow(rig.ctl, c.rows.size()), FiresNow(whole.ctl, c.rows.size()));
        EXPECT_EQ(rig.host.work, whole.host.work);
        EXPECT_EQ(rig.ctl.LastLoop().has_value(), whole.ctl.LastLoop().has_value());
        if (rig.ctl.LastLoop() && whole.ctl.LastLoop()) {
          EXPECT_EQ(rig.ctl.LastLoop()->Step, whole.ctl.LastLoop()->Step);
          EXPECT_EQ(rig.ctl.LastLoop()->RepeatOf, whole.ctl.LastLoop()->RepeatOf);
        }
      }
    }
  }
}

// A run long enough that the step gone to has lost its eight bytes: going
// to it, and Step back from there, replay from the record's checkpoints, and
// Step goes on from there as a run that never went so far.
TEST(GoBack, PastTheRecentStepsOfALongRun) {
  // A binary counter that never ends: the marker runs right, the carry left.
  const TableRows counter{{"*0", "0*", ""}, {"*1", "1*", ""}, {"1#", "#0", ""}, {"0#", "%1", ""}, {"#", "%1", ""},
                          {"0%", "%0", ""}, {"1%", "%1", ""}, {"%", "*", ""},   {"*", "#", ""}};
  auto runTo = [&](Rig& rig, std::uint64_t steps) {
    rig.ctl.SetLoopDetection(false);
    rig.host.onMessages = [&rig, steps] {
      if (rig.ctl.StepCount() == steps) rig.ctl.StopBtnClick();
    };
    rig.ctl.RunBtnClick();
    rig.host.onMessages = nullptr;
    ASSERT_EQ(rig.ctl.StepCount(), steps);
  };
  const std::uint64_t total = 200'000;
  StepRecord::Limits limits;
  limits.ChunkSteps = 4096;
  limits.RecentBytes = 4 * 4096 * 8;
  Rig rig(counter, "*0", false, limits);
  runTo(rig, total);
  const std::uint64_t target = 1'000;
  ASSERT_GT(rig.host.record.Steps().RecentFrom(), target + 60'000);  // steps long before were let go
  ASSERT_EQ(rig.ctl.StepsBack(), 0u);

  Rig ref(counter, "*0");
  runTo(ref, target + 1);
  ref.ctl.StepBackBtnClick();  // the row of step `target` highlighted
  auto same = [&](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(rig.ctl.StepCount(), ref.ctl.StepCount());
    EXPECT_EQ(rig.host.work, ref.host.work);
    EXPECT_EQ(FiresNow(rig.ctl, counter.size()), FiresNow(ref.ctl, counter.size()));
    EXPECT_EQ(rig.host.record.Recorded(), ref.host.record.Recorded());
    const std::size_t n = ref.host.record.LineCount();
    ASSERT_EQ(rig.host.record.LineCount(), n);
    if (n > 0) {
      EXPECT_EQ(rig.host.record.Line(n - 1), ref.host.record.Line(n - 1));
    }
  };
  ASSERT_TRUE(rig.ctl.GoBackTo(target));
  EXPECT_EQ(rig.ctl.State().HighlightedRow, ref.ctl.State().HighlightedRow);
  same("gone to the step");

  // Step back, three times: no step there has its eight bytes.
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(rig.ctl.CanStepBack());
    rig.ctl.StepBackBtnClick();
    ASSERT_TRUE(ref.ctl.CanStepBack());
    ref.ctl.StepBackBtnClick();
    EXPECT_EQ(rig.ctl.State().HighlightedRow, ref.ctl.State().HighlightedRow);
    same("stepped back");
  }
  // Step goes on along the same run.
  for (int k = 0; k < 50; ++k) {
    rig.ctl.StepBtnClick();
    ref.ctl.StepBtnClick();
  }
  same("stepped on");
}

// A loop the check finds some steps after its first repeat: the run goes
// back to that repeat through the record, also for a word too long for the
// check to keep its start (over 2 MiB), where without a record the run
// would stay where the loop was found.
TEST(GoBack, ALoopFoundLateIsRewoundThroughTheRecord) {
  // The b walks left through the a's, then two rows swap it back and forth.
  const TableRows rows{{"ab", "ba", ""}, {"ba", "ab", ""}};
  const std::string small = std::string(300, 'a') + "b";
  // The first repeat and the words and rows up to it, step by step with the check off.
  Rig plain(rows, small, true, StepRecord::Limits{});
  plain.ctl.SetLoopDetection(false);
  std::vector<std::string> words{small};
  LoopProof first;
  for (std::uint64_t k = 1; first.Step == 0 && k < 10'000; ++k) {
    if (plain.ctl.State().HighlightedRow < 0) plain.ctl.StepBtnClick();  // highlights the first row
    plain.ctl.StepBtnClick();
    for (std::uint64_t j = 0; j < words.size(); ++j)
      if (words[j] == plain.host.work) first = LoopProof{k, j};
    words.push_back(plain.host.work);
  }
  ASSERT_GT(first.Step, 0u);

  for (const std::size_t prefix : {std::size_t{0}, std::size_t{3} << 20}) {
    SCOPED_TRACE("a word of " + std::to_string(prefix + small.size()) + " letters");
    const std::string lead(prefix, 'c');
    Rig rig(rows, lead + small, false, StepRecord::Limits{});
    rig.ctl.RunBtnClick();
    ASSERT_TRUE(rig.ctl.LastLoop().has_value());
    EXPECT_GT(rig.host.added, first.Step);  // found late: steps were taken back
    EXPECT_EQ(*rig.ctl.LastLoop(), first);
    EXPECT_EQ(rig.ctl.StepCount(), first.Step);
    EXPECT_TRUE(rig.host.work == lead + words[first.Step]);
    EXPECT_EQ(rig.host.record.Recorded(), first.Step);
    EXPECT_EQ(rig.host.record.LineCount(), 2 * first.Step);
    EXPECT_EQ(FiresNow(rig.ctl, rows.size()), FiresOf(plain.host.steps, first.Step, rows.size()));
    EXPECT_EQ(rig.host.currentRow, RowOf(plain.host.steps[first.Step - 1]));
    EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
    EXPECT_EQ(rig.host.boxes, std::vector<std::string>{"info: " + LoopFoundMessage(first)});
    ASSERT_EQ(rig.ctl.StepsBack(), 0u);
  }
}

}  // namespace
}  // namespace divere
