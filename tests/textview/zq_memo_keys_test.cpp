// Keys of the text view, pressed through Qt Test on the offscreen platform:
// a table of cases (text, caret and selection before; keys; text, caret,
// selection and the newest undo record after).

#include <QClipboard>

#include <array>
#include <typeinfo>

#include "memo_fixture.h"
#include "textview/model/zq_undo.h"

namespace divere {
namespace {

using test::MemoFixture;
using Press = std::pair<int, Qt::KeyboardModifiers>;

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// One row of the key table. Designated initializers let a row name only what differs from the
// defaults: caret at (0, 0), no selection, no undo record, DelErase off and AutoIndent on.
struct KeyCase {
  const char* what = "";
  std::vector<std::string> before = {};
  int x = 0, y = 0;                     // caret before
  // The order matches SelStartX, SelStartY, SelEndX, SelEndY.
  std::array<int, 4> sel{-1, 0, 0, 0};  // selection before, anchor to moving end; none when -1
  std::vector<Press> keys = {};
  std::string after = {};
  int ax = 0, ay = 0;                  // caret after
  // At -1 the loop expects start and end both at the caret after the keys.
  std::array<int, 4> selAfter{-1, 0, 0, 0};  // selection after; collapsed at the caret when -1
  const char* record = "";             // class of the newest undo record, "" for none
  std::string recordText = {};
  bool delErase = false;
  bool autoIndent = true;
};

// The first cast that matches gives the name. A record of any other class gives "?", which fails
// every row that names a class.
std::string RecordClass(const TUndo* r) {
  if (dynamic_cast<const TInsertCharUndo*>(r)) return "TInsertCharUndo";
  if (dynamic_cast<const TDeleteCharUndo*>(r)) return "TDeleteCharUndo";
  if (dynamic_cast<const TDeleteLineUndo*>(r)) return "TDeleteLineUndo";
  if (dynamic_cast<const TDeleteBufUndo*>(r)) return "TDeleteBufUndo";
  if (dynamic_cast<const TPasteUndo*>(r)) return "TPasteUndo";
  return "?";
}

class KeyTest : public MemoFixture {};

TEST_F(KeyTest, KeyTable) {
  const Press right{Qt::Key_Right, kNone}, shiftRight{Qt::Key_Right, kShift};
  // Worked rows: Tab fills to the next multiple of 4, so column 5 gains three blanks and reaches
  // 8. Enter at column 9 of "    abc  def" drops the two blanks before "def" and indents it by the
  // old line's four leading blanks, recorded as "\r    ". Ctrl+Z leaves the undone record newest
  // in the list, where Ctrl+Shift+Z finds it again.
  const std::vector<KeyCase> cases = {
      {.what = "Right past the end adds a space", .before = {"abc"}, .x = 3, .keys = {right},
       .after = "abc ", .ax = 4},
      {.what = "Left at column 0 goes to the end of the line above", .before = {"ab", "cd"}, .y = 1,
       .keys = {{Qt::Key_Left, kNone}}, .after = "ab|cd", .ax = 2},
      {.what = "Shift+Right three times selects three columns", .before = {"abcdefgh"}, .x = 2,
       .keys = {shiftRight, shiftRight, shiftRight}, .after = "abcdefgh", .ax = 5, .selAfter = {2, 0, 5, 0}},
      {.what = "then Right collapses the selection one further", .before = {"abcdefgh"}, .x = 2,
       .keys = {shiftRight, shiftRight, shiftRight, right}, .after = "abcdefgh", .ax = 6},
      {.what = "Ctrl+Up keeps the caret and collapses the selection", .before = {"ab", "cd"}, .x = 1, .y = 1,
       .sel = {0, 0, 1, 1}, .keys = {{Qt::Key_Up, kCtrl}}, .after = "ab|cd", .ax = 1, .ay = 1},
      {.what = "Ctrl+Left stops at word ends and starts", .before = {"abc def"}, .x = 7,
       .keys = {{Qt::Key_Left, kCtrl}, {Qt::Key_Left, kCtrl}}, .after = "abc def", .ax = 3},
      {.what = "Ctrl+Right from a line's text end goes to the next line", .before = {"ab", "cd"}, .x = 2,
       .keys = {{Qt::Key_Right, kCtrl}}, .after = "ab|cd", .ay = 1},
      {.what = "End takes away the spaces the caret added", .before = {"abc"}, .x = 6,
       .keys = {{Qt::Key_End, kNone}}, .after = "abc", .ax = 3},
      {.what = "Shift+End keeps the spaces before the caret", .before = {"abc"}, .x = 6,
       .keys = {{Qt::Key_End, kShift}}, .after = "abc   ", .ax = 6, .selAfter = {6, 0, 6, 0}},
      {.what = "Home goes to column 0", .before = {"  abc"}, .x = 4, .keys = {{Qt::Key_Home, kNone}},
       .after = "  abc", .ax = 0},
      {.what = "Ctrl+Page Down goes to the end of the text", .before = {"ab", "cde"}, .x = 1,
       .keys = {{Qt::Key_PageDown, kCtrl}}, .after = "ab|cde", .ax = 3, .ay = 1},
      {.what = "Ctrl+Page Up goes to the start", .before = {"ab", "cde"}, .x = 2, .y = 1,
       .keys = {{Qt::Key_PageUp, kCtrl}}, .after = "ab|cde"},
      {.what = "Insert alone does nothing", .before = {"ab"}, .x = 1, .keys = {{Qt::Key_Insert, kNone}},
       .after = "ab", .ax = 1},
      {.what = "Tab at column 0 fills to column 4", .before = {"ab"}, .keys = {{Qt::Key_Tab, kNone}},
       .after = "    ab", .ax = 4, .record = "TInsertCharUndo", .recordText = "    "},
      {.what = "Tab at column 5 fills to column 8", .before = {"abcdefg"}, .x = 5,
       .keys = {{Qt::Key_Tab, kNone}}, .after = "abcde   fg", .ax = 8, .record = "TInsertCharUndo",
       .recordText = "   "},
      {.what = "Enter with AutoIndent indents the new line", .before = {"    abc  def"}, .x = 9,
       .keys = {{Qt::Key_Return, kNone}}, .after = "    abc|    def", .ax = 4, .ay = 1,
       .record = "TInsertCharUndo", .recordText = "\r    "},
      {.what = "Enter without AutoIndent keeps the rest's blanks", .before = {"abc  xyz"}, .x = 3,
       .keys = {{Qt::Key_Return, kNone}}, .after = "abc|  xyz", .ay = 1, .record = "TInsertCharUndo",
       .recordText = "\r", .autoIndent = false},
      {.what = "Enter never removes the selection", .before = {"abcd"}, .x = 3, .sel = {1, 0, 3, 0},
       .keys = {{Qt::Key_Return, kNone}}, .after = "abc|d", .ay = 1, .record = "TInsertCharUndo",
       .recordText = "\r"},
      {.what = "Delete at a line's end joins the next line", .before = {"ab", "cd"}, .x = 2,
       .keys = {{Qt::Key_Delete, kNone}}, .after = "abcd", .ax = 2, .record = "TDeleteCharUndo",
       .recordText = "\r"},
      {.what = "Delete past a line's end joins there", .before = {"ab", "cd"}, .x = 4,
       .keys = {{Qt::Key_Delete, kNone}}, .after = "ab  cd", .ax = 4, .record = "TDeleteCharUndo",
       .recordText = "\r"},
      {.what = "Delete without DelErase acts at the caret", .before = {"abcd"}, .x = 1, .sel = {0, 0, 1, 0},
       .keys = {{Qt::Key_Delete, kNone}}, .after = "acd", .ax = 1, .record = "TDeleteCharUndo",
       .recordText = "b"},
      {.what = "Delete with DelErase removes the selection", .before = {"abcd", "efgh", "ijkl"}, .x = 1,
       .y = 2, .sel = {2, 0, 1, 2}, .keys = {{Qt::Key_Delete, kNone}}, .after = "abjkl", .ax = 2,
       .record = "TDeleteBufUndo", .recordText = "cd\r\nefgh\r\ni", .delErase = true},
      {.what = "Backspace at column 0 joins the line above", .before = {"ab", "cd", "ef"}, .y = 2,
       .keys = {{Qt::Key_Backspace, kNone}}, .after = "ab|cdef", .ax = 2, .ay = 1,
       .record = "TDeleteCharUndo", .recordText = "\r"},
      {.what = "Backspace removes the character before the caret", .before = {"abc"}, .x = 2,
       .keys = {{Qt::Key_Backspace, kNone}}, .after = "ac", .ax = 1, .record = "TDeleteCharUndo",
       .recordText = "b"},
      {.what = "Backspace removes a selection", .before = {"abcd"}, .x = 3, .sel = {1, 0, 3, 0},
       .keys = {{Qt::Key_Backspace, kNone}}, .after = "ad", .ax = 1, .record = "TDeleteBufUndo",
       .recordText = "bc"},
      {.what = "Backspace at the start of the text does nothing", .before = {"ab"},
       .keys = {{Qt::Key_Backspace, kNone}}, .after = "ab"},
      {.what = "Ctrl+Backspace removes the word before the caret", .before = {"abc def"}, .x = 7,
       .keys = {{Qt::Key_Backspace, kCtrl}}, .after = "abc ", .ax = 4, .record = "TDeleteBufUndo",
       .recordText = "def"},
      // Ctrl+Y collapses the selection before the caret moves, and leaves it there.
      {.what = "Ctrl+Y on the only line empties it", .before = {"abc"}, .x = 1, .keys = {{Qt::Key_Y, kCtrl}},
       .after = "", .selAfter = {1, 0, 1, 0}, .record = "TDeleteLineUndo", .recordText = "abc"},
      {.what = "Ctrl+Y on the last line removes it", .before = {"a", "b", "c"}, .y = 2,
       .keys = {{Qt::Key_Y, kCtrl}}, .after = "a|b", .ay = 1, .selAfter = {0, 2, 0, 2}, .record = "TDeleteLineUndo",
       .recordText = "c"},
      {.what = "a letter without DelErase goes in at the caret", .before = {"abcd"}, .x = 3,
       .sel = {1, 0, 3, 0}, .keys = {{Qt::Key_X, kNone}}, .after = "abcxd", .ax = 4,
       .record = "TInsertCharUndo", .recordText = "x"},
      {.what = "a letter with DelErase replaces the selection", .before = {"abcd"}, .x = 3,
       .sel = {1, 0, 3, 0}, .keys = {{Qt::Key_X, kNone}}, .after = "axd", .ax = 2,
       .record = "TInsertCharUndo", .recordText = "x", .delErase = true},
      {.what = "Ctrl+Z undoes, the caret back where it was", .before = {"ab"}, .x = 2,
       .keys = {{Qt::Key_X, kNone}, {Qt::Key_Z, kCtrl}}, .after = "ab", .ax = 2, .record = "TInsertCharUndo",
       .recordText = "x"},
      {.what = "Ctrl+Shift+Z redoes", .before = {"ab"}, .x = 2,
       .keys = {{Qt::Key_X, kNone}, {Qt::Key_Z, kCtrl}, {Qt::Key_Z, kCtrl | kShift}}, .after = "abx", .ax = 3,
       .record = "TInsertCharUndo", .recordText = "x"},
      {.what = "Alt+Backspace undoes too", .before = {"ab"}, .x = 2,
       .keys = {{Qt::Key_X, kNone}, {Qt::Key_Backspace, kAlt}}, .after = "ab", .ax = 2,
       .record = "TInsertCharUndo", .recordText = "x"},
      {.what = "Alt with a letter belongs to the menus", .before = {"ab"}, .keys = {{Qt::Key_F, kAlt}},
       .after = "ab"},
  };
  // DelErase and AutoIndent are set on every row because they stay on the view from one row to the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m->SetDelErase(c.delErase);
    m->SetAutoIndent(c.autoIndent);
    Set(c.before, c.x, c.y);
    // A selection is applied only when the row gives one, and after Set has placed the text and
    // caret.
    if (c.sel[0] >= 0) m->SetSelection(c.sel[0], c.sel[1], c.sel[2], c.sel[3]);
    for (const auto& [key, mods] : c.keys) Key(key, mods);
    EXPECT_EQ(Text(), c.after);
    EXPECT_EQ(m->CaretX, c.ax);
    EXPECT_EQ(m->CaretY, c.ay);
    // Comparing all four coordinates as one array prints them together when a row fails.
    const std::array<int, 4> sel{m->SelStartX, m->SelStartY, m->SelEndX, m->SelEndY};
    const std::array<int, 4> want = c.selAfter[0] >= 0 ? c.selAfter : std::array<int, 4>{c.ax, c.ay, c.ax, c.ay};
    EXPECT_EQ(sel, want);
    // An empty record name means the keys must leave the undo list empty, as caret moves and
    // refused edits do.
    if (*c.record) {
      ASSERT_GT(m->UndoList.Count(), 0);
      EXPECT_EQ(RecordClass(m->UndoList.Items(0)), c.record);
      EXPECT_EQ(m->UndoList.Items(0)->Text, c.recordText);
    } else {
      EXPECT_EQ(m->UndoList.Count(), 0);
    }
  }
}

TEST_F(KeyTest, PageKeysMoveByTheRowsInViewLessOne) {
  std::vector<std::string> lines(100, "x");
  Set(lines, 0, 0);
  const int rows = m->TextRect().Height() / m->CharHeight - 1;
  Key(Qt::Key_PageDown);
  EXPECT_EQ(m->CaretY, rows);
  Key(Qt::Key_PageDown, kShift);
  EXPECT_EQ(m->CaretY, 2 * rows);
  EXPECT_EQ(m->SelStartY, rows);
  EXPECT_EQ(m->SelEndY, 2 * rows);
  // Page Up without Shift both moves back a page and collapses the selection.
  Key(Qt::Key_PageUp);
  EXPECT_EQ(m->CaretY, rows);
  EXPECT_TRUE(m->SelectionEmpty());
}

// A read-only view takes no edit from any key, but its caret keys work and
// its text can be copied.
TEST_F(KeyTest, ReadOnlyChangesNothingByAnyKey) {
  // The clipboard holds text so that Ctrl+V and Shift+Insert would have something to paste.
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
  m->SetReadOnly(true);
  Set({"abc", "def"}, 1, 0);
  // Plain Q and Ctrl+Z are here too: typing and undo both count as edits.
  const std::vector<Press> edits = {
      {Qt::Key_Backspace, kNone}, {Qt::Key_Return, kNone}, {Qt::Key_Delete, kNone}, {Qt::Key_Delete, kShift},
      {Qt::Key_V, kCtrl},         {Qt::Key_X, kCtrl},      {Qt::Key_Y, kCtrl},      {Qt::Key_Q, kNone},
      {Qt::Key_Tab, kNone},       {Qt::Key_Insert, kShift}, {Qt::Key_Backspace, kCtrl}, {Qt::Key_Z, kCtrl}};
  for (const auto& [key, mods] : edits) {
    Key(key, mods);
    // The key code is printed with a failure, to show which key changed the text.
    EXPECT_EQ(Text(), "abc|def") << key;
  }
  Type(QStringLiteral("zz"));
  EXPECT_EQ(Text(), "abc|def");
  EXPECT_EQ(m->UndoList.Count(), 0);
  // Caret keys still work: from (1, 0), Shift+Right and Shift+Down end at (2, 1), selecting "bc"
  // and "de".
  Key(Qt::Key_Right, kShift);
  Key(Qt::Key_Down, kShift);
  EXPECT_EQ(m->CaretX, 2);
  EXPECT_EQ(m->CaretY, 1);
  for (const Press& copy : {Press{Qt::Key_C, kCtrl}, Press{Qt::Key_Insert, kCtrl}}) {
    // The clipboard is cleared before each copy, so the second check proves that the second key
    // wrote it.
    QGuiApplication::clipboard()->clear();
    Key(copy.first, copy.second);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc\nde"));
  }
}

// Handlers see a key first and may change it; 0 then matches nothing.
TEST_F(KeyTest, KeyHandlersSeeAndChangeTheKey) {
  Set({"ab"}, 2, 0);
  // OnKeyDown gets the key by reference, and 0 matches no key, so Left leaves the caret at column
  // 2.
  m->OnKeyDown = [](TzqCustomMemo*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Left) key = 0;
  };
  // OnKeyPress turns the typed 'a' into 'b', which goes in at column 2 and gives "abb".
  m->OnKeyPress = [](TzqCustomMemo*, int& key) {
    if (key == 'a') key = 'b';
  };
  Key(Qt::Key_Left);
  EXPECT_EQ(m->CaretX, 2);
  Key(Qt::Key_A);
  EXPECT_EQ(Text(), "abb");
}

// Text that is not a plain key (a dead-key composition, an AltGr letter, an
// input method's commit) arrives as the characters typed; a character that
// CP1251 cannot hold is refused, whole, with a message.
TEST_F(KeyTest, ComposedTextIsTypedAndForeignCharactersRefused) {
  Set({""});
  // The whole string is refused, and the message names the character that stopped it.
  Type(QString::fromUtf8("é→"));  // not in CP1251
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(m->LastRefusal().contains(QString::fromUtf8("→")));
  // A key code of 0 with text: the text is typed and is again refused whole, 'a' included.
  QKeyEvent composed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("aé"));
  QApplication::sendEvent(m, &composed);
  EXPECT_EQ(Text(), "");
  Type(QString::fromUtf8("Жё"));
  EXPECT_EQ(Text(), Cp("Жё"));
  // With text present, Ctrl+Alt does not make this a shortcut: the "€" goes in as typed.
  QKeyEvent altGr(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, QString::fromUtf8("€"));
  QApplication::sendEvent(m, &altGr);
  EXPECT_EQ(Text(), Cp("Жё€"));

  // An input method's commit string is typed like keys.
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("ab"));
  QApplication::sendEvent(m, &commit);
  EXPECT_EQ(Text(), Cp("Жё€ab"));
  // The whole commit is refused, "x" included. The message names the character and its U+ code.
  QInputMethodEvent foreign;
  foreign.setCommitString(QString::fromUtf8("x中"));
  QApplication::sendEvent(m, &foreign);
  EXPECT_EQ(Text(), Cp("Жё€ab"));
  EXPECT_TRUE(m->LastRefusal().contains(QString::fromUtf8("中")));
  EXPECT_TRUE(m->LastRefusal().contains(QStringLiteral("U+4E2D")));
}

}  // namespace
}  // namespace divere
