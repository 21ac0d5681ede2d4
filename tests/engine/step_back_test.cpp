// Step back and the step counters: undoing steps one by one and stepping
// forward again must give the very words and protocol of a fresh run.

#include <gtest/gtest.h>

#include "engine/run_controller.h"
#include "fake_run_host.h"

using namespace divere;

namespace {
const std::string kFinished = std::string("info: ") + kRunFinishedMessage;

using Rig = RunRig;

// "7:>*@1011": the row of a protocol entry.
int RowOf(const std::string& entry) { return std::stoi(entry.substr(0, entry.find(':'))); }
// The word before the step of a protocol entry.
std::string BeforeOf(const std::string& entry) { return entry.substr(entry.find('@') + 1); }

struct Program {
  const char* what;
  TableRows rows;
  std::string word;
};

const Program kPrograms[] = {
    {"binary increment: a marker, terminal rows, an empty pattern",
     {{"1#", "#0", ""}, {"0#", ".1", ""}, {"#", ".1", ""}, {"*0", "0*", ""}, {"*1", "1*", ""}, {"*", "#", ""}, {"", "*", ""}},
     "1011"},
    {"empty patterns prepend, a terminal row erases", {{"ab", ".", ""}, {"", "a", ""}, {"", "b", ""}}, "b"},
    {"doubling: the word grows", {{"*a", "aa*", ""}, {"*", ".", ""}, {"", "*", ""}}, "aaa"},
    {"erasing until no row applies", {{"a", "", ""}, {"bb", "b", ""}}, "abbaab"},
    {"a terminal row that fires first", {{"b", ".c", ""}}, "abb"},
    {"a replacement longer and shorter than its pattern", {{"ab", "bbba", ""}, {"bbb", "c", ""}, {"ca", "", ""}}, "aabab"},
};

}  // namespace

TEST(StepBack, BackToTheStartAndForwardAgainRepeatsTheRun) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.what);
    Rig rig(p.rows, p.word);
    rig.ctl.RunBtnClick();
    const std::vector<std::string> protocol = rig.host.steps;
    const std::string finalWord = rig.host.work;
    const std::vector<std::uint64_t> fires = rig.ctl.RowFires();
    ASSERT_FALSE(protocol.empty());
    EXPECT_EQ(rig.ctl.StepCount(), protocol.size());
    EXPECT_EQ(rig.ctl.StepsBack(), protocol.size());

    // Back, one step at a time: the word before each step, its row highlighted.
    for (std::size_t k = protocol.size(); k-- > 0;) {
      ASSERT_TRUE(rig.ctl.CanStepBack());
      rig.ctl.StepBackBtnClick();
      EXPECT_EQ(rig.host.work, BeforeOf(protocol[k]));
      EXPECT_EQ(rig.ctl.State().HighlightedRow, RowOf(protocol[k]));
      EXPECT_EQ(rig.host.currentRow, RowOf(protocol[k]));
      EXPECT_EQ(rig.host.steps, std::vector<std::string>(protocol.begin(), protocol.begin() + k));
      EXPECT_EQ(rig.ctl.StepCount(), k);
    }
    EXPECT_FALSE(rig.ctl.CanStepBack());
    EXPECT_EQ(rig.host.work, p.word);
    EXPECT_TRUE(rig.host.controls.StopMIEnabled);  // a step sequence: Esc removes the highlight
    EXPECT_EQ(rig.host.clears, 1);
    EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});

    // Forward again with Step: the same steps, then the end message.
    for (std::size_t k = 0; k < protocol.size(); ++k) rig.ctl.StepBtnClick();
    EXPECT_EQ(rig.host.steps, protocol);
    EXPECT_EQ(rig.host.work, finalWord);
    EXPECT_EQ(rig.ctl.RowFires(), fires);
    EXPECT_EQ(rig.host.boxes, (std::vector<std::string>{kFinished, kFinished}));
    EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
    EXPECT_EQ(rig.host.clears, 1);

    // Two steps back, then Run: a new record from there, to the same end.
    rig.ctl.StepBackBtnClick();
    rig.ctl.StepBackBtnClick();
    rig.ctl.RunBtnClick();
    EXPECT_EQ(rig.host.work, finalWord);
    EXPECT_EQ(rig.host.clears, 2);
    const std::size_t redone = std::min<std::size_t>(2, protocol.size());
    EXPECT_EQ(rig.host.steps, std::vector<std::string>(protocol.end() - static_cast<long>(redone), protocol.end()));
    EXPECT_EQ(rig.ctl.StepCount(), redone);
  }
}

TEST(StepBack, CountersFollowTheRecord) {
  Rig rig(kPrograms[0].rows, "1011");
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.ctl.StepCount(), 9u);
  EXPECT_EQ(rig.ctl.RowFireCount(1), 2u);
  EXPECT_EQ(rig.ctl.RowFireCount(5), 3u);
  EXPECT_EQ(rig.ctl.RowFireCount(3), 0u);
  EXPECT_EQ(rig.ctl.RowFireCount(99), 0u);
  rig.ctl.StepBackBtnClick();  // row 2 fired last
  EXPECT_EQ(rig.ctl.StepCount(), 8u);
  EXPECT_EQ(rig.ctl.RowFireCount(2), 0u);

  // A new step sequence starts the counters afresh; its first press performs nothing.
  rig.ctl.StopBtnClick();
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.ctl.StepCount(), 0u);
  EXPECT_EQ(rig.ctl.RowFireCount(1), 0u);
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.ctl.StepCount(), 1u);
}

TEST(StepBack, CountersAcrossEditsOfTheTableWithinARecord) {
  // Sized once for the table as read, not grown row by row as rows fire.
  Rig rig({{"a", "b", ""}, {"q", "r", ""}, {"z", "y", ""}}, "aa");
  rig.ctl.StepBtnClick();
  rig.ctl.StepBtnClick();  // aa -> ba
  EXPECT_EQ(rig.ctl.RowFires(), (std::vector<std::uint64_t>{0, 1, 0, 0}));
  rig.ctl.StopBtnClick();

  // Rows added while a run goes on: the record goes on, and so do its counters.
  Rig run({{"a", "b", ""}}, "aa");
  int passes = 0;
  run.host.onMessages = [&] {
    if (++passes == 1) run.host.table.Edit().insert(run.host.table.Edit().end(), {{"q", "r", ""}, {"bb", ".c", ""}});
  };
  run.ctl.RunBtnClick();  // aa -> ba, the edit, ba -> bb, bb -> c
  EXPECT_EQ(run.host.work, "c");
  EXPECT_EQ(run.host.clears, 1);
  EXPECT_EQ(run.ctl.StepCount(), 3u);
  EXPECT_EQ(run.ctl.RowFires(), (std::vector<std::uint64_t>{0, 2, 0, 1}));

  // Rows deleted while a run waits to perform a step: the step selected
  // before the edit still fires, and is counted, once.
  Rig paced({{"q", "r", ""}, {"z", "y", ""}, {"a", ".b", ""}}, "a");
  paced.ctl.SetRunInterval(50);
  paced.host.onMessages = [&] {
    auto& rows = paced.host.table.Edit();
    if (rows.size() == 3) rows.erase(rows.begin(), rows.begin() + 2);
  };
  paced.ctl.RunBtnClick();
  EXPECT_EQ(paced.host.work, "b");
  EXPECT_EQ(paced.ctl.RowFireCount(3), 1u);
  EXPECT_EQ(paced.ctl.StepCount(), 1u);
}

TEST(StepBack, OnlyWhileNoLoopIsActiveAndNothingWasEdited) {
  Rig rig({{"a", "b", ""}}, "aaaa");
  int passes = 0;
  rig.host.onMessages = [&] {
    EXPECT_FALSE(rig.ctl.CanStepBack());
    rig.ctl.StepBackBtnClick();  // ignored inside the run
    if (++passes == 2) rig.ctl.PauseBtnClick();
  };
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "bbaa");  // paused: row 1 highlighted
  EXPECT_EQ(rig.host.removals, 0);
  rig.host.onMessages = nullptr;

  ASSERT_TRUE(rig.ctl.CanStepBack());
  rig.ctl.StepBackBtnClick();
  EXPECT_EQ(rig.host.work, "baaa");
  EXPECT_EQ(rig.host.steps.size(), 1u);

  // An edit of the word (here while the row is highlighted) ends the history.
  rig.host.EditWork("aaa");
  EXPECT_FALSE(rig.ctl.CanStepBack());
  rig.ctl.StepBackBtnClick();
  EXPECT_EQ(rig.host.work, "aaa");
  // The steps after the edit can be undone again, those before it cannot.
  rig.ctl.StepBtnClick();
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.work, "bba");
  EXPECT_EQ(rig.host.steps.size(), 3u);
  EXPECT_EQ(rig.ctl.StepsBack(), 2u);
  rig.ctl.StepBackBtnClick();
  rig.ctl.StepBackBtnClick();
  EXPECT_EQ(rig.host.work, "aaa");
  EXPECT_FALSE(rig.ctl.CanStepBack());
  EXPECT_EQ(rig.host.steps.size(), 1u);

  // So does an edit of the table, a row move included.
  rig.ctl.StepBtnClick();
  ASSERT_TRUE(rig.ctl.CanStepBack());
  rig.host.table.Edit().push_back({"x", "y", ""});
  EXPECT_FALSE(rig.ctl.CanStepBack());
}

TEST(StepBack, AfterStopAndAfterTheEndOfASequence) {
  Rig rig({{"a", "b", ""}, {"b", ".c", ""}}, "ab");
  rig.ctl.StepBtnClick();
  rig.ctl.StepBtnClick();  // ab -> bb
  rig.ctl.StopBtnClick();
  EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
  ASSERT_TRUE(rig.ctl.CanStepBack());
  rig.ctl.StepBackBtnClick();
  EXPECT_EQ(rig.host.work, "ab");
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 1);
  EXPECT_FALSE(rig.ctl.State().Stopped);

  rig.ctl.StepBtnClick();
  rig.ctl.StepBtnClick();  // terminal: the sequence ends
  EXPECT_EQ(rig.host.work, "cb");
  EXPECT_TRUE(rig.ctl.State().Stopped);
  rig.ctl.StepBackBtnClick();  // undoes the terminal step
  EXPECT_EQ(rig.host.work, "bb");
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 2);
  rig.ctl.StepBtnClick();  // and performs it again
  EXPECT_EQ(rig.host.work, "cb");
  EXPECT_EQ(rig.host.steps, (std::vector<std::string>{"1:a>b@ab", "2:b>c@bb"}));

  // A new sequence clears the history with the protocol.
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.clears, 2);
  EXPECT_FALSE(rig.ctl.CanStepBack());
}

TEST(StepBack, WithoutHistoryNothingIsKept) {
  Rig rig({{"a", "b", ""}}, "aaa");
  rig.ctl.SetStepHistory(false);
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.ctl.StepsBack(), 0u);
  EXPECT_FALSE(rig.ctl.CanStepBack());
  EXPECT_EQ(rig.ctl.StepCount(), 3u);  // the counters go on
}

// Dropping the newest steps at once, across blocks, leaves the history as
// popping them one by one does; steps pushed after it go on from there.
TEST(StepHistory, DropNewestAsManyPops) {
  const Substitution rule{"a", "b", false};
  constexpr std::size_t kBlock = StepHistory::kBlockSteps;
  const std::size_t total = 3 * kBlock + 5;
  for (std::size_t drop : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{6}, kBlock + 5,
                           2 * kBlock + 7, total - 1, total}) {
    SCOPED_TRACE(drop);
    StepHistory dropped, popped;
    for (std::size_t i = 0; i < total; ++i) {
      dropped.Push(1, rule, i);
      popped.Push(1, rule, i);
    }
    dropped.DropNewest(drop);
    for (std::size_t k = 0; k < drop; ++k) popped.Pop();
    ASSERT_EQ(dropped.Size(), popped.Size());
    dropped.Push(2, rule, 7);
    popped.Push(2, rule, 7);
    while (!popped.Empty()) {
      ASSERT_EQ(dropped.Last().Row, popped.Last().Row);
      ASSERT_EQ(dropped.Last().Position, popped.Last().Position);
      dropped.Pop();
      popped.Pop();
    }
    EXPECT_TRUE(dropped.Empty());
  }
}
