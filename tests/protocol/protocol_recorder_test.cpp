#include "protocol/protocol_recorder.h"

#include <gtest/gtest.h>

#include "cp.h"

using namespace divere;

namespace {
constexpr std::size_t kFront = std::string_view::npos;
const ProtocolStyles kStyles{'W', 'R', 'C'};

// A recorder and its lines as a view shows them (one empty line for none).
struct Rig {
  explicit Rig(const StepRecord::Limits& limits = {}) : record(limits) {}
  ProtocolRecorder record;
  std::vector<std::string> Lines() const {
    std::vector<std::string> v;
    std::string text, attrs;
    for (int i = 0; i < record.ViewLineCount(); ++i) {
      record.ViewLine(i, kStyles, text, attrs);
      v.push_back(text);
    }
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
  EXPECT_EQ(rig.record.Recorded(), 0u);
  EXPECT_EQ(rig.record.StepCount(), 0u);

  rig.record.AddStep(2, {"1", "0", false}, "11", 0);
  rig.record.AddStep(2, {"1", "0", true}, "01", 1);
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{"2: \"1\" -> \"0\"", "    \"11\" -> \"01\"",
                                                   "2: \"1\" -> \"0\"", "    \"01\" -> \"00\""}));
  EXPECT_EQ(rig.record.LineCount(), 4u);
  ASSERT_EQ(rig.record.Recorded(), 2u);
  EXPECT_EQ(rig.record.Info(1).PatternPos, 7);
  EXPECT_EQ(rig.record.Info(1).ReplacementPos, 15);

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
  EXPECT_EQ(rig.record.Recorded(), 1u);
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
  EXPECT_EQ(rig.record.Recorded(), 0u);
  rig.record.AddStep(3, {"", "c", false}, "", kFront);
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{"3: \"\" -> \"c\"", "    \"\" -> \"c\""}));
}

// Where the record cannot hold a step (a word larger than its budget), the
// protocol keeps its lines, says in two last lines at which step recording
// stopped, and counts the steps that follow; the next clear records afresh.
TEST(ProtocolRecorder, StopsRecordingAtTheBudgetAndTheRunGoesOn) {
  Rig rig(StepRecord::Limits{8192, 1024, 16, 16});
  rig.record.ClearProtocol();
  std::string word(100, 'a');
  int step = 0;
  while (rig.record.Recording() && step < 1000) {
    rig.record.AddStep(1, {"", "aaaaaaaaaa", false}, word, kFront, step % 8 == 0 ? false : true), ++step;
    word.insert(0, "aaaaaaaaaa");
  }
  ASSERT_FALSE(rig.record.Recording());
  const std::uint64_t recorded = rig.record.Recorded();
  EXPECT_GT(recorded, 0u);
  EXPECT_LT(recorded, static_cast<std::uint64_t>(step));
  ASSERT_EQ(rig.record.LineCount(), 2 * recorded + 2);
  const std::vector<std::string> stopLines = {
      Cp("Запись остановлена на шаге " + std::to_string(recorded + 1) + ": запись заняла 0 МБ."),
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

  // Further steps are counted, not recorded.
  for (int i = 0; i < 1000; ++i) rig.record.AddStep(1, {"a", "a", false}, word, 0);
  EXPECT_EQ(rig.record.StepCount(), recorded + 1001);
  EXPECT_EQ(rig.record.LineCount(), 2 * recorded + 2);

  // Stepping back takes back the unrecorded steps first; the last lines stay.
  for (int i = 0; i < 1001; ++i) rig.record.RemoveLastStep();
  EXPECT_EQ(rig.record.StepCount(), recorded);
  EXPECT_EQ(rig.record.LineCount(), 2 * recorded + 2);
  rig.record.RemoveLastStep();
  EXPECT_EQ(rig.record.LineCount(), 2 * recorded);
  EXPECT_EQ(tail(), stopLines);

  rig.record.ClearProtocol();
  EXPECT_TRUE(rig.record.Recording());
  rig.record.AddStep(1, {"a", "a", false}, "a", 0);
  EXPECT_EQ(rig.record.LineCount(), 2u);
}

TEST(ProtocolRecorder, AFirstWordLargerThanTheBudgetRecordsOnlyTheLastLines) {
  Rig rig(StepRecord::Limits{std::size_t{2} << 20, 1024, 16, 16});
  rig.record.ClearProtocol();
  const std::string word(std::size_t{3} << 20, 'b');
  rig.record.AddStep(4, {"b", "c", false}, word, 1);
  EXPECT_EQ(rig.Lines(),
            (std::vector<std::string>{Cp("Запись остановлена на шаге 1: слово не помещается в 2 МБ."),
                                      Cp("Остальные шаги выполнены без записи.")}));
  EXPECT_EQ(rig.record.Recorded(), 0u);
}

// A long step's lines are the ones a short step would get, coloured where
// its words stand.
TEST(ProtocolRecorder, LongStepHasTheLinesOfAShortOne) {
  std::string word(600000, 'x');
  word[1000] = 'a';
  const Substitution s{"a", "bc", false};
  Rig rig;
  rig.record.ClearProtocol();
  rig.record.AddStep(7, s, word, 1000);
  std::string rule, work;
  TInfo info;
  FormatStep(7, s, word, 1000, rule, work, info);
  ASSERT_EQ(rig.record.Recorded(), 1u);
  EXPECT_EQ(rig.Lines(), (std::vector<std::string>{rule, work}));
  EXPECT_EQ(rig.record.Info(0).ReplacementPos, info.ReplacementPos);
  EXPECT_EQ(rig.record.Info(0).PatternPos, 1006);
  std::string attrs;
  rig.record.LineAttrs(1, kStyles, attrs);
  EXPECT_EQ(attrs.substr(1004, 3), "WCW");
  EXPECT_EQ(attrs.substr(600000 + 11 + 999, 4), "WCCW");
  EXPECT_EQ(rig.record.MaxLineLength(), static_cast<int>(work.size()));

  // The next step lands after it, whatever its length.
  rig.record.AddStep(7, {"x", "", false}, "xy", 0, false);
  EXPECT_EQ(rig.Lines().back(), "    \"xy\" -> \"y\"");
  rig.record.RemoveLastStep();
  rig.record.RemoveLastStep();
  EXPECT_EQ(rig.Lines(), std::vector<std::string>{""});
}

// A view that shows only some columns gets exactly those columns of the
// lines and their colours, also of a work line that is never built whole.
TEST(ProtocolRecorder, PartsOfLinesAreCutFromTheWholeLines) {
  std::string word(3000, 'x');
  word[1500] = 'a';
  Rig rig;
  rig.record.AddStep(12, {"a", "bcd", false}, word, 1500);
  rig.record.AddStep(3, {"", "q", false}, "xy", kFront, false);
  std::string whole, wholeAttrs, part, partAttrs;
  for (int line = 0; line < 4; ++line) {
    rig.record.ViewLine(line, kStyles, whole, wholeAttrs);
    EXPECT_EQ(rig.record.ViewLineLength(line), static_cast<int>(whole.size()));
    for (const auto& [from, count] : std::vector<std::pair<int, int>>{
             {0, 80}, {1, 3}, {1500, 20}, {1504, 10}, {3000, 40}, {4500, 30}, {6000, 100}, {7000, 5}}) {
      SCOPED_TRACE("line " + std::to_string(line) + " from " + std::to_string(from));
      Rig fresh;  // nothing of the lines built yet: the part is built alone
      fresh.record.AddStep(12, {"a", "bcd", false}, word, 1500);
      fresh.record.AddStep(3, {"", "q", false}, "xy", kFront, false);
      fresh.record.ViewLinePart(line, from, count, kStyles, part, partAttrs);
      const auto cut = [&](const std::string& s) {
        return static_cast<std::size_t>(from) < s.size() ? s.substr(from, count) : std::string();
      };
      EXPECT_EQ(part, cut(whole));
      EXPECT_EQ(partAttrs, cut(wholeAttrs));
    }
  }
}

// Search against looking at every step's words: for every starting step, in
// both directions, with checkpoints close together so that the search
// crosses them and replays steps that lost their bytes.
TEST(ProtocolRecorder, FindGoesOverTheWholeRecordBothWays) {
  const std::vector<Substitution> rows{{"*1", "11*", false}, {"*", "", true}, {"", "*", false}};
  const ProtocolQuery queries[] = {
      {"*11", -1}, {"1111111111", -1}, {"*", -1}, {"11*", -1}, {"q", -1}, {{}, 1}, {{}, 2}, {{}, 3}, {{}, 4},
  };
  for (const StepRecord::Limits& limits :
       {StepRecord::Limits{}, StepRecord::Limits{StepRecord::kBudget, 0, 3, 4}, StepRecord::Limits{600, 16, 2, 4}}) {
    Rig rig(limits);
    std::vector<std::string> words{"11111"};  // words[i]: before step i
    std::vector<int> fired;
    for (;;) {
      std::string w = words.back();
      int row = 0;
      while (row < 3 && !Applies(rows[static_cast<std::size_t>(row)], w)) ++row;
      const Substitution& s = rows[static_cast<std::size_t>(row)];
      const std::size_t at = MatchPosition(s, w);
      rig.record.AddStep(row + 1, s, w, at);
      fired.push_back(row + 1);
      Rewrite(w, s, at);
      words.push_back(w);
      if (s.Terminal) break;
    }
    const std::uint64_t n = fired.size();
    ASSERT_EQ(rig.record.Recorded(), n);
    auto hit = [&](const ProtocolQuery& q, std::uint64_t i) {
      return q.Row >= 0 ? fired[i] == q.Row
                        : words[i].find(q.Text) != std::string::npos || words[i + 1].find(q.Text) != std::string::npos;
    };
    for (const ProtocolQuery& q : queries) {
      for (std::uint64_t from = 0; from <= n; ++from) {
        const std::string where = "budget " + std::to_string(limits.Budget) + ", text \"" + q.Text + "\", row " +
                                  std::to_string(q.Row) + ", from " + std::to_string(from);
        ProtocolFound want;
        for (std::uint64_t i = from; i < n && want.Result == ProtocolFound::NotFound; ++i)
          if (hit(q, i)) want = {ProtocolFound::Found, i};
        ProtocolFound got = rig.record.Find(q, from, true);
        EXPECT_EQ(got.Result, want.Result) << where << " forward";
        EXPECT_EQ(got.Step, want.Step) << where << " forward";

        want = {};
        for (std::uint64_t i = std::min(from + 1, n); i-- > 0 && want.Result == ProtocolFound::NotFound;)
          if (hit(q, i)) want = {ProtocolFound::Found, i};
        got = rig.record.Find(q, from, false);
        EXPECT_EQ(got.Result, want.Result) << where << " back";
        EXPECT_EQ(got.Step, want.Step) << where << " back";
      }
    }
  }
}

TEST(ProtocolRecorder, FindStopsWhenItsProgressSaysSo) {
  Rig rig;
  const Substitution s{"1", "1", false};
  for (int i = 0; i < 200000; ++i) rig.record.AddStep(1, s, "1", 0);
  std::vector<std::uint64_t> heard;
  const auto cancel = [&](std::uint64_t looked) { return heard.push_back(looked), heard.size() < 2; };
  for (bool forward : {true, false}) {
    heard.clear();
    const ProtocolFound found = rig.record.Find({"2", -1}, forward ? 0 : 199999, forward, cancel);
    EXPECT_EQ(found.Result, ProtocolFound::Cancelled);
    EXPECT_EQ(heard.size(), 2u);
    // Without a progress the search goes to the end.
    EXPECT_EQ(rig.record.Find({"2", -1}, forward ? 0 : 199999, forward).Result, ProtocolFound::NotFound);
  }
  EXPECT_EQ(rig.record.Find({"11", -1}, 5, true).Result, ProtocolFound::NotFound);
  EXPECT_EQ(rig.record.Find({{}, 1}, 199999, true).Step, 199999u);
  EXPECT_EQ(rig.record.Find({{}, 1}, 200000, true).Result, ProtocolFound::NotFound);
}

// The words a search reads are those of the work lines, also where an edit
// left a step's replacement in front of the word.
TEST(ProtocolRecorder, FindReadsTheWordsAsTheLinesShowThem) {
  Rig rig;
  rig.record.AddStep(1, {"q", "zz", false}, "ab", kFront);
  rig.record.AddStep(2, {"b", "c", false}, "ab", 1, false);
  ASSERT_EQ(rig.Lines()[1], "    \"ab\" -> \"zzab\"");
  const struct {
    const char* text;
    ProtocolFound::Outcome result;
    std::uint64_t step;
  } cases[] = {{"zza", ProtocolFound::Found, 0}, {"ac", ProtocolFound::Found, 1}, {"ab", ProtocolFound::Found, 0},
               {"zzc", ProtocolFound::NotFound, 0}};
  for (const auto& c : cases) {
    const ProtocolFound found = rig.record.Find({c.text, -1}, 0, true);
    EXPECT_EQ(found.Result, c.result) << c.text;
    EXPECT_EQ(found.Step, c.step) << c.text;
  }
}
