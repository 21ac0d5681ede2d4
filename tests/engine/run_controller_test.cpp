#include "engine/run_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "fake_run_host.h"

using namespace divere;

namespace {
const std::string kFinished = std::string("info: ") + kRunFinishedMessage;
const std::string kStopped = std::string("info: ") + kRunStoppedMessage;

// Adds one to a binary number: a marker runs to the end, then carries back.
TableRows BinaryIncrement() {
  return {{"1#", "#0", ""}, {"0#", ".1", ""}, {"#", ".1", ""}, {"*0", "0*", ""},
          {"*1", "1*", ""}, {"*", "#", ""}, {"", "*", ""}};
}

// The host and its controller, wired together.
using Rig = RunRig;

RunControls Idle() {
  RunControls c;
  c.PauseMIEnabled = false;
  return c;
}
}  // namespace

TEST(RunController, ContinuousRunToItsEnd) {
  Rig rig(BinaryIncrement(), "1011");
  rig.host.steps.push_back("old protocol");
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "1100");
  EXPECT_EQ(rig.host.steps,
            (std::vector<std::string>{"7:>*@1011", "5:*1>1*@*1011", "4:*0>0*@1*011", "5:*1>1*@10*11",
                                      "5:*1>1*@101*1", "6:*>#@1011*", "1:1#>#0@1011#", "1:1#>#0@101#0",
                                      "2:0#>1@10#00"}));
  // Where each step rewrote its word, handed to the protocol (npos: in front).
  const std::size_t front = std::string_view::npos;
  EXPECT_EQ(rig.host.positions, (std::vector<std::size_t>{front, 0, 1, 2, 3, 4, 3, 2, 1}));
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
  EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
  EXPECT_EQ(rig.host.controls, Idle());
  EXPECT_FALSE(rig.ctl.State().Stopped);
  // At full speed every pass of message processing may be deferred by the host.
  EXPECT_EQ(rig.host.deferrablePasses, 9);
  EXPECT_TRUE(rig.host.timerIntervals.empty());
}

// At full speed the host may let the run take steps between its passes
// without its every call: it is still told of every row about to fire and
// of every step, and of the word before each pass; what a pass does (pause,
// stop, an edit) takes effect at the next step, as without them.
TEST(RunController, QuietStepsBetweenPasses) {
  struct Scenario {
    const char* name;
    std::function<void(Rig&)> atPass;  // the pass after the fifth step
  };
  const Scenario scenarios[] = {
      {"nothing", [](Rig&) {}},
      {"pause", [](Rig& rig) { rig.ctl.PauseBtnClick(); }},
      {"stop", [](Rig& rig) { rig.ctl.StopBtnClick(); }},
      {"word edited", [](Rig& rig) { rig.host.EditWork("111"); }},
      {"cell edited", [](Rig& rig) { rig.host.EditCell(5, "*1x"); }},
      // A host that lets the run go on past an edit.
      {"word replaced",
       [](Rig& rig) {
         rig.host.work = "1111";
         ++rig.host.workRevision;
       }},
      {"row replaced", [](Rig& rig) { rig.host.table.Edit()[4].PatternCell = "*1x"; }},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    Rig each(BinaryIncrement(), "1011"), quiet(BinaryIncrement(), "1011");
    quiet.host.quietSteps = 3;
    for (Rig* rig : {&each, &quiet}) {
      rig->host.onMessages = [rig, &scenario, done = false]() mutable {
        if (done || rig->ctl.StepCount() != 5) return;
        done = true;
        scenario.atPass(*rig);
      };
      rig->ctl.RunBtnClick();
    }
    EXPECT_EQ(quiet.host.steps, each.host.steps);
    EXPECT_EQ(quiet.host.currentRows, each.host.currentRows);
    EXPECT_EQ(quiet.host.boxes, each.host.boxes);
    EXPECT_EQ(quiet.host.work, each.host.work);
    EXPECT_EQ(quiet.ctl.State().HighlightedRow, each.ctl.State().HighlightedRow);
  }
  // Nine steps: one, three quiet, one, three quiet, the terminal one; a pass
  // and a word write after each step through the loop, a write after each
  // quiet run.
  Rig quiet(BinaryIncrement(), "1011");
  quiet.host.quietSteps = 3;
  quiet.ctl.RunBtnClick();
  EXPECT_EQ(quiet.host.work, "1100");
  EXPECT_EQ(quiet.host.currentRows, (std::vector<int>{7, 5, 4, 5, 5, 6, 1, 1, 2}));
  EXPECT_EQ(quiet.host.passes, 3);
  EXPECT_EQ(quiet.host.workWrites, 5);
}

TEST(RunController, ControlsWhileRunning) {
  Rig rig(BinaryIncrement(), "1");
  RunControls seen;
  rig.host.onMessages = [&] { seen = rig.host.controls; };
  EXPECT_TRUE(rig.ctl.Controls().PauseMIEnabled);  // at program start
  rig.ctl.RunBtnClick();
  RunControls running{false, true, true, true, true};
  EXPECT_EQ(seen, running);
  EXPECT_EQ(rig.ctl.Controls(), Idle());
}

TEST(RunController, StopDuringWaitSkipsThePendingStep) {
  Rig rig(BinaryIncrement(), "1011", 2000);
  rig.host.onMessages = [&] {
    if (rig.host.clock == 30) rig.ctl.StopBtnClick();  // 30 ms into the first wait
  };
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "1011");
  EXPECT_TRUE(rig.host.steps.empty());
  EXPECT_EQ(rig.host.clock, 30);  // the wait ended at the next poll
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kStopped});
  EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
  EXPECT_EQ(rig.host.controls, Idle());
}

TEST(RunController, PacingFollowsTheSpeedReadAtEveryWait) {
  Rig rig(BinaryIncrement(), "1", 500);
  rig.host.onMessages = [&] { rig.ctl.SetRunInterval(100); };  // changed during the first wait
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "10");
  EXPECT_EQ(rig.host.timerIntervals, (std::vector<int>{500, 100, 100, 100, 100}));
  EXPECT_EQ(rig.host.clock, 900);
  EXPECT_EQ(rig.host.deferrablePasses, 0);
}

TEST(RunController, PauseCompletesTheStepAndHighlightsTheNext) {
  Rig rig(BinaryIncrement(), "1", 1000);
  rig.host.onMessages = [&] {
    if (rig.host.clock == 10) rig.ctl.PauseBtnClick();
  };
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "*1");
  EXPECT_EQ(rig.host.steps.size(), 1u);
  EXPECT_TRUE(rig.host.boxes.empty());
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 5);
  EXPECT_EQ(rig.host.currentRow, 5);
  EXPECT_EQ(rig.host.controls, Idle());

  // Step continues from there: the highlighted step is performed.
  rig.host.onMessages = nullptr;
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.work, "1*");
  EXPECT_EQ(rig.host.steps.size(), 2u);
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 6);
  EXPECT_EQ(rig.host.clears, 1);

  // Run restarts: a fresh protocol, continuing from the current work string.
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "10");
  EXPECT_EQ(rig.host.clears, 2);
  EXPECT_EQ(rig.host.steps, (std::vector<std::string>{"6:*>#@1*", "1:1#>#0@1#", "3:#>1@#0"}));
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
}

TEST(RunController, StepSequence) {
  Rig rig(BinaryIncrement(), "1");
  rig.ctl.StepBtnClick();  // only highlights
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 7);
  EXPECT_EQ(rig.host.work, "1");
  EXPECT_TRUE(rig.host.steps.empty());
  EXPECT_EQ(rig.host.clears, 1);
  EXPECT_TRUE(rig.host.controls.StopMIEnabled);
  EXPECT_TRUE(rig.host.controls.RunBtnVisible);

  const char* after[] = {"*1", "1*", "1#", "#0", "10"};
  for (const char* w : after) {
    rig.ctl.StepBtnClick();
    EXPECT_EQ(rig.host.work, w);
  }
  EXPECT_EQ(rig.host.steps.size(), 5u);
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});  // right after the terminal step
  EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
  EXPECT_TRUE(rig.ctl.State().Stopped);
  EXPECT_FALSE(rig.host.controls.StopMIEnabled);

  rig.ctl.StepBtnClick();  // starts over with an empty protocol
  EXPECT_EQ(rig.host.clears, 2);
  EXPECT_TRUE(rig.host.steps.empty());
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 7);
}

TEST(RunController, StepWhereNoRowApplies) {
  Rig rig({{"x", "y", ""}}, "abc");
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
  EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
  EXPECT_TRUE(rig.host.repaints.empty());
  EXPECT_EQ(rig.host.clears, 1);
  EXPECT_TRUE(rig.host.steps.empty());
  EXPECT_FALSE(rig.host.controls.StopMIEnabled);
}

TEST(RunController, StopEndsAStepSequenceSilently) {
  Rig rig(BinaryIncrement(), "1");
  rig.ctl.StepBtnClick();
  rig.ctl.StopBtnClick();
  EXPECT_EQ(rig.ctl.State().HighlightedRow, -1);
  EXPECT_TRUE(rig.host.boxes.empty());
  EXPECT_FALSE(rig.host.controls.StopMIEnabled);
}

TEST(RunController, EditBetweenStepsIsHonoured) {
  Rig rig({{"a", "b", ""}, {"c", ".d", ""}}, "a");
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 1);
  rig.host.EditWork("c");  // typed while the row is highlighted: not an edit that stops anything
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.work, "d");
  EXPECT_EQ(rig.host.steps, std::vector<std::string>{"2:c>d@c"});
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
  EXPECT_EQ(rig.host.modifiedMarks, 0);
}

TEST(RunController, WorkStringEditDuringWaitDoesNotStop) {
  Rig rig({{"a", "b", ""}}, "aa", 100);
  rig.host.onMessages = [&] {
    if (rig.host.clock == 20) {
      rig.host.EditWork("xa");
    }
  };
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "xb");
  EXPECT_EQ(rig.host.positions, std::vector<std::size_t>{1});  // where the pattern stands after the edit
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
  EXPECT_EQ(rig.host.modifiedMarks, 0);
}

TEST(RunController, EditWhileNoRowIsHighlightedStops) {
  Rig rig({{"a", "aa", ""}}, "a");  // never ends by itself
  int n = 0;
  rig.host.onMessages = [&] {
    if (++n == 3) rig.host.SetTaskModified();  // during step 1.11: no row highlighted
  };
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "aaaa");
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kStopped});
  EXPECT_EQ(rig.host.modifiedMarks, 1);
}

TEST(RunController, CellEditDuringWaitStops) {
  Rig rig({{"a", "b", ""}}, "aaa", 500);
  rig.host.onMessages = [&] {
    if (rig.host.clock == 50) rig.host.EditCell(1, "q");
  };
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "aaa");
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kStopped});
}

TEST(RunController, NeverRunsNestedInItself) {
  Rig rig(BinaryIncrement(), "1", 100);
  rig.host.onMessages = [&] {
    EXPECT_TRUE(rig.ctl.LoopActive());
    rig.ctl.RunBtnClick();
    rig.ctl.StepBtnClick();
  };
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "10");
  EXPECT_EQ(rig.host.clears, 1);
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
  EXPECT_FALSE(rig.ctl.LoopActive());
}

TEST(RunController, FailureShowsErrorAndRestoresControls) {
  struct ThrowingHost : FakeRunHost {
    using FakeRunHost::FakeRunHost;
    void AddStep(int, const Substitution&, std::string_view, std::size_t) override { throw std::runtime_error("disk full"); }
  } host({{"a", "b", ""}}, "a");
  RunController ctl(host);
  host.controller = &ctl;
  ctl.RunBtnClick();
  EXPECT_EQ(host.boxes, std::vector<std::string>{"error: disk full"});
  EXPECT_EQ(ctl.State().HighlightedRow, -1);
  EXPECT_EQ(host.controls, Idle());
  EXPECT_EQ(host.work, "a");

  host.boxes.clear();
  ctl.StepBtnClick();  // highlights
  ctl.StepBtnClick();  // fails: the sequence ends
  EXPECT_EQ(host.boxes, std::vector<std::string>{"error: disk full"});
  EXPECT_TRUE(ctl.State().Stopped);
  EXPECT_EQ(ctl.State().HighlightedRow, -1);
}

TEST(RunController, WorkStringLimitStopsTheRunBeforeItGrows) {
  Rig rig({{"", "xy", ""}}, std::string(kMaxWorkStringLength - 1, 'a'));
  rig.ctl.RunBtnClick();
  ASSERT_EQ(rig.host.boxes.size(), 1u);
  EXPECT_EQ(rig.host.boxes[0].rfind("error: ", 0), 0u);
  EXPECT_EQ(rig.host.work.size(), kMaxWorkStringLength - 1);
  EXPECT_TRUE(rig.host.steps.empty());
}

TEST(RunController, AbortEndsTheRunWithoutABox) {
  Rig rig({{"a", "aa", ""}}, "a", 500);
  rig.host.onMessages = [&] { rig.ctl.AbortRun(); };
  rig.ctl.RunBtnClick();
  EXPECT_TRUE(rig.host.boxes.empty());
  EXPECT_FALSE(rig.ctl.LoopActive());
  // The next run shows its end box again.
  rig.host.onMessages = nullptr;
  rig.host.table.Edit()[0].ReplacementCell = ".b";
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
}

TEST(RunController, EmptyPatternPrependsAndPauseOutsideARunIsCleared) {
  Rig rig({{"ab", ".", ""}, {"", "a", ""}, {"", "b", ""}}, "b");
  rig.ctl.PauseBtnClick();  // outside a run: the next Run clears it
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "");
  EXPECT_EQ(rig.host.steps, (std::vector<std::string>{"2:>a@b", "1:ab>@ab"}));
}
