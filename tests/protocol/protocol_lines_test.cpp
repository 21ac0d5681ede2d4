#include "protocol/protocol_lines.h"

#include <gtest/gtest.h>

using namespace divere;

namespace {
const ProtocolStyles kStyles{'W', 'R', 'C'};
}

// Each case: a step, its two lines, and the second line's attributes
// (W work line, C changed word).
TEST(ProtocolLines, StepsAndTheirColours) {
  struct Case {
    int row;
    Substitution s;
    const char* work;
    const char* ruleLine;
    const char* workLine;
    int patternPos, replacementPos;
    const char* attrs;
  } cases[] = {
      {3, {"ab", "d", false}, "xaby", "3: \"ab\" -> \"d\"", "    \"xaby\" -> \"xdy\"", 7, 17,
       "WWWWWWCCWWWWWWWWCWW"},
      // empty pattern: nothing red in the old string, the prepended word red in the new one
      {12, {"", "x", false}, "ab", "12: \"\" -> \"x\"", "    \"ab\" -> \"xab\"", 6, 14,
       "WWWWWWWWWWWWWCWWW"},
      // empty replacement: the erased pattern red, nothing in the new string
      {1, {"b", "", true}, "abc", "1: \"b\" -> \"\"", "    \"abc\" -> \"ac\"", 7, 16,
       "WWWWWWCWWWWWWWWWW"},
      // quotes inside words are written unchanged
      {2, {"\"", "'", false}, "a\"", "2: \"\"\" -> \"'\"", "    \"a\"\" -> \"a'\"", 7, 15,
       "WWWWWWCWWWWWWWCW"},
      // the pattern no longer occurs (edited during a wait): the replacement goes in front
      {4, {"zz", "q", false}, "ab", "4: \"zz\" -> \"q\"", "    \"ab\" -> \"qab\"", 6, 14,
       "WWWWWCCWWWWWWCWWW"},
  };
  for (const Case& c : cases) {
    std::string rule, work;
    int p = 0, r = 0;
    FormatStep(c.row, c.s, c.work, rule, work, p, r);
    EXPECT_EQ(rule, c.ruleLine);
    EXPECT_EQ(work, c.workLine);
    EXPECT_EQ(p, c.patternPos) << c.workLine;
    EXPECT_EQ(r, c.replacementPos) << c.workLine;

    const std::vector<TInfo> info = {TInfo{c.s.Pattern, c.s.Replacement, p, r}};
    std::string attrs;
    ProtocolLineAttrs(1, work, info, kStyles, attrs);
    EXPECT_EQ(attrs, c.attrs) << c.workLine;
    ProtocolLineAttrs(0, rule, info, kStyles, attrs);
    EXPECT_EQ(attrs, std::string(rule.size(), 'R'));
  }
}

TEST(ProtocolLines, LineWithoutRecordStaysPlain) {
  std::string attrs;
  ProtocolLineAttrs(3, "    \"a\" -> \"b\"", {}, kStyles, attrs);
  EXPECT_EQ(attrs, std::string(14, 'W'));
  // A record whose range falls outside the line colours nothing.
  ProtocolLineAttrs(1, "  ", {TInfo{"abc", "d", 7, 17}}, kStyles, attrs);
  EXPECT_EQ(attrs, "WW");
}

TEST(ProtocolLog, ClearThenStepsStartAtLineZero) {
  ProtocolLog log;
  log.AddStep(1, {"a", "b", false}, "a");
  log.ClearProtocol();
  log.AddStep(2, {"1", "0", false}, "11");
  log.AddStep(2, {"1", "0", true}, "01");
  ASSERT_EQ(log.LineCount(), 4u);
  EXPECT_EQ(log.Line(0), "2: \"1\" -> \"0\"");
  EXPECT_EQ(log.Line(3), "    \"01\" -> \"00\"");
  ASSERT_EQ(log.InfoList().size(), 2u);
  EXPECT_EQ(log.InfoList()[1].PatternPos, 7);
}

TEST(ProtocolLog, RefusesAStepBeyondItsLimitAndClearFreesIt) {
  ProtocolLog log(200);
  const Substitution s{"a", "b", false};
  log.AddStep(1, s, "aaaaaaaaaaaaaaaaaaaa");  // 2 * 22 + 60 = 104 bytes counted
  EXPECT_THROW(log.AddStep(1, s, "baaaaaaaaaaaaaaaaaaa"), RunError);
  EXPECT_EQ(log.LineCount(), 2u);  // the refused step left nothing behind
  log.ClearProtocol();
  EXPECT_NO_THROW(log.AddStep(1, s, "aaaaaaaaaaaaaaaaaaaa"));
}
