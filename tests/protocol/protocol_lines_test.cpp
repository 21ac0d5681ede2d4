#include "protocol/protocol_lines.h"

#include <gtest/gtest.h>

using namespace divere;

namespace {
const ProtocolStyles kStyles{'W', 'R', 'C'};
constexpr std::size_t kFront = std::string_view::npos;
}  // namespace

// Each case: a step, its two lines, where its words stand, and the second
// line's attributes (W work line, C changed word).
TEST(ProtocolLines, StepsAndTheirColours) {
  struct Case {
    int row;
    Substitution s;
    const char* work;
    std::size_t position;
    const char* ruleLine;
    const char* workLine;
    int patternPos, replacementPos;
    const char* attrs;
  } cases[] = {
      // row 3, ab -> d on xaby
      {3, {"ab", "d", false}, "xaby", 1, "3: \"ab\" -> \"d\"", "    \"xaby\" -> \"xdy\"", 7, 17,
       "WWWWWWCCWWWWWWWWCWW"},
      // empty pattern: nothing red in the old string, the prepended word red in the new one
      {12, {"", "x", false}, "ab", kFront, "12: \"\" -> \"x\"", "    \"ab\" -> \"xab\"", 6, 14,
       "WWWWWWWWWWWWWCWWW"},
      // empty replacement, and a terminal step written like any other: the
      // erased pattern red, nothing in the new string
      {1, {"b", "", true}, "abc", 1, "1: \"b\" -> \"\"", "    \"abc\" -> \"ac\"", 7, 16,
       "WWWWWWCWWWWWWWWWW"},
      // quotes inside words are written unchanged
      {2, {"\"", "'", false}, "a\"", 1, "2: \"\"\" -> \"'\"", "    \"a\"\" -> \"a'\"", 7, 15,
       "WWWWWWCWWWWWWWCW"},
      // the pattern no longer occurs (edited during a wait): the replacement
      // goes in front and nothing of the old word is red, since nothing went
      {4, {"zz", "q", false}, "ab", kFront, "4: \"zz\" -> \"q\"", "    \"ab\" -> \"qab\"", 6, 14,
       "WWWWWWWWWWWWWCWWW"},
      // the step acts where the engine says, not at the first occurrence
      {5, {"a", "bb", false}, "aXa", 2, "5: \"a\" -> \"bb\"", "    \"aXa\" -> \"aXbb\"", 8, 17,
       "WWWWWWWCWWWWWWWWCCW"},
      // a match at the very end of the word
      {1, {"yz", "", false}, "xyz", 1, "1: \"yz\" -> \"\"", "    \"xyz\" -> \"x\"", 7, 16,
       "WWWWWWCCWWWWWWWW"},
  };
  for (const Case& c : cases) {
    std::string rule, work;
    TInfo info;
    FormatStep(c.row, c.s, c.work, c.position, rule, work, info);
    EXPECT_EQ(rule, c.ruleLine);
    EXPECT_EQ(work, c.workLine);
    EXPECT_EQ(info.PatternPos, c.patternPos) << c.workLine;
    EXPECT_EQ(info.ReplacementPos, c.replacementPos) << c.workLine;
    EXPECT_EQ(StepLinesLength(c.row, c.s, c.work, c.position), rule.size() + work.size()) << c.workLine;

    std::string attrs;
    ProtocolLineAttrs(1, work, &info, kStyles, attrs);
    EXPECT_EQ(attrs, c.attrs) << c.workLine;
    ProtocolLineAttrs(0, rule, &info, kStyles, attrs);
    EXPECT_EQ(attrs, std::string(rule.size(), 'R'));
  }
}

TEST(ProtocolLines, LinesAreRebuiltInTheSameBuffers) {
  std::string rule, work;
  TInfo info;
  FormatStep(100, {"a", "b", false}, std::string(50, 'a'), 0, rule, work, info);
  FormatStep(7, {"", "", false}, "", kFront, rule, work, info);
  EXPECT_EQ(rule, "7: \"\" -> \"\"");
  EXPECT_EQ(work, "    \"\" -> \"\"");
  EXPECT_EQ(info.PatternLength, 0);
  EXPECT_EQ(info.ReplacementLength, 0);
}

TEST(ProtocolLines, LineWithoutRecordStaysPlain) {
  std::string attrs;
  ProtocolLineAttrs(3, "    \"a\" -> \"b\"", nullptr, kStyles, attrs);
  EXPECT_EQ(attrs, std::string(14, 'W'));
  // A record whose ranges fall outside the line colours nothing.
  const TInfo outside{7, 3, 17, 1};
  ProtocolLineAttrs(1, "  ", &outside, kStyles, attrs);
  EXPECT_EQ(attrs, "WW");
  const TInfo partly{2, 5, 0, 1};
  ProtocolLineAttrs(1, "abcd", &partly, kStyles, attrs);
  EXPECT_EQ(attrs, "WWWW");
}
