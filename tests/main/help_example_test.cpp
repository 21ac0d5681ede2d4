// The help's worked example holds in the window: the example task with its
// planted mistake (the dot of row 3 forgotten) runs on past the answer; a
// breakpoint on row 7 pauses the run before the first step and again where
// the answer already stands, and a step back shows the step that should have
// ended the run.
#include <QAction>

#include "qt_env.h"

namespace divere {

TEST_F(MainFormTest, HelpWorkedExampleFindsThePlantedMistake) {
  ASSERT_TRUE(form->OpenTaskFile(std::filesystem::path(DIVERE_EXAMPLES) / "binary-increment.nma"));
  ASSERT_EQ(form->WorkText(), "1011");
  ASSERT_EQ(form->ProgrGrid->Model().Cell(3, 3), ".1");
  SetCell(3, 3, "1");  // the mistake
  form->VMaxMI->trigger();
  Focus(form->ProgrGrid);
  form->ProgrGrid->SetCurrentCell(1, 7);
  QTest::keyClick(form->ProgrGrid, Qt::Key_F5);
  ASSERT_EQ(form->Runner().Breakpoints().Rows(), std::vector<int>{7});

  // F9: paused before the first step, row 7 green.
  QTest::keyClick(form->ProgrGrid, Qt::Key_F9);
  EXPECT_EQ(form->Runner().State().HighlightedRow, 7);
  EXPECT_EQ(form->WorkText(), "1011");
  // F9 again: paused where row 7 would fire a second time; the answer stands.
  QTest::keyClick(form->ProgrGrid, Qt::Key_F9);
  EXPECT_EQ(form->Runner().State().HighlightedRow, 7);
  EXPECT_EQ(form->WorkText(), "1100");
  const std::size_t lines = form->Protocol().LineCount();
  ASSERT_GE(lines, 2u);
  EXPECT_EQ(form->Protocol().Line(lines - 2), "3: \"0#\" -> \"1\"");
  // Shift+F8: the step that gave the answer, undone; its row highlighted.
  QTest::keyClick(form->ProgrGrid, Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(form->WorkText(), "10#00");
  EXPECT_EQ(form->Runner().State().HighlightedRow, 3);
  EXPECT_TRUE(dialogs.Messages.empty());

  // Mended, without breakpoints: the run ends with the answer.
  SetCell(3, 3, ".1");
  QTest::keyClick(form->ProgrGrid, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(form->Runner().Breakpoints().Empty());
  QTest::keyClick(form->ProgrGrid, Qt::Key_F9);
  EXPECT_EQ(form->WorkText(), "1100");
  ASSERT_FALSE(dialogs.Messages.empty());
  EXPECT_EQ(dialogs.Messages.back().Text, "Выполнение программы завершено.");
}

}  // namespace divere
