// Breakpoints: where a run pauses, how it resumes, and how the marks follow
// their rows through the table's row commands.

#include "engine/breakpoints.h"

#include <gtest/gtest.h>

#include "engine/run_controller.h"
#include "fake_run_host.h"

using namespace divere;

namespace {
const std::string kFinished = std::string("info: ") + kRunFinishedMessage;

// A marker walks right over the a's and b's, then disappears.
TableRows Walk() { return {{"*a", "a*", ""}, {"*b", "b*", ""}, {"*", ".", ""}, {"", "*", ""}}; }

using Rig = RunRig;
}  // namespace

TEST(Breakpoints, ARunPausesBeforeTheRowFiresAndResumesPastIt) {
  Rig rig(Walk(), "aba");
  rig.ctl.Breakpoints().Set(2, true);
  rig.ctl.RunBtnClick();
  // Paused as Pause pauses: row 2 highlighted, not fired, no message.
  EXPECT_EQ(rig.host.work, "a*ba");
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 2);
  EXPECT_TRUE(rig.ctl.State().Paused);
  EXPECT_TRUE(rig.host.boxes.empty());
  EXPECT_EQ(rig.host.controls.RunBtnVisible, true);
  EXPECT_FALSE(rig.host.controls.StopMIEnabled);

  // Run again: not held at the highlighted breakpoint, on to the end (row 2
  // fires once in this word).
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "aba");
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
  EXPECT_EQ(rig.host.steps.size(), 3u);  // a fresh protocol from the breakpoint on

  // A breakpoint on a row that fires again stops the run there the next time.
  rig.host.work = "abba";
  ++rig.host.workRevision;
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "a*bba");
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "ab*ba");
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 2);
}

TEST(Breakpoints, StepsDoNotStopAndRunStopsAtOnceFromIdle) {
  Rig rig(Walk(), "ab");
  rig.ctl.Breakpoints().Set(4, true);
  // From idle the first row to fire is a breakpoint: the run pauses before it.
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "ab");
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 4);
  EXPECT_TRUE(rig.host.steps.empty());

  // Single steps pass breakpoints as any row.
  rig.ctl.Breakpoints().Set(1, true);
  rig.ctl.StepBtnClick();
  rig.ctl.StepBtnClick();
  rig.ctl.StepBtnClick();
  EXPECT_EQ(rig.host.work, "ab*");
  EXPECT_EQ(rig.host.boxes.size(), 0u);
  // Nor is Run held at a breakpoint that Step highlighted.
  rig.ctl.Breakpoints().Set(3, true);
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "ab");
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
}

TEST(Breakpoints, ARunPausesAtTheMarkedRowWhereverItMoved) {
  // "*b" marked, then moved to the top and the walk's first row inserted above it.
  Rig rig(Walk(), "ab");
  rig.ctl.Breakpoints().Set(2, true);
  std::swap(rig.host.table.Edit()[0], rig.host.table.Edit()[1]);
  rig.ctl.Breakpoints().RowsExchanged(1, 2);
  rig.host.table.Edit().insert(rig.host.table.Edit().begin(), TableRow{"q", "r", ""});
  rig.ctl.Breakpoints().RowInserted(1);
  EXPECT_EQ(rig.ctl.Breakpoints().Rows(), std::vector<int>{2});
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.work, "a*b");
  EXPECT_EQ(rig.ctl.State().HighlightedRow, 2);
  EXPECT_EQ(rig.host.steps, (std::vector<std::string>{"5:>*@ab", "3:*a>a*@*ab"}));

  // Deleted with its row: the run goes through to the end.
  rig.host.table.Edit().erase(rig.host.table.Edit().begin() + 1);
  rig.ctl.Breakpoints().RowDeleted(2);
  rig.ctl.UnhighlightRow();
  rig.ctl.StopBtnClick();
  rig.host.work = "ab";
  ++rig.host.workRevision;
  rig.ctl.RunBtnClick();
  EXPECT_EQ(rig.host.boxes, std::vector<std::string>{kFinished});
}

TEST(Breakpoints, NothingChangesWithoutThem) {
  Rig plain(Walk(), "abab");
  Rig marked(Walk(), "abab");
  marked.ctl.Breakpoints().Set(7, true);  // a row the table does not have
  marked.ctl.Breakpoints().Set(7, false);
  EXPECT_TRUE(marked.ctl.Breakpoints().Empty());
  plain.ctl.RunBtnClick();
  marked.ctl.RunBtnClick();
  EXPECT_EQ(plain.host.steps, marked.host.steps);
  EXPECT_EQ(plain.host.boxes, marked.host.boxes);
}

TEST(BreakpointSet, FollowsItsRows) {
  BreakpointSet b;
  b.Set(2, true);
  b.Set(4, true);
  b.Toggle(5);
  b.Toggle(5);
  b.Set(0, true);  // the header row never gets one
  EXPECT_EQ(b.Rows(), (std::vector<int>{2, 4}));

  struct Case {
    const char* what;
    std::function<void(BreakpointSet&)> command;
    std::vector<int> rows;
  } cases[] = {
      {"insert above row 3", [](BreakpointSet& s) { s.RowInserted(3); }, {2, 5}},
      {"insert above row 2", [](BreakpointSet& s) { s.RowInserted(2); }, {3, 5}},
      {"insert below the last mark", [](BreakpointSet& s) { s.RowInserted(5); }, {2, 4}},
      {"delete row 2, mark and all", [](BreakpointSet& s) { s.RowDeleted(2); }, {3}},
      {"delete row 3", [](BreakpointSet& s) { s.RowDeleted(3); }, {2, 3}},
      {"delete a row past the marks", [](BreakpointSet& s) { s.RowDeleted(9); }, {2, 4}},
      {"move row 2 up", [](BreakpointSet& s) { s.RowsExchanged(1, 2); }, {1, 4}},
      {"move row 4 down", [](BreakpointSet& s) { s.RowsExchanged(4, 5); }, {2, 5}},
      {"exchange two marked rows", [](BreakpointSet& s) { s.RowsExchanged(2, 4); }, {2, 4}},
  };
  for (const Case& c : cases) {
    BreakpointSet s;
    s.Set(2, true);
    s.Set(4, true);
    c.command(s);
    EXPECT_EQ(s.Rows(), c.rows) << c.what;
    EXPECT_EQ(s.Empty(), c.rows.empty()) << c.what;
  }
}
