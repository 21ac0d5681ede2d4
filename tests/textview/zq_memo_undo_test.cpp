// Undo and redo through the real view: every editing operation, by its key
// where it has one, undone and redone with Ctrl+Z and Ctrl+Shift+Z. Undo
// gives back exactly the text before the edit, blanks included, with the
// caret where it stood; Redo gives back exactly the text after it.

#include <QClipboard>

#include <functional>
#include <random>

#include "memo_fixture.h"
#include "textview/model/zq_undo.h"

namespace divere {
namespace {

using test::MemoFixture;

class UndoTest : public MemoFixture {
 protected:
  void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
};

struct RoundTrip {
  const char* what = "";
  std::vector<std::string> lines = {};
  int x = 0, y = 0;
  std::function<void(UndoTest&, TzqCustomMemo&)> edit = {};
  int records = 1;  // how many undos take the edit back
  std::array<int, 4> sel{-1, 0, 0, 0};
  bool autoIndent = true;
  bool delErase = false;
};

TEST_F(UndoTest, EveryEditGoesBackAndForthExactly) {
  auto keys = [](std::vector<std::pair<int, Qt::KeyboardModifiers>> presses) {
    return [presses](UndoTest& t, TzqCustomMemo&) {
      for (const auto& [key, mods] : presses) t.Key(key, mods);
    };
  };
  using K = std::vector<std::pair<int, Qt::KeyboardModifiers>>;
  const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
  const std::vector<RoundTrip> cases = {
      {.what = "typing in a line with blanks", .lines = {"a  b  "}, .x = 2,
       .edit = keys(K{{Qt::Key_X, none}, {Qt::Key_Y, none}})},
      {.what = "a Tab", .lines = {"ab"}, .x = 1, .edit = keys(K{{Qt::Key_Tab, none}})},
      {.what = "Enter inside the indentation", .lines = {"  a   b", "next"}, .x = 2,
       .edit = keys(K{{Qt::Key_Return, none}})},
      {.what = "Enter before inner blanks", .lines = {"a   b"}, .x = 1, .edit = keys(K{{Qt::Key_Return, none}})},
      {.what = "Enter after blanks, which the line then loses", .lines = {"ab  ", "c"}, .x = 4,
       .edit = keys(K{{Qt::Key_Return, none}})},
      {.what = "Enter without AutoIndent", .lines = {"ab  cd  "}, .x = 2, .edit = keys(K{{Qt::Key_Return, none}}),
       .autoIndent = false},
      {.what = "typing over a break, one record", .lines = {"  ab  cd"}, .x = 4,
       .edit = keys(K{{Qt::Key_X, none}, {Qt::Key_Return, none}, {Qt::Key_Y, none}})},
      {.what = "Backspace joining an indented line", .lines = {"ab", "  cd"}, .y = 1,
       .edit = keys(K{{Qt::Key_Backspace, none}})},
      {.what = "Backspace joining a line with trailing blanks", .lines = {"ab", "cd  "}, .y = 1,
       .edit = keys(K{{Qt::Key_Backspace, none}})},
      {.what = "a run of Backspace over a break", .lines = {"ab  ", "c d"}, .x = 2, .y = 1,
       .edit = keys(K{{Qt::Key_Backspace, none}, {Qt::Key_Backspace, none}, {Qt::Key_Backspace, none},
                      {Qt::Key_Backspace, none}})},
      {.what = "Delete at blanks before a break", .lines = {"ab  ", "  cd"}, .x = 2,
       .edit = keys(K{{Qt::Key_Delete, none}})},
      {.what = "a run of Delete", .lines = {"a x y", " z"}, .x = 1,
       .edit = keys(K{{Qt::Key_Delete, none}, {Qt::Key_Delete, none}, {Qt::Key_Delete, none},
                      {Qt::Key_Delete, none}, {Qt::Key_Delete, none}})},
      {.what = "Ctrl+Backspace at a line's start", .lines = {"ab cd  ", "  ef"}, .y = 1,
       .edit = keys(K{{Qt::Key_Backspace, ctrl}})},
      {.what = "Ctrl+Y in the middle", .lines = {"a", "  b  ", "c"}, .x = 3, .y = 1,
       .edit = keys(K{{Qt::Key_Y, ctrl}})},
      {.what = "Ctrl+Y on the only line", .lines = {"  only  "}, .x = 3, .edit = keys(K{{Qt::Key_Y, ctrl}})},
      {.what = "a selection deleted", .lines = {"ab  ", " cd ", "  ef"}, .x = 3, .y = 2,
       .edit = keys(K{{Qt::Key_Delete, none}}), .sel = {1, 0, 3, 2}, .delErase = true},
      {.what = "a selection cut", .lines = {"abc", "def"}, .x = 1, .y = 1, .edit = keys(K{{Qt::Key_X, ctrl}}),
       .sel = {2, 0, 1, 1}},
      {.what = "a paste of lines",
       .lines = {"ab", "cd"},
       .x = 1,
       .edit =
           [](UndoTest& t, TzqCustomMemo&) {
             QGuiApplication::clipboard()->setText(QStringLiteral("x  \n  y\nz"));
             t.Key(Qt::Key_V, Qt::ControlModifier);
           }},
      {.what = "a paste over a selection",
       .lines = {"abcd"},
       .x = 3,
       .edit =
           [](UndoTest& t, TzqCustomMemo&) {
             QGuiApplication::clipboard()->setText(QStringLiteral("1\n2"));
             t.Key(Qt::Key_V, Qt::ControlModifier);
           },
       .records = 2,
       .sel = {1, 0, 3, 0}},
      {.what = "Lines.Add", .lines = {"a", "b  "}, .x = 1,
       .edit = [](UndoTest&, TzqCustomMemo& m) { m.Lines.Add("added"); }},
      {.what = "Lines.Insert", .lines = {"a", "b"}, .x = 1, .y = 1,
       .edit = [](UndoTest&, TzqCustomMemo& m) { m.Lines.Insert(1, "new"); }},
      {.what = "Lines.Delete above the caret", .lines = {"a", "b", "c"}, .x = 1, .y = 2,
       .edit = [](UndoTest&, TzqCustomMemo& m) { m.Lines.Delete(0); }},
      {.what = "Lines.Clear, one record per line", .lines = {"a", " b ", "c"}, .x = 1, .y = 1,
       .edit = [](UndoTest&, TzqCustomMemo& m) { m.Lines.Clear(); }, .records = 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m->setParent(&parent);
    m->SetAutoIndent(c.autoIndent);
    m->SetDelErase(c.delErase);
    Set(c.lines, c.x, c.y);
    if (c.sel[0] >= 0) m->SetSelection(c.sel[0], c.sel[1], c.sel[2], c.sel[3]);
    const std::string before = Text();
    const int bx = m->CaretX, by = m->CaretY;
    c.edit(*this, *m);
    const std::string after = Text();
    const int ax = m->CaretX, ay = m->CaretY;
    ASSERT_NE(after, before);
    EXPECT_EQ(m->UndoList.Count(), c.records);
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < c.records; ++i) Undo();
      EXPECT_EQ(Text(), before) << "round " << round;
      EXPECT_EQ(m->CaretX, bx);
      EXPECT_EQ(m->CaretY, by);
      EXPECT_FALSE(m->CanUndo());
      for (int i = 0; i < c.records; ++i) Redo();
      EXPECT_EQ(Text(), after) << "round " << round;
      EXPECT_EQ(m->CaretX, ax);
      EXPECT_EQ(m->CaretY, ay);
      EXPECT_FALSE(m->CanRedo());
    }
    EXPECT_EQ(m->UndoList.Count(), c.records);  // replays recorded nothing
  }
}

// Typing after an Undo starts a record of its own, which Undo takes back;
// Redo then has nothing to give, and never text the user did not type.
TEST_F(UndoTest, TypingAfterAnUndoIsARecordOfItsOwn) {
  Set({""});
  Key(Qt::Key_A);
  Key(Qt::Key_B);
  Undo();
  EXPECT_EQ(Text(), "");
  m->SetCaretX(2);
  Key(Qt::Key_Z);
  EXPECT_EQ(Text(), "  z");
  EXPECT_FALSE(m->CanRedo());
  Redo();
  EXPECT_EQ(Text(), "  z");
  Undo();
  EXPECT_EQ(Text(), "  ");
  EXPECT_FALSE(m->CanUndo());
}

// Assigned lines bring the caret's column inside its line, so that Delete
// acts at the caret.
TEST_F(UndoTest, AssignedLinesClampTheCaretColumn) {
  Set({"a long first line"}, 15, 0);
  m->SetSelection(3, 0, 15, 0);
  m->SetLines({"ab", "cd"});
  EXPECT_EQ(m->CaretX, 2);
  EXPECT_EQ(m->CaretY, 0);
  EXPECT_EQ(m->SelEndX, 2);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Text(), "abcd");
}

// Assigning lines starts the history afresh: the records of the text that
// was there would put its lines back at their old places.
TEST_F(UndoTest, AssigningLinesClearsTheUndoList) {
  Set({"hello"}, 5, 0);
  Key(Qt::Key_X);
  ASSERT_TRUE(m->CanUndo());
  int canUndo = -1;
  m->OnUndoChange = [&](TzqCustomMemo*, bool u, bool) { canUndo = u; };
  m->SetLines({"keep me"});
  EXPECT_FALSE(m->CanUndo());
  EXPECT_EQ(canUndo, 0);
  Undo();
  EXPECT_EQ(Text(), "keep me");
}

// Records replay through a text changed behind their back, directly in the
// line store, without failing and without leaving the text.
TEST_F(UndoTest, UndoAfterTheTextChangedBehindItsBackStaysInside) {
  Set({"one", "two", "three"}, 0, 2);
  Key(Qt::Key_Return);
  Key(Qt::Key_Return);
  Key(Qt::Key_A);
  m->Lines.RawRemoveLines(1, m->Lines.Count() - 1);
  m->Lines.Put(0, "x");
  m->LinesChanged(0, -1);
  for (int i = 0; i < 3; ++i) {
    Undo();
    EXPECT_GE(m->Lines.Count(), 1);
    EXPECT_LT(m->CaretY, m->Lines.Count());
  }
  for (int i = 0; i < 3; ++i) Redo();
  EXPECT_LT(m->CaretY, m->Lines.Count());
}

// A record keeps what the edit changed, not the lines it changed: an edit of
// one character in a line of a megabyte costs its record a few bytes, and
// undo and redo still give back the text exactly.
TEST_F(UndoTest, ARecordKeepsWhatChangedNotTheLine) {
  const std::string longLine = std::string(1 << 19, 'a') + "  " + std::string(1 << 19, 'b');
  auto keys = [this](std::vector<int> presses) {
    return [this, presses] {
      for (int key : presses) Key(key);
    };
  };
  const int half = 1 << 19;
  const struct {
    const char* what;
    int x, y;  // the caret; the long line is line 1
    std::function<void()> edit;
  } cases[] = {
      {"a letter typed", 1000, 1, keys({Qt::Key_X})},
      {"Enter", 1000, 1, keys({Qt::Key_Return})},
      {"Enter at the line's start", 0, 1, keys({Qt::Key_Return})},
      {"Enter before blanks", half, 1, keys({Qt::Key_Return})},
      {"Backspace joining a line to the long one", 0, 2, keys({Qt::Key_Backspace})},
      {"Backspace joining the long line to the one above", 0, 1, keys({Qt::Key_Backspace})},
      {"Delete joining the long line", 2, 0, keys({Qt::Key_Delete})},
      {"Delete in the line", 5000, 1, keys({Qt::Key_Delete})},
      {"a Tab", 7, 1, keys({Qt::Key_Tab})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Set({"ab", longLine, "cd"}, c.x, c.y);
    const std::string before = Text();
    c.edit();
    const std::string after = Text();
    ASSERT_NE(after, before);
    ASSERT_EQ(m->UndoList.Count(), 1);
    EXPECT_LT(m->UndoList.Items(0)->HeldBytes(), 200u);
    Undo();
    EXPECT_TRUE(Text() == before);
    Redo();
    EXPECT_TRUE(Text() == after);
  }
}

// Random edits by keys and through the line store on random short texts:
// undoing every record gives back the text at the start, and redoing every
// record the text at the end, up to the blanks the caret added to a line or
// took off it outside an edit, which no record holds.
TEST_F(UndoTest, RandomEditsUndoToTheStartAndRedoToTheEnd) {
  std::mt19937 rng(16);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto trimmed = [](const std::string& t) {
    std::string out;
    std::size_t from = 0;
    for (;;) {
      const std::size_t bar = t.find('|', from);
      std::string line = t.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line;
      if (bar == std::string::npos) return out;
      out += '|';
      from = bar + 1;
    }
  };
  const std::vector<std::pair<int, Qt::KeyboardModifiers>> keys = {
      {Qt::Key_A, Qt::NoModifier},         {Qt::Key_Space, Qt::NoModifier},    {Qt::Key_Return, Qt::NoModifier},
      {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},   {Qt::Key_Tab, Qt::NoModifier},
      {Qt::Key_Y, Qt::ControlModifier},    {Qt::Key_Backspace, Qt::ControlModifier},
      {Qt::Key_Right, Qt::ShiftModifier},  {Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Left, Qt::NoModifier},
      {Qt::Key_Up, Qt::NoModifier},        {Qt::Key_End, Qt::NoModifier},      {Qt::Key_X, Qt::ControlModifier},
      {Qt::Key_V, Qt::ControlModifier},
  };
  QGuiApplication::clipboard()->setText(QStringLiteral("p  \n  q"));
  for (int run = 0; run < 150; ++run) {
    std::vector<std::string> lines(1 + pick(4));
    for (std::string& l : lines) {
      l.assign(pick(3), ' ');
      for (int n = pick(6); n > 0; --n) l += static_cast<char>(pick(3) ? 'a' + pick(3) : ' ');
      l += 'z';
    }
    m->SetAutoIndent(pick(2));
    m->SetDelErase(pick(2));
    Set(lines, pick(4), pick(static_cast<int>(lines.size())));
    const std::string start = Text();
    for (int op = 0; op < 25; ++op) {
      const int k = pick(static_cast<int>(keys.size()) + 3);
      if (k < static_cast<int>(keys.size()))
        Key(keys[k].first, keys[k].second);
      else if (k == static_cast<int>(keys.size()))
        m->Lines.Insert(pick(m->Lines.Count()), "ins ");
      else if (k == static_cast<int>(keys.size()) + 1)
        m->Lines.Delete(pick(m->Lines.Count()));
      else
        m->SetCaretX(m->CaretX + pick(4));  // past the line's end
      ASSERT_LT(m->CaretY, m->Lines.Count());
    }
    ASSERT_LE(m->UndoList.Count(), 100);
    const std::string end = Text();
    const int records = m->UndoList.Count();
    for (int i = 0; i < records; ++i) Undo();
    ASSERT_EQ(trimmed(Text()), trimmed(start)) << "run " << run;
    for (int i = 0; i < records; ++i) Redo();
    ASSERT_EQ(trimmed(Text()), trimmed(end)) << "run " << run << " from " << start;
    ASSERT_LT(m->CaretY, m->Lines.Count());
  }
}

}  // namespace
}  // namespace divere
