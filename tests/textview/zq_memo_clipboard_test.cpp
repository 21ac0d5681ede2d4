// The clipboard both ways: CP1251 inside the view, Unicode outside; line
// breaks of every kind come in as lines; text that CP1251 cannot hold is
// refused whole.

#include <QClipboard>
#include <QMimeData>

#include "memo_fixture.h"
#include "textview/model/zq_undo.h"

namespace divere {
namespace {

using test::MemoFixture;

// Clip returns the application-wide clipboard, so each check reads what the latest copy, cut or
// setText left there.
class ClipboardTest : public MemoFixture {
 protected:
  static QClipboard* Clip() { return QGuiApplication::clipboard(); }
};

TEST_F(ClipboardTest, CopyGivesTheSelectionInUnicodeWithLineFeeds) {
  Set({Cp("первая"), "second", Cp("третья")}, 0, 0);
  m->SetSelection(2, 0, 3, 2);
  Key(Qt::Key_C, Qt::ControlModifier);
  // Copied text joins lines with LF alone, while GetSelText joins them with CR LF (see the
  // SelectAll test).
  EXPECT_EQ(Clip()->text(), QString::fromUtf8("рвая\nsecond\nтре"));
  // Columns past a line's end give nothing; an empty selection an empty text.
  m->SetSelection(1, 1, 40, 1);
  // Ctrl+Insert copies too. On "second", columns 1 to 40 give "econd", because the columns past
  // its six characters add nothing.
  Key(Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(Clip()->text(), QStringLiteral("econd"));
  m->ResetSelection();
  m->CopyToClipboard();
  EXPECT_EQ(Clip()->text(), QString());
  // Copying leaves the text as it was; Text joins lines with '|'.
  EXPECT_EQ(Text(), Cp("первая|second|третья"));
}

// x and y give the caret after the paste, which lands at the end of the pasted text. For example,
// "1\n2\n3" at column 1 of "ab" splits the line into "a1", "2" and "3b", with the caret at (1, 2).
TEST_F(ClipboardTest, PasteTakesEveryKindOfLineBreak) {
  struct Case {
    const char* what;
    QString clip;
    std::string after;
    int x, y;
  } cases[] = {
      {"CR LF", QStringLiteral("1\r\n2"), "a1|2b", 1, 1},
      {"lone LF", QStringLiteral("1\n2\n3"), "a1|2|3b", 1, 2},
      {"lone CR", QStringLiteral("1\r2"), "a1|2b", 1, 1},
      {"a break at the end", QStringLiteral("1\r\n"), "a1|b", 0, 1},
      {"Cyrillic", QString::fromUtf8("ёж"), Cp("aёжb"), 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Set({"ab"}, 1, 0);
    Clip()->setText(c.clip);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), c.after);
    EXPECT_EQ(m->CaretX, c.x);
    EXPECT_EQ(m->CaretY, c.y);
    // Every paste leaves a single TPasteUndo, however many lines it makes. The count of 1 on every
    // pass relies on Set starting each case with an empty undo list.
    ASSERT_EQ(m->UndoList.Count(), 1);
    EXPECT_NE(dynamic_cast<TPasteUndo*>(m->UndoList.Items(0)), nullptr);
  }
  Set({"ab"}, 1, 0);
  // Shift+Insert pastes what the last case left on the clipboard.
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(Text(), Cp("aёжb"));
}

TEST_F(ClipboardTest, ForeignTextIsRefusedWholeAndChangesNothing) {
  Set({"ab"}, 1, 0);
  Clip()->setText(QString::fromUtf8("ok ☃ no"));
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(m->UndoList.Count(), 0);
  EXPECT_TRUE(m->LastRefusal().contains(QStringLiteral("U+2603")));
  // A clipboard without text pastes nothing.
  Clip()->setMimeData(new QMimeData);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(), "ab");
}

// Items(0) is the newest record: the paste comes after the TDeleteBufUndo for the selection it
// replaced. Here "bc" becomes "XY", giving "aXYd".
TEST_F(ClipboardTest, PasteOverASelectionAndCut) {
  Set({"abcd"}, 3, 0);
  m->SetSelection(1, 0, 3, 0);
  Clip()->setText(QStringLiteral("XY"));
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(), "aXYd");
  ASSERT_EQ(m->UndoList.Count(), 2);
  EXPECT_NE(dynamic_cast<TPasteUndo*>(m->UndoList.Items(0)), nullptr);
  EXPECT_NE(dynamic_cast<TDeleteBufUndo*>(m->UndoList.Items(1)), nullptr);

  Set({"one", "two"}, 1, 1);
  m->SetSelection(1, 0, 1, 1);
  // Cutting from (1, 0) to (1, 1) takes "ne" and "t" and joins "o" with "wo".
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Clip()->text(), QStringLiteral("ne\nt"));
  EXPECT_EQ(Text(), "owo");
  Set({"one", "two"}, 1, 1);
  m->SetSelection(0, 1, 3, 1);
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(Clip()->text(), QStringLiteral("two"));
  EXPECT_EQ(Text(), "one|");
}

// SelectAll puts the caret at the end of the last line, counting its trailing blanks.
TEST_F(ClipboardTest, SelectAllCopiesTheWholeText) {
  Set({"a", "", "c  "}, 0, 0);
  m->SelectAll();
  EXPECT_EQ(m->CaretY, 2);
  EXPECT_EQ(m->CaretX, 3);
  m->CopyToClipboard();
  EXPECT_EQ(Clip()->text(), QStringLiteral("a\n\nc  "));
  EXPECT_EQ(m->GetSelText(), "a\r\n\r\nc  ");
}

}  // namespace
}  // namespace divere
