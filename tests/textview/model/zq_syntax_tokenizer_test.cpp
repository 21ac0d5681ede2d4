/*
 * Checks how the syntax tokenizer splits one line into tokens and gives each a style index. The
 * Tokens helper drives NextToken over a line and records every token with its style. The tests
 * then vary the word, special, bracket and comment settings around that loop. An open multi-line
 * comment or bracket survives between lines, so the state test feeds its lines in order to one
 * tokenizer and reads InComment and OpenBracket after each. LineAttrs and Cp1251Lower are checked
 * on their own.
 */
#include "textview/model/zq_syntax_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp.h"

namespace divere {
namespace {

constexpr int D = 1, C = 2, N = 3;  // delimiter, comment and number styles

// Only the three fixed style indices are set, so the expected tokens can name them as 1, 2 and 3.
// Every list and comment sequence starts out as a default-constructed tokenizer leaves it.
TzqSyntaxTokenizer Tokenizer() {
  TzqSyntaxTokenizer t;
  t.DelimiterStyleIndex = D;
  t.CommentStyleIndex = C;
  t.NumberStyleIndex = N;
  return t;
}

// The tokens of a line as "text:style" pairs.
std::vector<std::string> Tokens(TzqSyntaxTokenizer& t, const std::string& line) {
  // Scanning starts at position 1 with style 0. NextToken must leave pos at -1 once it reports no
  // more tokens, so a loop that stops early also fails the test.
  std::vector<std::string> out;
  int pos = 1, style = 0;
  std::string_view token;
  while (t.NextToken(line, pos, style, token)) out.push_back(std::string(token) + ":" + std::to_string(style));
  EXPECT_EQ(pos, -1);
  return out;
}

// Plain text and blanks come out as style 0, WordList entries as 4, the specials as 5 and 6, and
// the bracket pair as 7. In the worked example ":=" is two delimiters, "begin" matches "BEGIN"
// regardless of case, and "12.5" is one number.
TEST(SyntaxTokenizerTest, OneLinePerTokenKind) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"the worked example", "x := begin 12.5 // y",
       {"x:0", " :0", "::1", "=:1", " :0", "begin:4", " :0", "12.5:3", " :0", "// y:2"}},
      {"delimiters one by one, a run of blanks", "a+(b)  c", {"a:0", "+:1", "(:1", "b:0", "):1", "  :0", "c:0"}},
      {"tab, !, #, _ and ~ are word characters", "a\tb!c#d_e~f", {"a\tb!c#d_e~f:0"}},
      {"a number runs over digits and full stops", "1.2.3x", {"1.2.3:3", "x:0"}},
      {"a full stop cannot start a number", ".5", {".:1", "5:3"}},
      {"a special sequence ends a longer word", "endless", {"end:5", "less:0"}},
      {"the first special entry that matches wins", "<=>", {"<=:6", ">:1"}},
      {"a bracketed region closes on the line", "say \"hi there\" ok",
       {"say:0", " :0", "\"hi there\":7", " :0", "ok:0"}},
      {"a line comment runs to the end", "a // b \"c", {"a:0", " :0", "// b \"c:2"}},
      {"a multi-line comment opens and closes", "a { b } c", {"a:0", " :0", "{:2", " b }:2", " :0", "c:0"}},
      {"Cyrillic words compare without case", Cp("ЖУК жук"), {Cp("ЖУК") + ":4", " :0", Cp("жук") + ":4"}},
  };
  for (auto& c : cases) {
    // Each case gets a new tokenizer, so comment or bracket state left by one line cannot leak
    // into the next case.
    TzqSyntaxTokenizer t = Tokenizer();
    t.WordList.Add("BEGIN", 4);
    t.WordList.Add(Cp("Жук"), 4);
    t.SpecialList.Add("", 9);  // never matches
    t.SpecialList.Add("end", 5);
    t.SpecialList.Add("<=", 6);
    // "<" comes after "<=", so in "<=>" the longer entry is found first and wins. The ">" that
    // follows has no entry of its own and falls back to delimiter style 1.
    t.SpecialList.Add("<", 8);
    // The two characters of a bracket entry are its opening and its closing sequence; here both
    // are a double quote.
    t.BracketList.Add("\"\"", 7);
    t.LineComment = "//";
    t.MultiCommentLeft = "{";
    t.MultiCommentRight = "}";
    EXPECT_EQ(Tokens(t, c.line), c.tokens) << c.what;
    // A case passes only if its line leaves no comment and no bracket open for the line after it.
    EXPECT_FALSE(t.InComment) << c.what;
    EXPECT_EQ(t.OpenBracket, -1) << c.what;
  }
}

TEST(SyntaxTokenizerTest, WordListCaseFollowsCaseSensitive) {
  TzqSyntaxTokenizer t = Tokenizer();
  t.WordList.Add("Begin", 4);
  EXPECT_EQ(Tokens(t, "begin BEGIN Begin"),
            (std::vector<std::string>{"begin:4", " :0", "BEGIN:4", " :0", "Begin:4"}));
  // With case sensitivity on, only the exact spelling "Begin" still matches, and the other two
  // spellings fall back to style 0.
  t.CaseSensitive = true;
  EXPECT_EQ(Tokens(t, "begin BEGIN Begin"),
            (std::vector<std::string>{"begin:0", " :0", "BEGIN:0", " :0", "Begin:4"}));
}

// What a line leaves open is carried into the next one.
TEST(SyntaxTokenizerTest, StateCarriesAcrossLines) {
  TzqSyntaxTokenizer t = Tokenizer();
  t.MultiCommentLeft = "{";
  t.MultiCommentRight = "}";
  t.BracketList.Add("\"\"", 5);
  t.BracketList.Add("'", 6);  // one character: never closes
  // The comment opened here is not closed, so the tokenizer stays in comment mode once the line is
  // done.
  EXPECT_EQ(Tokens(t, "a { b"), (std::vector<std::string>{"a:0", " :0", "{:2", " b:2"}));
  EXPECT_TRUE(t.InComment);
  // The new line starts inside the comment, so everything up to and including "}" is one comment
  // token.
  EXPECT_EQ(Tokens(t, "c } d"), (std::vector<std::string>{"c }:2", " :0", "d:0"}));
  EXPECT_FALSE(t.InComment);
  // An opening sequence inside a comment is only more comment: no nesting.
  EXPECT_EQ(Tokens(t, "{ { } x"), (std::vector<std::string>{"{:2", " { }:2", " :0", "x:0"}));

  // OpenBracket holds the index of the open entry in BracketList; 0 is the double-quote pair added
  // first.
  EXPECT_EQ(Tokens(t, "say \"open"), (std::vector<std::string>{"say:0", " :0", "\"open:5"}));
  EXPECT_EQ(t.OpenBracket, 0);
  // Inside an open bracket the closing quote ends the region as its own style-5 token, and "rest"
  // is ordinary text.
  EXPECT_EQ(Tokens(t, "\"rest"), (std::vector<std::string>{"\":5", "rest:0"}));
  EXPECT_EQ(t.OpenBracket, -1);
  EXPECT_EQ(Tokens(t, "x 'y z"), (std::vector<std::string>{"x:0", " :0", "'y z:6"}));
  // The single-character entry never closes, so a whole line is one style-6 token and the entry
  // stays open at index 1.
  EXPECT_EQ(Tokens(t, "still 'open"), (std::vector<std::string>{"still 'open:6"}));
  EXPECT_EQ(t.OpenBracket, 1);

  // With only the opening sequence set, no comment spans lines.
  TzqSyntaxTokenizer half = Tokenizer();
  half.MultiCommentLeft = "{";
  // Without a closing sequence "{" is only a delimiter: style 1 and no comment state.
  EXPECT_EQ(Tokens(half, "a{b"), (std::vector<std::string>{"a:0", "{:1", "b:0"}));
  EXPECT_FALSE(half.InComment);
}

TEST(SyntaxTokenizerTest, LineAttrsWriteEveryPositionInItsLowByte) {
  TzqSyntaxTokenizer t = Tokenizer();
  // 260 is 256 + 4, so style 4 is written for "w".
  t.WordList.Add("w", 260);  // only the low eight bits reach the string
  std::string attrs = "garbage that is longer";
  // The longer buffer is replaced, not reused: the result has exactly one byte per character. "="
  // gets delimiter style 1 and "1" gets number style 3.
  t.LineAttrs("w=1", attrs);
  EXPECT_EQ(attrs, std::string("\x04\x01\x03", 3));
  // An empty line leaves an empty attribute string.
  t.LineAttrs("", attrs);
  EXPECT_EQ(attrs, "");
}

// ASCII letters and several Cyrillic capitals map to their lower-case forms; digits come back
// unchanged.
TEST(SyntaxTokenizerTest, LowerCaseCoversCp1251Letters) {
  EXPECT_EQ(Cp1251Lower('Q'), 'q');
  EXPECT_EQ(Cp1251Lower(Cp("Я")[0]), Cp("я")[0]);
  EXPECT_EQ(Cp1251Lower(Cp("Ё")[0]), Cp("ё")[0]);
  EXPECT_EQ(Cp1251Lower(Cp("Ї")[0]), Cp("ї")[0]);
  EXPECT_EQ(Cp1251Lower('1'), '1');
}

}  // namespace
}  // namespace divere
