#include "protocol/protocol_win.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "cp.h"
#include "files/temp_dir.h"
#include "platform/fake_dialogs.h"
#include "textview/stale_pixels.h"
#include "textview/zq_syntax_memo.h"

namespace divere {
namespace {

constexpr std::size_t kFront = std::string_view::npos;
const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

class ProtocolWinTest : public ::testing::Test {
 protected:
  void SetUp() override { win = std::make_unique<TProtocolWin>(); }

  // Steps as the engine hands them over, then shown as at an event pass.
  void Steps(std::initializer_list<std::tuple<int, Substitution, std::string, std::size_t>> steps) {
    for (const auto& [row, s, work, position] : steps) win->AddStep(row, s, work, position);
    win->ShowNewSteps();
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> v;
    for (int i = 0; i < win->Memo->Lines.Count(); ++i) v.emplace_back(win->Memo->Lines[i]);
    return v;
  }
  void Show() {
    win->show();
    QApplication::setActiveWindow(win.get());
    win->Memo->setFocus();
    QApplication::processEvents();
  }
  // Text pixels in their exact colours.
  void SharpFont() {
    QFont f = win->Memo->Font();
    f.setStyleStrategy(QFont::NoAntialias);
    win->Memo->SetFont(f);
  }
  QImage Render() { return win->Memo->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // How many pixels of a text cell (column and line of the text) have a colour.
  int CellPixels(const QImage& img, int col, int line, QRgb colour) {
    const ZqRect r = win->Memo->CellRect(col - win->Memo->LeftCol, line - win->Memo->TopLine);
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += img.pixel(x, y) == colour;
    return n;
  }

  std::unique_ptr<TProtocolWin> win;
};

TEST_F(ProtocolWinTest, WindowAndViewAsDesigned) {
  EXPECT_EQ(win->objectName(), QStringLiteral("ProtocolWin"));
  EXPECT_EQ(win->windowTitle(), QStringLiteral("Протокол замен"));
  EXPECT_EQ(win->windowType(), Qt::Tool);
  EXPECT_FALSE(win->windowFlags() & Qt::WindowStaysOnTopHint);  // above its owner only
  EXPECT_EQ(win->font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(win->font().pixelSize(), 13);
  EXPECT_FALSE(win->isVisible());

  TzqSyntaxMemo* m = win->Memo;
  EXPECT_EQ(m->objectName(), QStringLiteral("Memo"));
  EXPECT_TRUE(m->ReadOnly());
  EXPECT_TRUE(m->HiddenCaret());
  EXPECT_EQ(m->GutterWidth(), 0);
  EXPECT_EQ(m->GutterColor(), win->palette().color(QPalette::Button));
  EXPECT_EQ(m->Font().family(), QStringLiteral("Courier New"));
  EXPECT_EQ(m->Font().pixelSize(), 13);
  EXPECT_EQ(m->BkColor(), QColor(255, 255, 255));
  EXPECT_EQ(m->SelColor(), QColor(255, 255, 255));
  EXPECT_EQ(m->SelBkColor(), QColor(0, 0, 128));
  EXPECT_EQ(m->TabSize(), 4);
  EXPECT_EQ(m->UndoLimit(), 100);
  EXPECT_TRUE(m->AutoIndent());
  EXPECT_FALSE(m->DelErase());
  EXPECT_FALSE(m->CaseSensitive());
  EXPECT_EQ(m->cursor().shape(), Qt::IBeamCursor);
  EXPECT_TRUE(m->focusPolicy() & Qt::TabFocus);
  EXPECT_EQ(Lines(), std::vector<std::string>{""});
  EXPECT_EQ(m->DelimiterStyle, (TCharStyle{TRgb{0, 0, 255}, clWhite, 0}));
  EXPECT_EQ(m->CommentStyle, (TCharStyle{clSilver, clWhite, fsItalic}));
  EXPECT_EQ(m->NumberStyle, (TCharStyle{clNavy, clWhite, fsBold}));

  // The window's three styles follow the view's own four.
  EXPECT_EQ(win->WorkLineStyle, 4);
  EXPECT_EQ(win->RuleLineStyle, 5);
  EXPECT_EQ(win->ChangeStyle, 6);
  EXPECT_EQ(m->Styles.Items(4), (TCharStyle{clBlack, clWhite, fsBold}));
  EXPECT_EQ(m->Styles.Items(5), (TCharStyle{clNavy, clWhite, 0}));
  EXPECT_EQ(m->Styles.Items(6), (TCharStyle{TRgb{255, 0, 0}, clWhite, fsBold}));

  Show();
  EXPECT_EQ(win->frameGeometry(), QRect(641, 190, 551, 351));
  EXPECT_EQ(m->geometry(), win->rect());  // the view fills the window
  EXPECT_FALSE(m->CaretShown);            // focused, yet no caret
}

// Row 3 with ab -> d fires on xaby: navy rule line, black bold work line,
// the matched ab and the inserted d red.
TEST_F(ProtocolWinTest, TheStepsLinesInTheirColours) {
  SharpFont();
  Steps({{3, {"ab", "d", false}, "xaby", 1}, {1, {"", "q", true}, "xdy", kFront}});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"3: \"ab\" -> \"d\"", "    \"xaby\" -> \"xdy\"", "1: \"\" -> \"q\"",
                                               "    \"xdy\" -> \"qxdy\""}));
  ASSERT_EQ(win->Record().Recorded(), 2u);
  EXPECT_EQ(win->Record().Info(0).PatternPos, 7);
  EXPECT_EQ(win->Record().Info(0).ReplacementPos, 17);
  Show();
  const QImage img = Render();
  const char rule = 5, work = 4, change = 6;
  EXPECT_EQ(win->Memo->LineAttrs(0), std::string(14, rule));
  EXPECT_EQ(win->Memo->LineAttrs(1), std::string("\4\4\4\4\4\4\6\6\4\4\4\4\4\4\4\4\6\4\4", 19));
  EXPECT_EQ(win->Memo->LineAttrs(3), std::string(14, work) + change + std::string(4, work));

  EXPECT_GT(CellPixels(img, 4, 0, kNavy), 0);   // a of the rule line
  EXPECT_EQ(CellPixels(img, 4, 0, kRed), 0);
  EXPECT_GT(CellPixels(img, 6, 1, kRed), 0);    // a of xaby
  EXPECT_GT(CellPixels(img, 7, 1, kRed), 0);    // b
  EXPECT_GT(CellPixels(img, 5, 1, kBlack), 0);  // x
  EXPECT_EQ(CellPixels(img, 5, 1, kRed), 0);
  EXPECT_GT(CellPixels(img, 16, 1, kRed), 0);   // d of xdy
  EXPECT_EQ(CellPixels(img, 17, 1, kRed), 0);   // y
  EXPECT_EQ(CellPixels(img, 6, 3, kRed), 0);    // nothing of the old word: the pattern was empty
  EXPECT_GT(CellPixels(img, 14, 3, kRed), 0);   // the prepended q
}

TEST_F(ProtocolWinTest, SelectionIsWhiteOnNavyAndNoKeyChangesTheText) {
  SharpFont();
  Steps({{3, {"ab", "d", false}, "xaby", 1}, {2, {"x", "", false}, "xdy", 0}});
  Show();
  const std::vector<std::string> before = Lines();
  win->Memo->SetSelection(5, 1, 9, 1);  // "xaby"
  QImage img = Render();
  for (int col = 5; col < 9; ++col) {
    EXPECT_GT(CellPixels(img, col, 1, kNavy), 0) << col;
    EXPECT_GT(CellPixels(img, col, 1, kWhite), 0) << col;
    EXPECT_EQ(CellPixels(img, col, 1, kRed), 0) << col;
  }
  EXPECT_EQ(CellPixels(img, 10, 1, kNavy), 0);

  QTest::keyClick(win->Memo, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("xaby"));

  // Typing, deleting, breaking lines, pasting, cutting, undoing: nothing changes.
  for (QChar ch : QStringLiteral("zq Ж")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(win->Memo, &press);
  }
  for (auto [key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
           {Qt::Key_Backspace, Qt::NoModifier},   {Qt::Key_Delete, Qt::NoModifier},
           {Qt::Key_Return, Qt::NoModifier},      {Qt::Key_Enter, Qt::NoModifier},
           {Qt::Key_Tab, Qt::NoModifier},         {Qt::Key_V, Qt::ControlModifier},
           {Qt::Key_X, Qt::ControlModifier},      {Qt::Key_Insert, Qt::ShiftModifier},
           {Qt::Key_Delete, Qt::ShiftModifier},   {Qt::Key_Z, Qt::ControlModifier},
           {Qt::Key_Y, Qt::ControlModifier},      {Qt::Key_Backspace, Qt::ControlModifier},
           {Qt::Key_Backspace, Qt::AltModifier},  {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}}) {
    QTest::keyClick(win->Memo, key, mods);
    EXPECT_EQ(Lines(), before) << key;
  }
  // Moving about still works, and leaves the lines as they were.
  for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_Right})
    QTest::keyClick(win->Memo, key, Qt::ShiftModifier);
  QTest::keyClick(win->Memo, Qt::Key_Down);
  EXPECT_EQ(Lines(), before);
  EXPECT_FALSE(win->Memo->CaretShown);
}

TEST_F(ProtocolWinTest, ClearProtocolLandsTheNextStepInLinesZeroAndOne) {
  Steps({{1, {"a", "b", false}, "aaa", 0}, {1, {"a", "b", false}, "baa", 1}, {1, {"a", "b", false}, "bba", 2}});
  win->Memo->SetSelection(0, 1, 3, 4);
  win->ClearProtocol();
  EXPECT_EQ(Lines(), std::vector<std::string>{""});
  EXPECT_EQ(win->Record().Recorded(), 0u);
  EXPECT_EQ(win->Memo->CaretY, 0);
  EXPECT_EQ(win->Memo->CaretX, 0);
  EXPECT_TRUE(win->Memo->SelectionEmpty());
  Steps({{2, {"c", "d", true}, "c", 0}});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"2: \"c\" -> \"d\"", "    \"c\" -> \"d\""}));
  Show();
  Render();
  EXPECT_EQ(win->Memo->LineAttrs(1), std::string("\4\4\4\4\4\6\4\4\4\4\4\4\6\4", 14));
}

// Hidden, the view takes new steps in without finding where the newest line
// ends (that replays the steps since the last pass); shown, its caret goes there.
TEST_F(ProtocolWinTest, AHiddenViewPutsTheCaretAtTheNewestLineEndWhenShown) {
  for (int i = 0; i < 3; ++i) win->AddStep(1, {"a", "b", false}, "xa" + std::to_string(i), 1);
  win->ShowNewSteps();
  const int last = win->Memo->Lines.Count() - 1;
  EXPECT_EQ(last, 5);
  EXPECT_EQ(win->Memo->CaretY, last);
  EXPECT_EQ(win->Memo->CaretX, 0);
  Show();
  EXPECT_EQ(win->Memo->CaretY, last);
  EXPECT_EQ(win->Memo->CaretX, static_cast<int>(win->Memo->Lines[last].size()));
  EXPECT_TRUE(win->Memo->SelectionEmpty());
}

// The view shows new steps when told, scrolled so that the newest is in
// view, the caret at the end of the last line, as appending lines does.
TEST_F(ProtocolWinTest, TheViewFollowsTheNewestStep) {
  Show();
  for (int i = 0; i < 300; ++i) win->AddStep(1, {"a", "a", false}, "a" + std::to_string(i), 0);
  EXPECT_EQ(win->Memo->TopLine, 0);  // not yet shown
  win->ShowNewSteps();
  const int last = win->Memo->Lines.Count() - 1;
  EXPECT_EQ(last, 599);
  EXPECT_GT(win->Memo->TopLine, 0);
  EXPECT_GE(win->Memo->LastVisibleLine(), last);
  EXPECT_EQ(win->Memo->CaretY, last);
  EXPECT_EQ(win->Memo->CaretX, static_cast<int>(win->Memo->Lines[last].size()));
  Render();
  EXPECT_EQ(win->Memo->LineAttrs(last).size(), win->Memo->Lines[last].size());

  // Hidden, it keeps its content and follows just the same.
  win->hide();
  for (int i = 0; i < 100; ++i) win->AddStep(1, {"a", "a", false}, "b", kFront);
  win->ShowNewSteps();
  Show();
  EXPECT_EQ(win->Memo->Lines.Count(), 800);
  EXPECT_GE(win->Memo->LastVisibleLine(), 799);
}

// Lines that scrolled by while the run went on are coloured when the user
// brings them into view, by scrolling or by moving the caret: the view asks
// for each line, colours and all, when it shows it.
TEST_F(ProtocolWinTest, LinesPassedOverAreColouredWhenTheyComeIntoView) {
  SharpFont();
  Show();
  for (int i = 0; i < 10; ++i) {
    for (int k = 0; k < 100; ++k) win->AddStep(2, {"ab", "d", false}, "xaby", 1);
    win->ShowNewSteps();
    win->Memo->PaintPending();
  }
  const std::string work(6, '\4'), change(2, '\6');
  const std::string expected = work + change + std::string(8, '\4') + '\6' + std::string(2, '\4');
  ASSERT_GT(win->Memo->TopLine, 100);
  EXPECT_EQ(win->Memo->LineAttrs(win->Memo->Lines.Count() - 1), expected);
  EXPECT_EQ(win->Memo->LineAttrs(301), expected);  // made when asked for, not kept

  QTest::keyClick(win->Memo, Qt::Key_PageUp, Qt::ControlModifier);
  ASSERT_EQ(win->Memo->TopLine, 0);
  QImage img = Render();
  for (int line = 1; line <= win->Memo->LastVisibleLine(); line += 2) EXPECT_EQ(win->Memo->LineAttrs(line), expected);
  EXPECT_GT(CellPixels(img, 6, 1, kRed), 0);
  EXPECT_GT(CellPixels(img, 4, 0, kNavy), 0);

  // Scrolled to the middle by the scroll bar.
  win->Memo->ScrollBy(&win->Memo->VertScrollBar, 1001);
  img = Render();
  const int top = win->Memo->TopLine;
  ASSERT_GT(top, 900);
  for (int line = top | 1; line <= win->Memo->LastVisibleLine(); line += 2)
    EXPECT_EQ(win->Memo->LineAttrs(line), expected) << line;
  EXPECT_GT(CellPixels(img, 16, top | 1, kRed), 0);
}

TEST_F(ProtocolWinTest, RemoveLastStepTakesBackItsTwoLines) {
  Steps({{1, {"a", "b", false}, "ab", 0}, {2, {"b", "c", false}, "bb", 0}});
  Show();
  win->RemoveLastStep();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1: \"a\" -> \"b\"", "    \"ab\" -> \"bb\""}));
  EXPECT_EQ(win->Record().Recorded(), 1u);
  EXPECT_EQ(win->Memo->CaretY, 1);
  Render();
  EXPECT_EQ(win->Memo->LineAttrs(1), std::string("\4\4\4\4\4\6\4\4\4\4\4\4\4\6\4\4", 16));
  // The next step lands where the one taken back stood, in its own colours.
  Steps({{2, {"b", "cc", false}, "bb", 1}});
  EXPECT_EQ(Lines().back(), "    \"bb\" -> \"bcc\"");
  EXPECT_EQ(win->Memo->CaretY, 3);
  Render();
  EXPECT_EQ(win->Memo->LineAttrs(2), std::string(14, '\5'));
  EXPECT_EQ(win->Memo->LineAttrs(3), std::string("\4\4\4\4\4\4\6\4\4\4\4\4\4\4\6\6\4", 17));
  win->RemoveLastStep();
  win->RemoveLastStep();
  EXPECT_EQ(Lines(), std::vector<std::string>{""});
  EXPECT_EQ(win->Record().Recorded(), 0u);
  EXPECT_EQ(win->Memo->CaretY, 0);
}

// After recording stopped at the budget, a step back takes back the recorded
// steps only once the unrecorded ones are gone; the lines saying where
// recording stopped stay last, in the rule lines' colour, and the lines
// above them keep their own colours.
TEST_F(ProtocolWinTest, RemoveLastStepAfterRecordingStopped) {
  // A budget that a word of 5,000 letters passes by itself.
  win->Record().SetLimits(StepRecord::Limits{4096, 1024, 16, 16});
  Steps({{1, {"a", "b", false}, "xa", 1}, {1, {"b", "a", false}, "xb", 1}});
  ASSERT_TRUE(win->Record().Recording());
  const std::string big(5000, 'a');
  win->AddStep(1, {"a", "b", false}, big, 0, false);
  win->AddStep(1, {"a", "b", false}, "b" + big.substr(1), 1);
  win->ShowNewSteps();
  ASSERT_FALSE(win->Record().Recording());
  ASSERT_EQ(win->Memo->Lines.Count(), 6);
  const std::vector<std::string> stopLines{std::string(win->Memo->Lines[4]), std::string(win->Memo->Lines[5])};
  Show();

  win->RemoveLastStep();  // the unrecorded fourth step: nothing to show
  EXPECT_EQ(win->Memo->Lines.Count(), 6);
  win->RemoveLastStep();  // the third, at which recording stopped
  EXPECT_EQ(win->Memo->Lines.Count(), 6);
  win->RemoveLastStep();  // the second, recorded
  ASSERT_EQ(Lines(), (std::vector<std::string>{"1: \"a\" -> \"b\"", "    \"xa\" -> \"xb\"", stopLines[0], stopLines[1]}));
  EXPECT_EQ(win->Record().Recorded(), 1u);
  Render();
  EXPECT_EQ(win->Memo->LineAttrs(1), std::string("\4\4\4\4\4\4\6\4\4\4\4\4\4\4\6\4", 16));
  EXPECT_EQ(win->Memo->LineAttrs(2), std::string(stopLines[0].size(), '\5'));
  EXPECT_EQ(win->Memo->LineAttrs(3), std::string(stopLines[1].size(), '\5'));
  win->RemoveLastStep();
  EXPECT_EQ(Lines(), stopLines);
  win->RemoveLastStep();  // nothing left to take back
  EXPECT_EQ(Lines(), stopLines);

  win->ClearProtocol();
  Steps({{1, {"a", "b", false}, "xa", 1}});
  EXPECT_EQ(win->Memo->Lines.Count(), 2);
}

// When the protocol gets shorter (a step back, a new run, a clear) the rows
// of the lines that went away show what is there now, whether the view was
// scrolled or not.
TEST_F(ProtocolWinTest, ScreenShowsTheProtocolAfterItShrinks) {
  Show();
  auto steps = [&](int n, const std::string& word) {
    for (int i = 0; i < n; ++i) win->AddStep(1 + i % 3, {"a", "b", false}, word + std::to_string(i), 0);
    win->ShowNewSteps();
  };
  auto fresh = [&](int n) {
    win->ClearProtocol();
    steps(n, "a");
  };
  test::ExpectScreenCurrent(
      win->Memo,
      {
          {"step back after four steps",
           [&] { fresh(4); },
           {{"a step back", [&] { win->RemoveLastStep(); }},
            {"two more", [&] { win->RemoveLastStep(); win->RemoveLastStep(); }},
            {"forward again", [&] { steps(1, "c"); }}}},
          {"a new run after a short one",
           [&] { fresh(8); },
           {{"cleared", [&] { win->ClearProtocol(); }},
            {"the new run's first steps", [&] { steps(2, "n"); }}}},
          {"a new run after a long one",
           [&] { fresh(300); },
           {{"cleared and three steps", [&] { win->ClearProtocol(); steps(3, "n"); }}}},
          {"step back after a scroll",
           [&] { fresh(60); },
           {{"scrolled up", [&] { win->Memo->ScrollBy(&win->Memo->VertScrollBar, -5); }},
            {"a step back", [&] { win->RemoveLastStep(); }},
            {"scrolled to the end", [&] { QTest::keyClick(win->Memo, Qt::Key_End, Qt::ControlModifier); }},
            {"three steps back", [&] { for (int i = 0; i < 3; ++i) win->RemoveLastStep(); }},
            {"a step back at the top", [&] {
               win->Memo->ScrollBy(&win->Memo->VertScrollBar, -1000);
               win->RemoveLastStep();
             }}}},
      });
}

// When recording stops, the view shows the stop line from its start, and
// the line with the step number and the reason fits the window's width as
// designed; what follows is on the line below.
TEST_F(ProtocolWinTest, StopLineReadsFromItsStart) {
  Show();
  win->Record().SetLimits(StepRecord::Limits{300000, 1024, 16, 16});
  std::string word(40000, 'a');
  int step = 0;
  // Every step begins a stretch of the record with a checkpoint of its own.
  while (win->Record().Recording() && step < 100) win->AddStep(1, {"a", "b", false}, word, 20000, false), ++step;
  win->ShowNewSteps();
  ASSERT_FALSE(win->Record().Recording());
  const int stop = 2 * static_cast<int>(win->Record().Recorded());
  ASSERT_LT(stop, win->Memo->Lines.Count());
  const std::string line(win->Memo->Lines[stop]);
  EXPECT_NE(line.find(Cp("шаге " + std::to_string(step))), std::string::npos) << line;
  EXPECT_NE(line.find(Cp("МБ")), std::string::npos) << line;
  EXPECT_LE(static_cast<int>(line.size()), win->Memo->PageCols()) << line;
  EXPECT_EQ(win->Memo->LeftCol, 0);
  EXPECT_GE(win->Memo->LastVisibleLine(), win->Memo->Lines.Count() - 1);
  const QString dir = qEnvironmentVariable("DIVERE_SHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(win->grab().save(QDir(dir).filePath(QStringLiteral("protocol_stopped.png"))));
  }
}

// Writes a picture of the window with a few steps and a selection to the
// folder named by DIVERE_SHOT_DIR, for a person to look at.
// Ctrl+F asks what to find and selects the first step from the current one
// on; F3 and Shift+F3 go on either way; where nothing is left, a box says so
// and the selection stays.
TEST_F(ProtocolWinTest, FindSelectsTheStepAndBringsItIntoView) {
  FakeDialogs dialogs;
  win->SetDialogs(&dialogs);
  // Steps 0..59 of "1" -> "1" on "a1", but for an edit of the word to "b1"
  // before step 20 and back after it, and row 3 making "b1" at step 40.
  for (int i = 0; i < 60; ++i) {
    if (i == 40) {
      win->AddStep(3, {"a", "b", false}, "a1", 0);
      continue;
    }
    win->AddStep(1, {"1", "1", false}, i == 20 || i == 41 ? "b1" : "a1", 1, i != 20 && i != 21 && i != 42);
  }
  win->AddStep(2, {"a", "c", false}, "a1", 0);  // step 60
  win->ShowNewSteps();
  Show();
  std::vector<ProtocolQuery> asked;
  std::optional<ProtocolQuery> answer = ProtocolQuery{"b", -1};
  win->AskQuery = [&](const ProtocolQuery& last) {
    asked.push_back(last);
    return answer;
  };
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(win->Memo, k, m);
    QApplication::processEvents();
  };
  auto selected = [&] { return win->Memo->GetSelText(); };
  auto stepText = [&](int step) {
    return std::string(win->Memo->Lines[2 * step]) + "\r\n" + std::string(win->Memo->Lines[2 * step + 1]);
  };
  auto inView = [&](int step) {
    return win->Memo->TopLine <= 2 * step && 2 * step + 1 <= win->Memo->LastVisibleLine();
  };

  const char* noText = "Текст «b» не найден";
  struct Case {
    const char* what;
    std::function<void()> act;
    int step;         // selected afterwards
    const char* box;  // the start of the box's text; nullptr: no box
  } cases[] = {
      {"Ctrl+F from the top", [&] { key(Qt::Key_PageUp, Qt::ControlModifier), key(Qt::Key_F, Qt::ControlModifier); }, 20,
       nullptr},
      {"F3: the word after", [&] { key(Qt::Key_F3); }, 40, nullptr},
      {"F3: the word before", [&] { key(Qt::Key_F3); }, 41, nullptr},
      {"F3: nothing further", [&] { key(Qt::Key_F3); }, 41, noText},
      {"Shift+F3", [&] { key(Qt::Key_F3, Qt::ShiftModifier); }, 40, nullptr},
      {"Shift+F3 again", [&] { key(Qt::Key_F3, Qt::ShiftModifier); }, 20, nullptr},
      {"Shift+F3: nothing before", [&] { key(Qt::Key_F3, Qt::ShiftModifier); }, 20, noText},
      {"Ctrl+F: row 2 from the current step",
       [&] { answer = ProtocolQuery{{}, 2}, key(Qt::Key_F, Qt::ControlModifier); }, 60, nullptr},
      {"Ctrl+F: row 1 from the last step", [&] { answer = ProtocolQuery{{}, 1}, key(Qt::Key_F, Qt::ControlModifier); },
       60, "Строка 1 не срабатывала"},
      {"Shift+F3: row 1 back", [&] { key(Qt::Key_F3, Qt::ShiftModifier); }, 59, nullptr},
      {"Ctrl+F cancelled: nothing moves", [&] { answer.reset(), key(Qt::Key_F, Qt::ControlModifier); }, 59, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.Messages.clear();
    c.act();
    EXPECT_EQ(selected(), stepText(c.step));
    EXPECT_TRUE(inView(c.step)) << win->Memo->TopLine;
    ASSERT_EQ(dialogs.Messages.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Information);
      EXPECT_EQ(dialogs.Messages[0].Text.rfind(c.box, 0), 0u) << dialogs.Messages[0].Text;
    }
  }
  // Each Ctrl+F starts from what was asked last.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].Text, "");
  EXPECT_EQ(asked[1].Text, "b");
  EXPECT_EQ(asked[2].Row, 2);
  EXPECT_EQ(asked[3].Row, 1);
}

// The window's own question: a text, or a row's number; what is not a
// number, or not a CP1251 text, keeps the box open with the reason.
TEST_F(ProtocolWinTest, FindAsksForATextOrARowNumber) {
  Show();
  struct Case {
    const char* what;
    QString typed;
    bool byRow;
    std::optional<ProtocolQuery> want;
    QString problem;  // shown first, before the box is cancelled
  } cases[] = {
      {"a text", QStringLiteral("ab"), false, ProtocolQuery{"ab", -1}, {}},
      {"a Cyrillic text", QStringLiteral("жук"), false, ProtocolQuery{Cp("жук"), -1}, {}},
      {"a row", QStringLiteral(" 12 "), true, ProtocolQuery{{}, 12}, {}},
      {"not a row", QStringLiteral("x2"), true, std::nullopt, QStringLiteral("«x2» — не номер строки.")},
      {"no text", QString(), false, std::nullopt, QStringLiteral("Введите текст, который нужно найти.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString shown;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Найти"));
      box->findChild<QLineEdit*>(QStringLiteral("FindEdit"))->setText(c.typed);
      for (QRadioButton* b : box->findChildren<QRadioButton*>())
        if (b->text().startsWith(QStringLiteral("Шаг по строке")) == c.byRow) b->setChecked(true);
      for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Найти")) b->click();
      for (QLabel* l : box->findChildren<QLabel*>())
        if (l->isVisible() && l->text() != QStringLiteral("Что найти:")) shown = l->text();
      if (QApplication::activeModalWidget() == box) static_cast<QDialog*>(box)->reject();
    });
    const std::optional<ProtocolQuery> got = win->AskQuery(ProtocolQuery{});
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->Text, c.want->Text);
      EXPECT_EQ(got->Row, c.want->Row);
    }
    EXPECT_EQ(shown, c.problem);
  }
}

TEST_F(ProtocolWinTest, Picture) {
  Steps({{3, {"ab", "d", false}, "xaby", 1},
         {1, {"", "*", false}, "xdy", kFront},
         {4, {"*x", "x*", false}, "*xdy", 0},
         {5, {"y", "", true}, "x*dy", 3}});
  Show();
  win->Memo->SetSelection(4, 3, 12, 3);
  const QString dir = qEnvironmentVariable("DIVERE_SHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(win->grab().save(QDir(dir).filePath(QStringLiteral("protocol.png"))));
  }
}

// The file's text, with HTML's tags dropped and its escapes read back.
std::string HtmlText(std::string_view html) {
  const std::size_t from = html.find("<pre");
  const std::size_t to = html.find("</pre>");
  std::string text;
  bool tag = false;
  for (std::size_t i = html.find('>', from) + 2; i < to; ++i) {
    if (html[i] == '<') tag = true;
    else if (html[i] == '>') tag = false;
    else if (!tag) text += html[i];
  }
  for (const auto& [esc, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    for (std::size_t at; (at = text.find(esc)) != std::string::npos;) text.replace(at, std::string_view(esc).size(), c);
  return text;
}

// Each form writes the lines as shown over an older file: the text in UTF-8
// or CP1251, or HTML with the same text and the view's colours.
TEST_F(ProtocolWinTest, SaveWritesTheLinesAsShownInEachForm) {
  Steps({{2, {Cp("а"), Cp("<&>"), false}, Cp("бав"), 1}, {1, {"", "q", true}, Cp("б<&>в"), kFront}});
  std::string shown;
  for (const std::string& line : Lines()) shown += line + '\n';
  ASSERT_NE(shown.find(Cp("б<&>в")), std::string::npos);
  FakeDialogs dialogs;
  win->SetDialogs(&dialogs);
  TempDir dir;
  for (const auto& [filter, name, expected] :
       {std::tuple{1, "p.txt", cp1251::ToUtf8(shown)}, {2, "p.txt", shown}, {3, "p.html", cp1251::ToUtf8(shown)}}) {
    SCOPED_TRACE(filter);
    const std::filesystem::path target = dir.Write(name, "old content");
    dialogs.SaveAnswers.push_back(target);
    dialogs.SaveFilterAnswers.push_back(filter);
    win->SaveMI->trigger();
    ASSERT_EQ(dialogs.SaveRequests.size(), static_cast<std::size_t>(filter));
    const FileDialogRequest& asked = dialogs.SaveRequests.back();
    EXPECT_EQ(asked.Filter, "Текстовые файлы (UTF-8)|*.txt|Текстовые файлы (CP1251)|*.txt|Страницы HTML|*.htm;*.html");
    EXPECT_TRUE(asked.OverwritePrompt);
    EXPECT_TRUE(dialogs.Messages.empty());
    const std::string bytes = ReadAll(target);
    if (filter < 3) {
      EXPECT_EQ(bytes, expected);
    } else {
      EXPECT_EQ(HtmlText(bytes), expected);
      EXPECT_NE(bytes.find("<span style=\"color:#ff0000;font-weight:bold\">&lt;&amp;&gt;</span>"), std::string::npos);
      EXPECT_NE(bytes.find("<span style=\"color:#000080\">2: "), std::string::npos);
      EXPECT_NE(bytes.find("charset=\"utf-8\""), std::string::npos);
    }
  }
  EXPECT_EQ(dir.EntryCount(), 2u);  // no scratch file left beside them
  EXPECT_EQ(win->SaveMI->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}

// A protocol whose lines take more than 100 MB says about how much before
// the file is asked for; No writes nothing. A small one asks nothing.
TEST_F(ProtocolWinTest, SaveSaysTheSizeOfALargeProtocolFirst) {
  FakeDialogs dialogs;
  win->SetDialogs(&dialogs);
  TempDir dir;
  const Substitution one{"1", "1", false};
  win->AddStep(1, one, "11", 0);
  const std::filesystem::path small = dir / "small.txt";
  dialogs.SaveAnswers.push_back(small);
  win->SaveMIClick();
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(ReadAll(small), "1: \"1\" -> \"1\"\n    \"11\" -> \"11\"\n");

  // Two lines of 1 MB a step, 60 steps: about 120 MB.
  win->ClearProtocol();
  const std::string word(1 << 20, '1');
  for (int i = 0; i < 60; ++i) win->AddStep(1, one, word, 0);
  const std::uint64_t estimate = win->Record().EstimatedBytes();
  EXPECT_GT(estimate, 119u << 20);
  EXPECT_LT(estimate, 121u << 20);
  dialogs.Answers.push_back(DialogButton::No);
  win->SaveMIClick();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Протокол займёт около 120 МБ (шагов: 60). Сохранить?");
  EXPECT_EQ(dialogs.Messages[0].Buttons, MessageButtons::YesNo);
  EXPECT_EQ(dialogs.SaveRequests.size(), 1u);  // only the small one's
  EXPECT_EQ(dir.EntryCount(), 1u);
}

// A cancelled save leaves the old file as it was and nothing beside it; a
// failed one says which file and why.
TEST_F(ProtocolWinTest, SaveCancelledOrFailedLeavesTheOldFile) {
  Steps({{1, {"a", "b", false}, "aaa", 0}, {1, {"a", "b", false}, "baa", 1}, {1, {"a", "b", false}, "bba", 2}});
  TempDir dir;
  const std::filesystem::path target = dir.Write("p.txt", "old content");
  for (const auto form : {TProtocolWin::SaveForm::Utf8Text, TProtocolWin::SaveForm::Html}) {
    int asked = 0;
    EXPECT_FALSE(win->SaveProtocol(target, form, [&](int done, int total) {
      EXPECT_EQ(total, 6);
      ++asked;
      return done < 3;
    }));
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(ReadAll(target), "old content");
    EXPECT_EQ(dir.EntryCount(), 1u);
  }

  FakeDialogs dialogs;
  win->SetDialogs(&dialogs);
  const std::filesystem::path nowhere = dir / "missing" / "p.txt";
  dialogs.SaveAnswers.push_back(nowhere);
  win->SaveMIClick();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Error);
  EXPECT_EQ(dialogs.Messages[0].Text, "Не удалось сохранить файл " + nowhere.string());
  EXPECT_FALSE(dialogs.Messages[0].Detail.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace divere
