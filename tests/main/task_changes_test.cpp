// What counts as a change of the task while a row is highlighted, and the
// arrow keys inside an open cell editor.
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include "cp.h"
#include "qt_env.h"

namespace divere {

namespace {
const char* const kStopped = "Программа остановлена пользователем.";
const char* const kQuestion = "Алгорифм не был записан на диск. Записать?";
}  // namespace

class TaskChangesTest : public MainFormTest {
 protected:
  void Program(TableRows rows, const QString& work) {
    form->ProgrGrid->Model().SetRows(std::move(rows));
    form->WorkEdit->setText(work);
    form->zqFileMan1.ClearModified();
    Focus(form->ProgrGrid);
  }
  void Press(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), m);
    QApplication::processEvents();
  }
  void TypeHere(const QString& text) {
    for (const QChar ch : text) Type(QApplication::focusWidget(), QString(ch));
  }
  void GoTo(int col, int row) {
    form->ArrowColumnAllowed = col == 2;
    form->ProgrGrid->SetCurrentCell(col, row);
    form->ArrowColumnAllowed = false;
    Focus(form->ProgrGrid);
  }
  int Highlighted() const { return form->Runner().State().HighlightedRow; }
  bool StepSequenceGoesOn() const { return Highlighted() >= 1 && form->StopMI->isEnabled(); }
};

// A cell typed while a paced run waits stops the run before its next step
// and marks the task; the edit's removal of the highlight is what stops it.
TEST_F(TaskChangesTest, ACellTypedDuringAPacedRunStopsItAndMarksTheTask) {
  form->VSlowMI->trigger();  // 1000 ms per step
  Program({{"a", "a", ""}, {}}, "a");
  QTimer::singleShot(100, form.get(), [&] {
    EXPECT_EQ(Highlighted(), 1);
    Focus(form->ProgrGrid);
    Press(Qt::Key_X);
  });
  QTimer::singleShot(1500, form.get(), [&] { Press(Qt::Key_Escape); });  // ends a run the edit failed to stop
  Press(Qt::Key_F9);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, kStopped);
  EXPECT_EQ(form->Protocol().LineCount(), 0u) << "a step ran after the edit";
  EXPECT_TRUE(form->zqFileMan1.Modified());
  // The highlight made row 1 the current row, where the key went.
  EXPECT_EQ(form->ProgrGrid->Model().Cell(4, 1), "x");
}

TEST_F(TaskChangesTest, ACellTypedDuringAStepSequenceEndsItAndMarksTheTask) {
  Program({{"1", "x", ""}, {}}, "1011");
  Press(Qt::Key_F8);
  ASSERT_EQ(Highlighted(), 1);
  GoTo(4, 2);
  Press(Qt::Key_Q);
  EXPECT_EQ(Highlighted(), -1);
  EXPECT_FALSE(form->StopMI->isEnabled());
  EXPECT_TRUE(form->zqFileMan1.Modified());
}

// Insert and delete while a row is highlighted neither end the step
// sequence nor go unmarked, so closing afterwards asks about the changes.
TEST_F(TaskChangesTest, InsertAndDeleteDuringAStepSequenceAreChanges) {
  Program({{"1", "x", ""}, {"0", "y", ""}, {}}, "1011");
  Press(Qt::Key_F8);
  ASSERT_EQ(Highlighted(), 1);
  GoTo(1, 2);
  Press(Qt::Key_Tab, Qt::ControlModifier);  // insert below
  EXPECT_EQ(form->ProgrGrid->RowCount(), 5);
  EXPECT_TRUE(StepSequenceGoesOn());
  EXPECT_TRUE(form->zqFileMan1.Modified());

  form->zqFileMan1.ClearModified();
  dialogs.Answers = {DialogButton::Yes};  // the delete question
  Press(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(form->ProgrGrid->Model().Rows(), (TableRows{{"1", "x", ""}, {}, {}}));
  EXPECT_TRUE(StepSequenceGoesOn());
  EXPECT_TRUE(form->zqFileMan1.Modified());

  dialogs.Messages.clear();
  dialogs.Answers = {DialogButton::Cancel};
  form->close();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, kQuestion);
}

// The condition and the work string edited during a step sequence: the
// sequence goes on, and the task counts as changed.
TEST_F(TaskChangesTest, FieldEditsDuringAStepSequenceAreChanges) {
  Program({{"1", "x", ""}}, "1011");
  Press(Qt::Key_F8);
  ASSERT_EQ(Highlighted(), 1);
  for (QWidget* field : {static_cast<QWidget*>(form->Memo), static_cast<QWidget*>(form->WorkEdit)}) {
    SCOPED_TRACE(field->objectName().toStdString());
    form->zqFileMan1.ClearModified();
    Focus(field);
    Press(Qt::Key_1);
    EXPECT_TRUE(StepSequenceGoesOn());
    EXPECT_TRUE(form->zqFileMan1.Modified());
  }
  // The engine's own rewrite is no change.
  form->zqFileMan1.ClearModified();
  Focus(form->ProgrGrid);
  Press(Qt::Key_F8);
  EXPECT_FALSE(form->zqFileMan1.Modified());
}

// Inside an open cell editor Left and Right move the caret; only at the
// start (Left) or the end (Right) of the text do they leave the cell and
// cross the arrow column.
TEST_F(TaskChangesTest, ArrowKeysInsideACellEditor) {
  struct Case {
    int col;
    int caret;  // -1: the whole text selected
    int key;
    int endCol;
    bool editing;
    int endCaret;
  };
  const Case cases[] = {
      {3, 2, Qt::Key_Left, 3, true, 1},   {3, 1, Qt::Key_Left, 3, true, 0},  {3, 0, Qt::Key_Left, 1, false, -1},
      {1, 1, Qt::Key_Right, 1, true, 2},  {1, 3, Qt::Key_Right, 2, false, -1},
      {1, 0, Qt::Key_Left, 1, false, -1},  // the table's own move is blocked by the fixed column
      {3, -1, Qt::Key_Left, 3, true, 2},  {4, 2, Qt::Key_Right, 4, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.col << " caret " << c.caret << " key " << c.key);
    GoTo(c.col, 3);
    TypeHere("abc");
    QLineEdit* editor = form->ProgrGrid->Editor();
    ASSERT_NE(editor, nullptr);
    if (c.caret < 0)
      editor->selectAll();
    else
      editor->setCursorPosition(c.caret);
    Press(c.key);
    EXPECT_EQ(form->ProgrGrid->Col(), c.endCol);
    EXPECT_EQ(form->ProgrGrid->Row(), 3);
    EXPECT_EQ(form->ProgrGrid->Editing(), c.editing);
    if (c.editing) {
      EXPECT_EQ(form->ProgrGrid->Editor()->cursorPosition(), c.endCaret);
    }
    EXPECT_EQ(form->ProgrGrid->Model().Cell(c.col, 3), "abc");
    if (form->ProgrGrid->Editing()) Press(Qt::Key_Escape);
  }
}

}  // namespace divere
