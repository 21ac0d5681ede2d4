// What is on the (offscreen) screen after edits, scrolls and selection
// changes must equal a fresh full paint of the view: a repaint that was not
// asked for leaves stale pixels, and the comparison sees them. Also the
// caret on screen and its blinking, and pictures to look at.

#include <QDir>
#include <QScreen>
#include <QWheelEvent>

#include "memo_fixture.h"
#include "textview/zq_syntax_memo.h"

namespace divere {
namespace {

class ScreenTest : public test::MemoFixtureOf<TzqSyntaxMemo> {
 protected:
  // The view's pixels as the screen holds them (the window's backing store),
  // once the repaints asked for (and those they ask for) have come.
  QImage OnScreen() {
    QTest::qWait(30);
    const QPixmap window = parent.screen()->grabWindow(parent.winId());
    return window.toImage().copy(m->geometry()).convertToFormat(QImage::Format_RGB32);
  }
  bool ScreenIsCurrent() {
    const QImage screen = OnScreen();
    return screen == Render();
  }
};

TEST_F(ScreenTest, ScreenMatchesAFullPaintAfterEveryChange) {
  m->SetHiddenCaret(true);  // a blinking caret would differ by the moment
  m->SetLineComment("//");
  m->SetMultiCommentLeft("{");
  m->SetMultiCommentRight("}");
  m->WordList().Add("begin", 1);
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i) lines.push_back("begin " + std::to_string(i) + " := x // note");
  Set(lines, 3, 2);
  Show();
  ASSERT_TRUE(ScreenIsCurrent());
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"typing", [&] { Type(QStringLiteral("abc")); }},
      {"Enter", [&] { Key(Qt::Key_Return); }},
      {"a selection by keys", [&] { for (int i = 0; i < 4; ++i) Key(Qt::Key_Down, Qt::ShiftModifier); }},
      {"the selection deleted", [&] { Key(Qt::Key_Backspace); }},
      {"the wheel", [&] {
         QWheelEvent w(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
         QApplication::sendEvent(m, &w);
       }},
      {"a comment opened", [&] { Key(Qt::Key_Home); Type(QStringLiteral("//")); }},
      {"a comment over lines opened", [&] { Key(Qt::Key_Up); Type(QStringLiteral("{")); }},
      {"and closed further down", [&] { for (int i = 0; i < 5; ++i) Key(Qt::Key_Down); Type(QStringLiteral("}")); }},
      {"a page down", [&] { Key(Qt::Key_PageDown); }},
      {"far to the right", [&] { for (int i = 0; i < 40; ++i) Key(Qt::Key_Right, Qt::ShiftModifier); }},
      {"back home", [&] { Key(Qt::Key_Home); }},
      {"a paste of lines", [&] { m->InsertText("one\r\ntwo\r\nthree"); }},
      {"undo", [&] { Key(Qt::Key_Z, Qt::ControlModifier); }},
      {"redo", [&] { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
      {"lines joined by Backspace", [&] { Key(Qt::Key_Home); Key(Qt::Key_Backspace); Key(Qt::Key_Backspace); }},
      {"lines joined by Delete", [&] { Key(Qt::Key_End); Key(Qt::Key_Delete); }},
      {"a line removed by Ctrl+Y", [&] { Key(Qt::Key_Y, Qt::ControlModifier); }},
      {"a line inserted above the view", [&] { m->ScrollBy(&m->VertScrollBar, 20); m->Lines.Insert(2, "above"); }},
      {"a line deleted above the view", [&] { m->Lines.Delete(3); }},
      {"Enter while scrolled to the right",
       [&] { for (int i = 0; i < 45; ++i) Key(Qt::Key_Right); Key(Qt::Key_Return); }},
      {"the last line removed", [&] { m->Lines.Delete(m->Lines.Count() - 1); }},
      {"lines added at the end", [&] { for (int i = 0; i < 30; ++i) m->Lines.Add("added " + std::to_string(i)); }},
      {"the text cleared", [&] { m->Lines.Clear(); }},
  };
  for (const auto& [what, step] : steps) {
    step();
    EXPECT_TRUE(ScreenIsCurrent()) << what;
  }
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
