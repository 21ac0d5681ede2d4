// What is on the (offscreen) screen after edits, scrolls, selection changes,
// undo and redo must equal a fresh full paint of the view: a repaint that was
// not asked for leaves stale pixels, and the shared harness sees them. Also
// the colours after undo and redo against colouring the text from scratch,
// the caret on screen and its blinking, and pictures to look at.

#include <QDir>
#include <QScreen>
#include <QWheelEvent>

#include "memo_fixture.h"
#include "stale_pixels.h"
#include "textview/zq_syntax_memo.h"

namespace divere {
namespace {

using test::ExpectScreenCurrent;
using test::ScreenDifference;
using test::ScreenSequence;

class ScreenTest : public test::MemoFixtureOf<TzqSyntaxMemo> {
 protected:
  bool ScreenIsCurrent() { return ScreenDifference(m).empty(); }
  // Braces comment over lines, double quotes enclose a region over lines.
  void Colouring(TzqSyntaxMemo* memo) {
    memo->SetMultiCommentLeft("{");
    memo->SetMultiCommentRight("}");
    memo->BracketList().Add("\"\"", memo->Styles.AddStyle(TRgb{128, 0, 0}, TRgb{255, 255, 224}, 0));
  }
  std::vector<std::string> Numbered(int n, const std::string& text) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back(text + " " + std::to_string(i));
    return lines;
  }
  void Ctrl(int key, Qt::KeyboardModifiers more = Qt::NoModifier) { Key(key, Qt::ControlModifier | more); }
};

TEST_F(ScreenTest, ScreenMatchesAFullPaintAfterEveryChange) {
  m->SetHiddenCaret(true);  // a blinking caret would differ by the moment
  m->SetLineComment("//");
  Colouring(m);
  m->WordList().Add("begin", 1);
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i) lines.push_back("begin " + std::to_string(i) + " := x // note");
  Show();
  const auto wheel = [&] {
    QWheelEvent w(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(m, &w);
  };
  const std::vector<ScreenSequence> sequences = {
      {"edits, scrolls and selections",
       [&] { Set(lines, 3, 2); },
       {
           {"typing", [&] { Type(QStringLiteral("abc")); }},
           {"Enter", [&] { Key(Qt::Key_Return); }},
           {"a selection by keys", [&] { for (int i = 0; i < 4; ++i) Key(Qt::Key_Down, Qt::ShiftModifier); }},
           {"the selection deleted", [&] { Key(Qt::Key_Backspace); }},
           {"the wheel", wheel},
           {"a comment opened", [&] { Key(Qt::Key_Home); Type(QStringLiteral("//")); }},
           {"a comment over lines opened", [&] { Key(Qt::Key_Up); Type(QStringLiteral("{")); }},
           {"and closed further down", [&] { for (int i = 0; i < 5; ++i) Key(Qt::Key_Down); Type(QStringLiteral("}")); }},
           {"a page down", [&] { Key(Qt::Key_PageDown); }},
           {"far to the right", [&] { for (int i = 0; i < 40; ++i) Key(Qt::Key_Right, Qt::ShiftModifier); }},
           {"back home", [&] { Key(Qt::Key_Home); }},
           {"a paste of lines", [&] { m->InsertText("one\r\ntwo\r\nthree"); }},
           {"undo", [&] { Ctrl(Qt::Key_Z); }},
           {"redo", [&] { Ctrl(Qt::Key_Z, Qt::ShiftModifier); }},
           {"lines joined by Backspace", [&] { Key(Qt::Key_Home); Key(Qt::Key_Backspace); Key(Qt::Key_Backspace); }},
           {"lines joined by Delete", [&] { Key(Qt::Key_End); Key(Qt::Key_Delete); }},
           {"a line removed by Ctrl+Y", [&] { Ctrl(Qt::Key_Y); }},
           {"a line inserted above the view", [&] { m->ScrollBy(&m->VertScrollBar, 20); m->Lines.Insert(2, "above"); }},
           {"a line deleted above the view", [&] { m->Lines.Delete(3); }},
           {"Enter while scrolled to the right",
            [&] { for (int i = 0; i < 45; ++i) Key(Qt::Key_Right); Key(Qt::Key_Return); }},
           {"the last line removed", [&] { m->Lines.Delete(m->Lines.Count() - 1); }},
           {"lines added at the end", [&] { for (int i = 0; i < 30; ++i) m->Lines.Add("added " + std::to_string(i)); }},
           {"the text cleared", [&] { m->Lines.Clear(); }},
       }},
      // The carried state changes on line 1 and changes back: every row below
      // it is coloured anew, also those the paint did not ask for.
      {"undo of an Enter that opened a comment",
       [&] { Set(Numbered(41, "line"), 0, 1); },
       {
           {"End", [&] { Key(Qt::Key_End); }},
           {"a brace opens a comment", [&] { Type(QStringLiteral("{")); }},
           {"Enter", [&] { Key(Qt::Key_Return); }},
           {"undo", [&] { Ctrl(Qt::Key_Z); }},
           {"redo", [&] { Ctrl(Qt::Key_Z, Qt::ShiftModifier); }},
           {"undo again", [&] { Ctrl(Qt::Key_Z); }},
       }},
      {"a lone quote line deleted",
       [&] {
         std::vector<std::string> text = Numbered(30, "text");
         text[2] = "\"";
         Set(text, 0, 2);
       },
       {
           {"the line selected", [&] { Key(Qt::Key_Down, Qt::ShiftModifier); }},
           {"and deleted", [&] { Key(Qt::Key_Backspace); }},
           {"undo", [&] { Ctrl(Qt::Key_Z); }},
           {"redo", [&] { Ctrl(Qt::Key_Z, Qt::ShiftModifier); }},
       }},
      // The text gets shorter while the view shows its end: the rows of the
      // lines that went away are painted anew.
      {"shrinking at the end",
       [&] {
         Set(Numbered(80, "row"), 0, 0);
         Ctrl(Qt::Key_End);
       },
       {
           {"a block deleted", [&] { for (int i = 0; i < 12; ++i) Key(Qt::Key_Up, Qt::ShiftModifier); Key(Qt::Key_Delete); }},
           {"undo", [&] { Ctrl(Qt::Key_Z); }},
           {"the last lines deleted through the store", [&] { for (int i = 0; i < 5; ++i) m->Lines.Delete(m->Lines.Count() - 1); }},
           {"lines taken out directly, then told", [&] {
              const int n = m->Lines.Count();
              m->Lines.RawRemoveLines(n - 7, 7);
              m->LinesChanged(n - 8, -1);
            }},
           {"cleared", [&] { m->Lines.Clear(); }},
       }},
  };
  ExpectScreenCurrent(m, sequences);

  // Painting at once what is pending gives the same screen.
  Type(QStringLiteral("{"));
  m->PaintPending();
  EXPECT_TRUE(ScreenIsCurrent());
  // A change that asks for no repaint leaves the old pixels on the screen,
  // and the comparison catches it.
  m->Lines.Add("visible text");
  ASSERT_TRUE(ScreenIsCurrent());
  m->Lines.Put(0, "changed behind the view's back");
  EXPECT_FALSE(ScreenIsCurrent());
}

// After undo and redo the colours are those of the same text coloured from
// scratch: the state a line carries into the next is handed down again.
TEST_F(ScreenTest, UndoAndRedoColourAsTheTextFromScratch) {
  Colouring(m);
  auto colours = [&](TzqSyntaxMemo* memo) {
    Render();
    std::vector<std::string> out;
    for (int i = 0; i < memo->Lines.Count(); ++i) out.emplace_back(memo->LineAttrs(i));
    return out;
  };
  auto fromScratch = [&] {
    TzqSyntaxMemo fresh(&parent);
    fresh.setGeometry(m->geometry());
    fresh.SetFont(m->Font());
    Colouring(&fresh);
    std::vector<std::string> text;
    for (int i = 0; i < m->Lines.Count(); ++i) text.emplace_back(m->Lines[i]);
    fresh.SetLines(text);
    fresh.grab();
    std::vector<std::string> out;
    for (int i = 0; i < fresh.Lines.Count(); ++i) out.emplace_back(fresh.LineAttrs(i));
    return out;
  };
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int x, y;
    std::function<void()> edit;
  };
  const std::vector<Case> cases = {
      {"a letter typed inside a comment", {"start {", "one", "two", "three }", "after"}, 3, 1,
       [&] { Type(QStringLiteral("x")); }},
      {"a comment opened by Enter", {"a", "b", "c", "d"}, 1, 0, [&] { Type(QStringLiteral("{")); Key(Qt::Key_Return); }},
      {"a quote line removed", {"x", "\"", "y", "z\""}, 0, 1, [&] { Ctrl(Qt::Key_Y); }},
      {"a paste of lines in a quoted region", {"\"open", "in", "close\"", "out"}, 1, 1,
       [&] { m->InsertText("p\r\nq\"\r\nr"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(c.lines, c.x, c.y);
    colours(m);
    c.edit();
    EXPECT_EQ(colours(m), fromScratch()) << "after the edit";
    Ctrl(Qt::Key_Z);
    EXPECT_EQ(colours(m), fromScratch()) << "after undo";
    Ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(colours(m), fromScratch()) << "after redo";
    Ctrl(Qt::Key_Z);
    EXPECT_EQ(colours(m), fromScratch()) << "after undo again";
  }
}

TEST_F(ScreenTest, TheCaretBlinksWhileShown) {
  Set({"HHHH"}, 2, 0);
  Show();
  ASSERT_TRUE(m->hasFocus());
  ASSERT_TRUE(m->CaretShown);
  EXPECT_TRUE(m->CaretBlinkOn());
  const ZqRect cell = m->CellRect(2, 0);
  auto caretPixel = [&] { return Render().pixel(cell.Left, cell.Top + 2); };
  const QRgb on = caretPixel();
  m->BlinkCaret();
  EXPECT_FALSE(m->CaretBlinkOn());
  EXPECT_NE(caretPixel(), on);
  // Moving the caret shows it at once.
  Key(Qt::Key_Left);
  Key(Qt::Key_Right);
  EXPECT_TRUE(m->CaretBlinkOn());
  EXPECT_EQ(caretPixel(), on);
  // It blinks by itself at the platform's cursor flash time.
  if (QApplication::cursorFlashTime() > 0) {
    bool toggled = false;
    for (int i = 0; i < 300 && !toggled; ++i) {
      QTest::qWait(10);
      toggled = !m->CaretBlinkOn();
    }
    EXPECT_TRUE(toggled);
  }
  // Hidden, it does not blink.
  m->SetHiddenCaret(true);
  EXPECT_FALSE(m->CaretShown);
  m->BlinkCaret();
  EXPECT_FALSE(m->CaretBlinkOn());
}

// Writes pictures of a selection, the caret and coloured tokens to the
// folder named by DIVERE_SHOT_DIR, for a person to look at.
TEST_F(ScreenTest, PicturesForReview) {
  const QString dir = qEnvironmentVariable("DIVERE_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "set DIVERE_SHOT_DIR to a folder to get the pictures";
  m->resize(420, 220);
  m->SetGutterWidth(16);
  m->SetMultiCommentLeft("{");
  m->SetMultiCommentRight("}");
  m->SetLineComment("//");
  m->WordList().Add("begin", 1);
  m->WordList().Add("end", 1);
  m->BracketList().Add("\"\"", m->Styles.AddStyle(TRgb{128, 0, 0}, TRgb{255, 255, 224}, 0));
  Set({"begin  // the start", "  x := 12.5 + y;", "  s := \"quoted text\";", "  { a comment", "    over lines }",
       Cp("  ж := жук(1.2.3);"), "end."},
      6, 2);
  Show();
  m->SetSelection(4, 1, 6, 2);
  m->grab().save(QDir(dir).filePath(QStringLiteral("textview_selection.png")));
  m->ResetSelection();
  m->grab().save(QDir(dir).filePath(QStringLiteral("textview_caret.png")));
}

}  // namespace
}  // namespace divere
