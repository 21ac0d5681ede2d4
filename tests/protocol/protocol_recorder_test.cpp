#include "protocol/protocol_recorder.h"

#include <gtest/gtest.h>

#include "cp.h"
#include "textview/model/zq_line_arena.h"

using namespace divere;

namespace {
constexpr std::size_t kFront = std::string_view::npos;
const ProtocolStyles kStyles{'W', 'R', 'C'};

// A recorder on a store of its own, whose "resident memory" is a base plus
// what the store's lines hold, so that the cap can be reached in a test: a
// short line's block with its room for colours, a long line's characters
// (its block's room has pages of its own, untouched until it is coloured).
struct Rig {
  TzqMemoStrings lines;
  ProtocolRecorder record{lines};
  std::size_t base = 0;
  int measurements = 0;
  Rig() {
    lines.RawAdd("");
    record.MeasureResident = [this] {
      ++measurements;
      std::size_t bytes = base;
      for (int i = 0; i < lines.Count(); ++i) {
        const std::size_t n = lines.Get(i).size();
        bytes += (2 * n <= TzqLineArena::kMaxChunked ? 2 * n : n) + 32;
      }
      return bytes;
    };
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> v;
    for (int i = 0; i < lines.Count(); ++i) v.emplace_back(lines.Get(i));
    return v;
  }
};
}  // namespace

TEST(ProtocolRecorder, StepsLandInLinesZeroAndOneAfterEveryClear) {
  Rig rig;
  EXPECT_EQ(rig.record.LineCount(), 0u);
  rig.record.AddStep(1, {"a", "b", false}, "a", 0);
  rig.record.ClearProtocol();
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{""});
  EXPECT_EQ(rig.record.LineCount(), 0u);
  EXPECT_EQ(rig.record.InfoList().Count(), 0u);
  EXPECT_EQ(rig.record.StepCount(), 0u);

  rig.record.AddStep(2, {"1", "0", false}, "11", 0);
  rig.record.AddStep(2, {"1", "0", true}, "01", 1);
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{"2: \"1\" -> \"0\"", "    \"11\" -> \"01\"",
                                                   "2: \"1\" -> \"0\"", "    \"01\" -> \"00\""}));
  EXPECT_EQ(rig.record.LineCount(), 4u);
  ASSERT_EQ(rig.record.InfoList().Count(), 2u);
  EXPECT_EQ(rig.record.InfoList()[1].PatternPos, 7);
  EXPECT_EQ(rig.record.InfoList()[1].ReplacementPos, 15);

  // Colouring: rule lines plain, each work line with its own step's words.
  std::string attrs;
  rig.record.LineAttrs(2, kStyles, attrs);
  EXPECT_EQ(attrs, std::string(13, 'R'));
  rig.record.LineAttrs(3, kStyles, attrs);
  EXPECT_EQ(attrs, "WWWWWWCWWWWWWWCW");
}

TEST(ProtocolRecorder, ReportsTheLinesItChangedOnce) {
  Rig rig;
  rig.record.ClearProtocol();
  rig.record.AddStep(1, {"a", "b", false}, "a", 0);
  EXPECT_EQ(rig.record.TakeChangedFrom(), 0);
  EXPECT_EQ(rig.record.TakeChangedFrom(), -1);
  rig.record.AddStep(1, {"a", "b", false}, "aa", 0);
  rig.record.AddStep(1, {"a", "b", false}, "ba", 1);
  EXPECT_EQ(rig.record.TakeChangedFrom(), 2);
  rig.record.RemoveLastStep();
  EXPECT_EQ(rig.record.TakeChangedFrom(), 3);  // the last line left
}

TEST(ProtocolRecorder, RemoveLastStepTakesBackItsLinesAndRecord) {
  Rig rig;
  rig.record.ClearProtocol();
  rig.record.RemoveLastStep();  // nothing to take back
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{""});

  rig.record.AddStep(1, {"a", "b", false}, "ax", 0);
  rig.record.AddStep(2, {"x", "yy", false}, "bx", 1);
  rig.record.RemoveLastStep();
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{"1: \"a\" -> \"b\"", "    \"ax\" -> \"bx\""}));
  EXPECT_EQ(rig.record.InfoList().Count(), 1u);
  EXPECT_EQ(rig.record.StepCount(), 1u);

  // The step made again after the step back is recorded afresh.
  rig.record.AddStep(2, {"x", "z", false}, "bx", 1);
  EXPECT_EQ(rig.Lines().back(), "    \"bx\" -> \"bz\"");
  std::string attrs;
  rig.record.LineAttrs(3, kStyles, attrs);
  EXPECT_EQ(attrs, "WWWWWWCWWWWWWWCW");

  rig.record.RemoveLastStep();
  rig.record.RemoveLastStep();
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{""});  // as after ClearProtocol
  EXPECT_EQ(rig.record.LineCount(), 0u);
  EXPECT_EQ(rig.record.InfoList().Count(), 0u);
  rig.record.AddStep(3, {"", "c", false}, "", kFront);
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{"3: \"\" -> \"c\"", "    \"\" -> \"c\""}));
}

// At the cap the protocol keeps its lines, says in one last line at which
// step recording stopped, and counts the steps that follow; the next clear
// records afresh.
TEST(ProtocolRecorder, StopsRecordingAtTheCapAndTheRunGoesOn) {
  Rig rig;
  rig.record.ClearProtocol();
  const std::string word(100, 'a');
  // Base plus ten steps of about 2 * (2 * 120 + 32) bytes fit, an eleventh does not.
  rig.base = 50000;
  rig.record.MemoryCap = rig.base + 10 * 600;
  int step = 0;
  while (rig.record.Recording() && step < 1000) rig.record.AddStep(1, {"a", "a", false}, word, 0), ++step;
  ASSERT_FALSE(rig.record.Recording());
  const std::size_t recorded = rig.record.InfoList().Count();
  EXPECT_GT(recorded, 0u);
  EXPECT_LT(recorded, 12u);
  ASSERT_EQ(rig.record.LineCount(), 2 * recorded + 2);
  const std::vector<std::string> stopLines = {
      Cp("Запись остановлена на шаге " + std::to_string(recorded + 1) + ": программа заняла 0 МБ."),
      Cp("Остальные шаги выполнены без записи.")};
  const auto tail = [&] {
    const auto lines = rig.Lines();
    return std::vector<std::string>(lines.end() - 2, lines.end());
  };
  EXPECT_EQ(tail(), stopLines);
  // Both in the rule lines' style.
  std::string attrs;
  for (int i = 0; i < 2; ++i) {
    rig.record.LineAttrs(static_cast<int>(2 * recorded) + i, kStyles, attrs);
    EXPECT_EQ(attrs, std::string(stopLines[i].size(), 'R'));
  }

  // Further steps are counted, not recorded, and cost no measurement.
  const int measured = rig.measurements;
  for (int i = 0; i < 1000; ++i) rig.record.AddStep(1, {"a", "a", false}, word, 0);
  EXPECT_EQ(rig.record.StepCount(), recorded + 1001);
  EXPECT_EQ(rig.record.LineCount(), 2 * recorded + 2);
  EXPECT_EQ(rig.measurements, measured);

  // Stepping back takes back the unrecorded steps first; the last line stays.
  for (int i = 0; i < 1001; ++i) rig.record.RemoveLastStep();
  EXPECT_EQ(rig.record.StepCount(), recorded);
  EXPECT_EQ(rig.record.LineCount(), 2 * recorded + 2);
  rig.record.RemoveLastStep();
  EXPECT_EQ(rig.record.LineCount(), 2 * recorded);
  EXPECT_EQ(tail(), stopLines);

  rig.record.ClearProtocol();
  EXPECT_TRUE(rig.record.Recording());
  rig.record.AddStep(1, {"a", "a", false}, word, 0);
  EXPECT_EQ(rig.record.LineCount(), 2u);
}

TEST(ProtocolRecorder, ProgramAlreadyAtTheCapRecordsOnlyTheLastLine) {
  Rig rig;
  rig.record.ClearProtocol();
  rig.base = std::size_t{3} << 20;
  rig.record.MemoryCap = std::size_t{2} << 20;
  rig.record.AddStep(4, {"b", "c", false}, "abc", 1);
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{Cp("Запись остановлена на шаге 1: программа заняла 2 МБ."),
                                                   Cp("Остальные шаги выполнены без записи.")}));
  EXPECT_EQ(rig.record.InfoList().Count(), 0u);
}

// A long step's work line goes straight into the store: the cap counts its
// characters once (its block's room for colours is not touched until it is
// shown) and nothing more, and the line is the one a short step would get.
TEST(ProtocolRecorder, LongStepIsWrittenIntoTheStoreAndCountedOnce) {
  std::string word(600000, 'x');  // two lines of about 1.2 MB together
  word[1000] = 'a';
  const Substitution s{"a", "bc", false};
  for (const auto& [room, recorded] : {std::pair{std::size_t{1} << 20, false}, {std::size_t{2} << 20, true}}) {
    Rig rig;
    rig.base = std::size_t{8} << 20;
    rig.record.ClearProtocol();
    rig.record.MemoryCap = rig.base + room;
    rig.record.AddStep(7, s, word, 1000);
    EXPECT_EQ(rig.record.Recording(), recorded) << room;
    if (!recorded) continue;
    std::string rule, work;
    TInfo info;
    FormatStep(7, s, word, 1000, rule, work, info);
    ASSERT_EQ(rig.record.InfoList().Count(), 1u);
    EXPECT_EQ(rig.Lines(), (std::vector<std::string>{rule, work}));
    EXPECT_EQ(rig.record.InfoList()[0].ReplacementPos, info.ReplacementPos);
    EXPECT_EQ(rig.record.InfoList()[0].PatternPos, 1006);
    std::string attrs;
    rig.record.LineAttrs(1, kStyles, attrs);
    EXPECT_EQ(attrs.substr(1004, 3), "WCW");
    EXPECT_EQ(attrs.substr(600000 + 11 + 999, 4), "WCCW");

    // The next step lands after it, whatever its length.
    rig.record.AddStep(7, {"x", "", false}, "xy", 0);
    EXPECT_EQ(rig.Lines().back(), "    \"xy\" -> \"y\"");
    rig.record.RemoveLastStep();
    rig.record.RemoveLastStep();
    EXPECT_EQ(rig.Lines(), std::vector<std::string>{""});
  }
}

// Lines that are never shown never get their attribute strings, so the cap
// holds against the memory the program measurably occupies: with long words
// recording goes on until the measured figure, not an estimate of twice the
// text, reaches the cap.
TEST(ProtocolRecorder, CapHoldsAgainstTheMeasuredMemory) {
  Rig rig;
  rig.base = std::size_t{1} << 20;
  std::size_t text = 0;  // what the lines hold, all of it resident
  rig.record.MeasureResident = [&] { return rig.base + text; };
  rig.record.ClearProtocol();
  const std::size_t room = std::size_t{8} << 20;
  rig.record.MemoryCap = rig.base + room;
  const std::string word(40000, 'a');
  while (rig.record.Recording()) {
    rig.record.AddStep(1, {"a", "b", false}, word, 100);
    text = 0;
    for (int i = 0; i < rig.lines.Count(); ++i) text += rig.lines.Get(i).size() + 32;
  }
  // Recording stops within a measurement's stretch of the cap.
  EXPECT_GT(text + ProtocolRecorder::kMeasureEvery + (std::size_t{1} << 20), room);
  EXPECT_LE(text, room);
}

// Where the system does not say how much memory the process takes, the
// recorded lines are counted against the cap instead.
TEST(ProtocolRecorder, WithoutAMeasurementTheLinesAreCounted) {
  Rig rig;
  rig.record.MeasureResident = [] { return std::size_t{0}; };
  rig.record.ClearProtocol();
  rig.record.MemoryCap = 100000;
  const std::string word(1000, 'x');
  int steps = 0;
  while (rig.record.Recording() && steps < 1000) rig.record.AddStep(1, {"x", "y", false}, word, 0), ++steps;
  EXPECT_FALSE(rig.record.Recording());
  // About 4 KB a step against 100 KB.
  EXPECT_GE(rig.record.InfoList().Count(), 20u);
  EXPECT_LE(rig.record.InfoList().Count(), 25u);
}

TEST(InfoList, GrowsAndShrinksAcrossChunks) {
  TInfoList list;
  const std::size_t n = 2 * TInfoList::kChunk + 5;
  for (std::size_t i = 0; i < n; ++i) list.Add(TInfo{static_cast<int>(i), 1, 2, 3});
  EXPECT_EQ(list.Count(), n);
  EXPECT_EQ(list[TInfoList::kChunk].PatternPos, static_cast<int>(TInfoList::kChunk));
  EXPECT_EQ(list.Find(n), nullptr);
  for (std::size_t i = 0; i < TInfoList::kChunk + 10; ++i) list.RemoveLast();
  EXPECT_EQ(list.Count(), TInfoList::kChunk - 5);
  EXPECT_EQ(list[list.Count() - 1].PatternPos, static_cast<int>(TInfoList::kChunk - 6));
  list.Add(TInfo{-1, 0, 0, 0});
  EXPECT_EQ(list[list.Count() - 1].PatternPos, -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}
