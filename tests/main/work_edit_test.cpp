// The work string field: a line edit's look and editing, the CP1251 refusal,
// and a string of any length shown at the cost of what is visible.

#include "main/work_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <memory>

#include "cp.h"
#include "platform/qt_text.h"

namespace divere {
namespace {

// The window's font for the work string: 19 pixels, 11 pixels a character.
QFont WorkFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(19);
  const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
  font.setLetterSpacing(QFont::AbsoluteSpacing, 11 - advance);
  return font;
}

void Style(QWidget& w) {
  w.setFont(WorkFont());
  QPalette pal = w.palette();
  pal.setColor(QPalette::Base, QColor(254, 254, 226));
  w.setPalette(pal);
}

// How many pixels differ; the pictures are left in the temporary folder when any do.
int Differences(const QImage& shown, const QImage& expected, const char* name) {
  const QImage a = shown.convertToFormat(QImage::Format_RGB32);
  const QImage b = expected.convertToFormat(QImage::Format_RGB32);
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  if (n > 0) {
    a.save(QDir::temp().filePath(QStringLiteral("work_edit_%1_shown.png").arg(QLatin1String(name))));
    b.save(QDir::temp().filePath(QStringLiteral("work_edit_%1_expected.png").arg(QLatin1String(name))));
  }
  return n;
}

class WorkEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top = std::make_unique<QWidget>();
    top->resize(700, 60);
    edit = new TWorkEdit(text, top.get());
    Style(*edit);
    edit->setGeometry(10, 10, 300, 29);
    edit->OnRefusedCharacter = [this](const QString& c) { refused += c; };
    QObject::connect(edit, &TWorkEdit::textChanged, [this] { ++changes; });
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top.get()));
    edit->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override { top.reset(); }

  void Set(const std::string& s) {
    edit->SetBytes(s);
    changes = 0;
  }
  // A key with its text, as typed.
  void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(edit, static_cast<Qt::Key>(key), m); }
  void Type(const QString& s) {
    for (const QChar c : s) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
    }
  }
  // The x of the boundary before character `i` (0-based), on screen.
  int BoundaryX(std::size_t i) const { return 3 + 11 * static_cast<int>(i - edit->FirstVisible()); }

  WorkText text;
  std::unique_ptr<QWidget> top;
  TWorkEdit* edit = nullptr;
  QString refused;
  int changes = 0;
};

// ---- Look ---------------------------------------------------------------------

// Pixel for pixel as a line edit with the same font and colours: plain,
// focused with a selection, and scrolled to the end of a long text.
TEST_F(WorkEditTest, LooksLikeALineEdit) {
  auto* line = new QLineEdit(top.get());
  Style(*line);
  line->setGeometry(330, 10, 300, 29);
  line->show();
  QApplication::processEvents();
  struct Case {
    const char* name;
    QString text;
    int selectFrom, selectLength;  // -1: no focus
  };
  const Case cases[] = {
      {"plain", QStringLiteral("1011 Abc ЖЖ__ ёЁ«»"), -1, 0},
      {"selected", QStringLiteral("1011 Abc ЖЖ__ ёЁ«»"), 2, 3},
      {"long", QString(2000, QLatin1Char('x')) + QStringLiteral("Конец"), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line->setText(c.text);
    edit->setText(c.text);
    QImage expected, shown;
    if (c.selectFrom >= 0) {
      line->setFocus();
      line->setSelection(c.selectFrom, c.selectLength);
      QApplication::processEvents();
      expected = line->grab().toImage();
      edit->setFocus();
      edit->setSelection(c.selectFrom, c.selectLength);
      QApplication::processEvents();
      shown = edit->grab().toImage();
    } else {
      top->setFocus();
      QApplication::processEvents();
      expected = line->grab().toImage();
      shown = edit->grab().toImage();
    }
    EXPECT_EQ(Differences(shown, expected, c.name), 0);
  }
}

// A string of any length shows as its visible part alone would: the view of
// the end of 64 MiB is the view of the end of a short string.
TEST_F(WorkEditTest, ALongStringShowsOnlyWhatIsVisible) {
  WorkText shortText(std::string(100, 'x'));
  TWorkEdit other(shortText, top.get());
  Style(other);
  other.setGeometry(330, 10, 300, 29);
  other.show();
  for (TWorkEdit* e : {edit, &other}) {
    WorkText& s = e == edit ? text : shortText;
    s.assign(std::string(e == edit ? std::size_t{64} << 20 : 100, 'x'));
    s.replace(s.size() - 7, 7, Cp("а Конец"));
    e->TextReplaced();
    // From the start to the end, so that both views scroll the same way.
    e->home(false);
    e->end(false);
  }
  top->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(edit->cursorPosition(), 64 << 20);
  EXPECT_EQ(edit->FirstVisible(), (std::size_t{64} << 20) - 100 + other.FirstVisible());
  EXPECT_EQ(Differences(edit->grab().toImage(), other.grab().toImage(), "long_end"), 0);
  // Home shows the start.
  edit->home(false);
  other.home(false);
  EXPECT_EQ(edit->FirstVisible(), 0u);
  EXPECT_EQ(Differences(edit->grab().toImage(), other.grab().toImage(), "long_start"), 0);
}

// ---- Editing ------------------------------------------------------------------

TEST_F(WorkEditTest, EditsTheOwnersString) {
  Set("1011");
  EXPECT_EQ(edit->cursorPosition(), 4);
  Type(QStringLiteral("0ж"));
  EXPECT_EQ(text, Cp("10110ж"));
  EXPECT_EQ(changes, 2);
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Home);
  Key(Qt::Key_Delete);
  EXPECT_EQ(text, "0110");
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(edit->selectedText(), QStringLiteral("01"));
  Type(QStringLiteral("Я"));
  EXPECT_EQ(text, Cp("Я10"));
  Key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(edit->selectedText(), QStringLiteral("10"));
  Key(Qt::Key_Left);  // to the start of the selection
  EXPECT_EQ(edit->cursorPosition(), 1);
  EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(WorkEditTest, WordsUndoAndTheClipboard) {
  Set("ab cd+ef");
  edit->home(false);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(edit->cursorPosition(), 3);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(edit->cursorPosition(), 5);
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(edit->cursorPosition(), 3);
  Key(Qt::Key_Delete, Qt::ControlModifier);  // the word after the caret
  EXPECT_EQ(text, "ab +ef");

  // Typing is undone as one change; redo brings it back.
  edit->end(false);
  Type(QStringLiteral("xyz"));
  EXPECT_EQ(text, "ab +efxyz");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(text, "ab +ef");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(text, "ab cd+ef");
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(text, "ab +ef");

  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab +ef"));
  edit->setSelection(0, 2);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(text, " +ef");
  edit->end(false);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text, " +efab");
  // A new text drops the history.
  edit->setText(QStringLiteral("new"));
  EXPECT_FALSE(edit->isUndoAvailable());
}

TEST_F(WorkEditTest, TheMousePlacesTheCaretOnTheNearestBoundary) {
  Set("abcdefgh ijk");
  const int y = 15;
  QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(BoundaryX(3) + 4, y));
  EXPECT_EQ(edit->cursorPosition(), 3);
  QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(BoundaryX(3) + 6, y));
  EXPECT_EQ(edit->cursorPosition(), 4);
  QTest::mouseClick(edit, Qt::LeftButton, Qt::ShiftModifier, QPoint(BoundaryX(1), y));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("bcd"));
  QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(BoundaryX(10) + 3, y));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("ijk"));
}

// ---- What CP1251 cannot hold -----------------------------------------------------

TEST_F(WorkEditTest, RefusesCharactersOutsideCp1251WhereverTheyComeFrom) {
  Set("1011");
  struct Case {
    const char* name;
    std::function<void()> input;
    QString character;
  };
  const std::vector<Case> cases = {
      {"typed", [&] { Type(QStringLiteral("中")); }, QStringLiteral("中")},
      {"pasted", [&] {
         QGuiApplication::clipboard()->setText(QStringLiteral("ab✓c"));
         edit->paste();
       }, QStringLiteral("✓")},
      {"input method", [&] {
         QInputMethodEvent event;
         event.setCommitString(QStringLiteral("я😀"));
         QApplication::sendEvent(edit, &event);
       }, QStringLiteral("😀")},
      {"dropped", [&] {
         QMimeData data;
         data.setText(QStringLiteral("€ ✗"));
         QDragEnterEvent enter(QPoint(20, 15), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(edit, &enter);
         QDropEvent drop(QPointF(20, 15), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(edit, &drop);
       }, QStringLiteral("✗")},
      {"set", [&] { edit->setText(QStringLiteral("Ω")); }, QStringLiteral("Ω")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refused.clear();
    c.input();
    EXPECT_EQ(refused, c.character);
    EXPECT_EQ(text, "1011");
    EXPECT_EQ(changes, 0);
  }
  // What CP1251 holds goes in.
  QGuiApplication::clipboard()->setText(QStringLiteral("€ё"));
  edit->paste();
  EXPECT_EQ(text, Cp("1011€ё"));
}

// ---- Signals and keys ---------------------------------------------------------

TEST_F(WorkEditTest, TextChangedForEveryChangeButTheOwnersOwn) {
  Set("a");
  edit->setText(QStringLiteral("a"));  // the same text again
  EXPECT_EQ(changes, 0);
  edit->SetBytes("b");
  EXPECT_EQ(changes, 1);
  text.assign("xyz");  // the owner rewrites its string
  edit->TextReplaced();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(edit->text(), QStringLiteral("xyz"));
  EXPECT_EQ(edit->cursorPosition(), 3);
  EXPECT_FALSE(edit->isUndoAvailable());
}

// Editing keys belong to the field while it has the focus; the window's
// shortcuts (run, stop, protocol) do not.
TEST_F(WorkEditTest, TakesOnlyEditingKeysFromTheWindowsShortcuts) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool taken;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, true},        {Qt::Key_Home, Qt::NoModifier, true},
      {Qt::Key_Left, Qt::ShiftModifier, true},  {Qt::Key_C, Qt::ControlModifier, true},
      {Qt::Key_Z, Qt::ControlModifier, true},   {Qt::Key_Delete, Qt::ControlModifier, true},
      {Qt::Key_Escape, Qt::NoModifier, false},  {Qt::Key_F9, Qt::NoModifier, false},
      {Qt::Key_F10, Qt::NoModifier, false},     {Qt::Key_P, Qt::ControlModifier, false},
      {Qt::Key_S, Qt::ControlModifier, false},  {Qt::Key_F3, Qt::ControlModifier, false},
  };
  for (const Case& c : cases) {
    QKeyEvent event(QEvent::ShortcutOverride, c.key, c.modifiers);
    event.ignore();
    QApplication::sendEvent(edit, &event);
    EXPECT_EQ(event.isAccepted(), c.taken) << QKeySequence(c.key | c.modifiers).toString().toStdString();
  }
}

}  // namespace
}  // namespace divere
