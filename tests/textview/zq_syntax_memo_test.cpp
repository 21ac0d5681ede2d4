// TzqSyntaxMemo: its three styles, colouring across lines through the line
// properties, a handler of the application's own in place of the tokenizer,
// and colouring that walks in line order only as far as the view shows.

#include "textview/zq_syntax_memo.h"

#include "memo_fixture.h"

namespace divere {
namespace {

using SyntaxTest = test::MemoFixtureOf<TzqSyntaxMemo>;

std::string Styles(const std::string& attrs) {
  std::string s;
  for (char c : attrs) s += static_cast<char>('0' + c);
  return s;
}

TEST_F(SyntaxTest, ThreeStylesAfterStyleZeroAndTheTokenizerAsHandler) {
  ASSERT_EQ(m->Styles.Count(), 4);
  EXPECT_EQ(m->DelimiterStyleIndex, 1);
  EXPECT_EQ(m->CommentStyleIndex, 2);
  EXPECT_EQ(m->NumberStyleIndex, 3);
  EXPECT_EQ(m->Styles.Items(1), (TCharStyle{TRgb{0, 0, 255}, clWhite, 0}));
  EXPECT_EQ(m->Styles.Items(2), (TCharStyle{clSilver, clWhite, fsItalic}));
  EXPECT_EQ(m->Styles.Items(3), (TCharStyle{clNavy, clWhite, fsBold}));
  EXPECT_TRUE(static_cast<bool>(m->OnGetLineAttrs));
  m->SetLines({"x=12"});
  Render();
  EXPECT_EQ(Styles(std::string(m->LineAttrs(0))), "0133");
  // The style objects: a setter copies into the list, a direct change shows
  // at the next paint.
  m->SetNumberStyle(TCharStyle{TRgb{1, 2, 3}, clWhite, 0});
  EXPECT_EQ(m->Styles.TextColor(3), (TRgb{1, 2, 3}));
  m->CommentStyle.TextColor = TRgb{9, 9, 9};
  Render();
  EXPECT_EQ(m->Styles.TextColor(2), (TRgb{9, 9, 9}));
}

// The examples of a comment and a quoted region that span lines.
TEST_F(SyntaxTest, StateRunsDownTheLinesInOnePass) {
  m->SetMultiCommentLeft("{");
  m->SetMultiCommentRight("}");
  m->SetLines({"a { b", "c } d", "e f"});
  Render();
  EXPECT_EQ(Styles(std::string(m->LineAttrs(0))), "00222");
  EXPECT_EQ(Styles(std::string(m->LineAttrs(1))), "22200");
  EXPECT_EQ(Styles(std::string(m->LineAttrs(2))), "000");
  EXPECT_TRUE(m->InComment(1));
  // Without the closing brace, line 3 is inside the comment too, at once.
  m->Lines.Put(1, "c   d");
  m->LineChanged(1);
  Render();
  EXPECT_EQ(Styles(std::string(m->LineAttrs(1))), "22222");
  EXPECT_EQ(Styles(std::string(m->LineAttrs(2))), "222");
  EXPECT_TRUE(m->InComment(2));

  m->SetMultiCommentLeft("");
  m->BracketList().Add("\"\"", 2);
  m->SetLines({"say \"hi\" ok", "x \"open", "\"rest"});
  Render();
  EXPECT_EQ(Styles(std::string(m->LineAttrs(0))), "00002222000");
  EXPECT_EQ(Styles(std::string(m->LineAttrs(1))), "0022222");
  EXPECT_EQ(Styles(std::string(m->LineAttrs(2))), "20000");
  EXPECT_EQ(m->OpenBracket(2), 0);
}

// A handler of the application's own replaces every rule; a change of
// CaseSensitive still marks every line stale.
TEST_F(SyntaxTest, AnApplicationHandlerReplacesTheTokenizer) {
  m->SetLineComment("//");
  m->SetLines({"a // b", "12"});
  int calls = 0;
  m->OnGetLineAttrs = [&](TzqCustomMemo*, int line, std::string& a) {
    ++calls;
    a.assign(m->Lines[line].size(), '\3');
  };
  Render();
  EXPECT_EQ(Styles(std::string(m->LineAttrs(0))), "333333");
  EXPECT_EQ(calls, 2);
  m->SetCaseSensitive(true);
  EXPECT_FALSE(m->AttrsValid(0));
  EXPECT_FALSE(m->AttrsValid(1));
  Render();
  EXPECT_EQ(calls, 4);
}

// A comment opened on line 0 of a long text recolours the lines down to the
// last one in view; the rest follows, in line order, as it comes into view.
// The handler sees the calls a full walk would make, in the same order.
TEST_F(SyntaxTest, ColouringWalksOnlyAsFarAsTheViewShows) {
  const int n = 300, closing = 150;
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back(i == closing ? "x } y" : "w " + std::to_string(i));
  auto prepare = [&](TzqSyntaxMemo& memo, std::vector<int>& calls) {
    memo.SetMultiCommentLeft("{");
    memo.SetMultiCommentRight("}");
    memo.SetLines(lines);
    memo.OnGetLineAttrs = [&memo, &calls](TzqCustomMemo* s, int line, std::string& a) {
      calls.push_back(line);
      memo.GetSyntaxAttrs(s, line, a);
    };
  };
  auto scrollDownColouring = [&] {
    for (int step = 0; step < 100 && m->Lines.FirstStaleLine() < n; ++step) {
      m->ScrollPage(&m->VertScrollBar, 1);
      Render();
    }
  };
  std::vector<int> lazy;
  prepare(*m, lazy);
  Render();
  EXPECT_LE(lazy.back(), m->LastVisibleLine() + 1);  // only what is in view
  scrollDownColouring();
  m->ScrollBy(&m->VertScrollBar, -n);
  Render();
  ASSERT_GE(m->Lines.FirstStaleLine(), n);

  lazy.clear();
  m->Lines.Put(0, "{ opened");
  m->LineChanged(0);
  Render();
  ASSERT_FALSE(lazy.empty());
  EXPECT_LE(lazy.back(), m->LastVisibleLine() + 1);
  scrollDownColouring();
  EXPECT_GE(m->Lines.FirstStaleLine(), n);

  // The same change on a view tall enough to show every line at once.
  TzqSyntaxMemo tall;
  tall.setGeometry(0, 0, 300, (n + 2) * m->CharHeight + 40);
  tall.SetFont(m->Font());
  std::vector<int> full;
  prepare(tall, full);
  QImage canvas(tall.size(), QImage::Format_RGB32);
  tall.render(&canvas);
  full.clear();
  tall.Lines.Put(0, "{ opened");
  tall.LineChanged(0);
  tall.render(&canvas);
  EXPECT_EQ(full.front(), 0);
  EXPECT_EQ(full.back(), closing);
  EXPECT_EQ(lazy, full);
  for (int i = 0; i < n; ++i) ASSERT_EQ(m->LineAttrs(i), tall.LineAttrs(i)) << i;
}

// Typing on a visible line recolours that line, and the lines below only
// where the state it hands down changed.
TEST_F(SyntaxTest, TypingRecoloursOnlyWhatItChanges) {
  m->SetMultiCommentLeft("{");
  m->SetMultiCommentRight("}");
  std::vector<std::string> lines(50, "text");
  Set(lines, 2, 3);
  std::vector<int> calls;
  m->OnGetLineAttrs = [&](TzqCustomMemo* s, int line, std::string& a) {
    calls.push_back(line);
    m->GetSyntaxAttrs(s, line, a);
  };
  Render();
  calls.clear();
  Key(Qt::Key_Q);
  Render();
  EXPECT_EQ(calls, std::vector<int>{3});
  calls.clear();
  Type(QStringLiteral("{"));
  Render();
  ASSERT_GT(calls.size(), 2u);
  EXPECT_EQ(calls.front(), 3);
  EXPECT_GE(calls.back(), m->LastVisibleLine());
  EXPECT_LE(calls.back(), m->LastVisibleLine() + 1);
  EXPECT_TRUE(m->InComment(4));
}

}  // namespace
}  // namespace divere
