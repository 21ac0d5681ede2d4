// Import and export of the program as plain text, through the window and the
// dialogs fake, against real files in a temporary folder.
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

#include "cp.h"
#include "files/task_file.h"
#include "files/temp_dir.h"
#include "platform/qt_dialogs.h"
#include "qt_env.h"

namespace divere {

namespace fs = std::filesystem;

class ImportExportTest : public MainFormTest {
 protected:
  TempDir dir;
};

TEST_F(ImportExportTest, ExportDialogAndProposedName) {
  form->ExportMI->trigger();  // cancelled
  ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
  const FileDialogRequest& r = dialogs.SaveRequests[0];
  EXPECT_EQ(r.Title, "Сохранить программу в текстовом файле");
  EXPECT_EQ(r.Filter, "Текстовые файлы|*.txt|Все файлы|*.*");
  EXPECT_EQ(r.DefaultExt, "txt");
  EXPECT_EQ(r.FileName, fs::path(".txt"));  // no task name yet
  EXPECT_EQ(r.InitialDir, QStringToPath(QCoreApplication::applicationDirPath()) / "");
  EXPECT_TRUE(r.OverwritePrompt && r.HideReadOnly && r.PathMustExist && r.NoReadOnlyReturn);
  EXPECT_FALSE(r.FileMustExist);

  const std::pair<const char*, const char*> names[] = {
      {"задача.nma", "задача.txt"}, {"без", "без.txt"}, {"a.b.nma", "a.b.txt"}};
  for (const auto& [task, proposed] : names) {
    Task t;
    SaveTask(dir / task, t);
    ASSERT_TRUE(form->OpenTaskFile(dir / task));
    form->ExportMI->trigger();
    EXPECT_EQ(dialogs.SaveRequests.back().FileName, dir / proposed);
  }
}

// Export writes the non-empty rows, stripped, each with CR LF; import reads
// them back into rows moved up over the empty ones.
TEST_F(ImportExportTest, RoundTrip) {
  form->ProgrGrid->Model().SetRows(
      {{" a ", "b", ""}, {}, {"", "", Cp("только комментарий")}, {"\t", " ", " "}, {"b", ".c", Cp("конец")}});
  form->zqFileMan1.ClearModified();
  dialogs.SaveAnswers = {dir / "prog.txt"};
  form->ExportMI->trigger();
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(ReadAll(dir / "prog.txt"),
            "a\tb\t\r\n\t\t" + Cp("только комментарий") + "\r\nb\t.c\t" + Cp("конец") + "\r\n");
  EXPECT_FALSE(form->zqFileMan1.Modified());  // export changes nothing

  form->ProgrGrid->Model().SetRows(TableRows(10));
  form->zqFileMan1.ClearModified();
  dialogs.OpenAnswers = {dir / "prog.txt"};
  form->ImportMI->trigger();
  EXPECT_EQ(form->ProgrGrid->Model().Rows(),
            (TableRows{{"a", "b", ""}, {"", "", Cp("только комментарий")}, {"b", ".c", Cp("конец")}, {}}));
  EXPECT_EQ(form->ProgrGrid->RowCount(), 5);

  // All rows empty: an empty file; importing it leaves one empty row.
  form->ProgrGrid->Model().SetRows(TableRows(3));
  dialogs.SaveAnswers = {dir / "empty.txt"};
  form->ExportMI->trigger();
  EXPECT_EQ(ReadAll(dir / "empty.txt"), "");
  dialogs.Answers = {DialogButton::No};  // the first import left the task changed
  dialogs.OpenAnswers = {dir / "empty.txt"};
  form->ImportMI->trigger();
  EXPECT_EQ(form->ProgrGrid->Model().Rows(), TableRows(1));
}

// Import replaces the program and nothing else, and that is a change of the task.
TEST_F(ImportExportTest, ImportReplacesOnlyTheProgramAndMarksTheTask) {
  Task t;
  t.Condition = Cp("условие");
  t.WorkString = "abc";
  t.Rows = {{"x", "y", ""}};
  SaveTask(dir / "task.nma", t);
  ASSERT_TRUE(form->OpenTaskFile(dir / "task.nma"));
  dir.Write("arrows.txt", "a -> b # c\n\njunk\r\n1->0\n");

  dialogs.OpenAnswers = {dir / "arrows.txt"};
  form->ImportMI->trigger();
  ASSERT_EQ(dialogs.OpenRequests.size(), 1u);
  const FileDialogRequest& r = dialogs.OpenRequests[0];
  EXPECT_EQ(r.Title, "Загрузить программу из текстового файла");
  EXPECT_EQ(r.Filter, "Текстовые файлы (*.txt)|*.txt|Все файлы|*.*");
  EXPECT_EQ(r.DefaultExt, "txt");
  EXPECT_TRUE(r.HideReadOnly && r.PathMustExist && r.FileMustExist);
  EXPECT_TRUE(r.FileName.empty());

  EXPECT_EQ(form->ProgrGrid->Model().Rows(), (TableRows{{"a", "b ", " c"}, {"1", "0", ""}, {}, {}, {}}));
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("условие"));
  EXPECT_EQ(form->WorkText(), "abc");
  EXPECT_EQ(form->StoredWorkString, "abc");
  EXPECT_EQ(form->zqFileMan1.FileName(), dir / "task.nma");
  EXPECT_TRUE(form->zqFileMan1.Modified());

  // The dialog shows the name chosen last time.
  form->ImportMI->trigger();  // the question: the default answer is Yes, which saves to task.nma
  EXPECT_EQ(dialogs.OpenRequests.back().FileName, dir / "arrows.txt");
  EXPECT_EQ(LoadTask(dir / "task.nma").Rows.front().PatternCell, "a");
}

// What the import could not take for certain is said after it, line by
// line, beneath one warning; the program is imported all the same. A table
// whose row the text form cannot carry is not exported at all.
TEST_F(ImportExportTest, ImportWarnsAndExportRefusesWhatCannotRoundTrip) {
  dir.Write("quotes.txt", "a -> \"#b\"\r\nc -> \"x\"#\"y\"\r\nd -> \"#e\r\n");
  dialogs.OpenAnswers = {dir / "quotes.txt"};
  form->ImportMI->trigger();
  EXPECT_EQ(form->ProgrGrid->Model().Rows(),
            (TableRows{{"a", "\"#b\"", ""}, {"c", "\"x\"", "\"y\""}, {"d", "\"", "e"}, {}}));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Warning);
  EXPECT_EQ(dialogs.Messages[0].Text,
            "Программа загружена из файла " + (dir / "quotes.txt").string() + ", но не всё в нём однозначно.");
  EXPECT_EQ(dialogs.Messages[0].Detail,
            "строка 2: знак «#» после слова в кавычках прочитан как начало комментария, хотя он может быть и частью "
            "слова\nстрока 3: кавычка в замене не закрыта, знак «#» прочитан как начало комментария");

  dialogs.Messages.clear();
  dir.Write("out.txt", "old");
  form->ProgrGrid->Model().SetRows({{"a", "b", ""}, {"c\td", "e", ""}});
  dialogs.SaveAnswers = {dir / "out.txt"};
  form->ExportMI->trigger();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Не удалось сохранить файл " + (dir / "out.txt").string());
  EXPECT_EQ(dialogs.Messages[0].Detail,
            "строка 2 таблицы: в образце есть знак табуляции, а в текстовом файле так строку не записать");
  EXPECT_EQ(ReadAll(dir / "out.txt"), "old");
}

// With unsaved changes the import asks first, as Open does.
TEST_F(ImportExportTest, ImportAsksAboutUnsavedChangesFirst) {
  dir.Write("p.txt", "a\tb\n");
  QTest::keyClicks(form->Memo, "x");
  dialogs.Answers = {DialogButton::Cancel};
  form->ImportMI->trigger();
  EXPECT_TRUE(dialogs.OpenRequests.empty());
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Алгорифм не был записан на диск. Записать?");

  // Yes, but the save is cancelled: no import.
  dialogs.Answers = {DialogButton::Yes};
  form->ImportMI->trigger();
  EXPECT_EQ(dialogs.SaveRequests.size(), 1u);
  EXPECT_TRUE(dialogs.OpenRequests.empty());

  dialogs.Answers = {DialogButton::No};
  dialogs.OpenAnswers = {dir / "p.txt"};
  form->ImportMI->trigger();
  EXPECT_EQ(form->ProgrGrid->Model().Cell(1, 1), "a");
}

// A file that cannot be read or written: the message with the full path and
// no quotes, the reason beneath, and nothing changed.
TEST_F(ImportExportTest, FailuresNameTheFullPath) {
  dir.Write("utf8.txt", "a\t\xE4\xB8\xAD\n");  // a character CP1251 cannot hold
  form->ProgrGrid->Model().SetRows({{"k", "l", ""}});
  form->zqFileMan1.ClearModified();
  for (const fs::path& p : {dir / "utf8.txt", dir / "missing.txt"}) {
    SCOPED_TRACE(p.string());
    dialogs.Messages.clear();
    dialogs.OpenAnswers = {p};
    form->ImportMI->trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text, "Не удалось загрузить файл " + p.string());
    EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Error);
    EXPECT_FALSE(dialogs.Messages[0].Detail.empty());
    EXPECT_EQ(form->ProgrGrid->Model().Rows(), (TableRows{{"k", "l", ""}}));
    EXPECT_FALSE(form->zqFileMan1.Modified());
  }

  dialogs.Messages.clear();
  dialogs.SaveAnswers = {dir / "no" / "such.txt"};
  form->ExportMI->trigger();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Не удалось сохранить файл " + (dir / "no" / "such.txt").string());
  EXPECT_FALSE(dialogs.Messages[0].Detail.empty());
}

}  // namespace divere
