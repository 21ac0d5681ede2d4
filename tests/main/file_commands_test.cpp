// The file commands through the window, the dialogs fake answering, against
// real files in a temporary folder: New, Open, Save, Save As and closing, in
// every state the file manager knows.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>

#include <fstream>
#include <functional>

#include "cp.h"
#include "files/task_file.h"
#include "files/temp_dir.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"
#include "qt_env.h"

namespace divere {

namespace fs = std::filesystem;

namespace {

const std::string kQuestion = "Алгорифм не был записан на диск. Записать?";
std::string Replace(const std::string& name) { return "Файл с именем '" + name + "' уже существует. Заменить его?"; }
std::string SaveError(const std::string& name) { return "Не удалось сохранить файл '" + name + "'"; }
std::string LoadError(const fs::path& path) { return "Не удалось загрузить файл '" + path.string() + "'"; }

const std::string kOtherBytes = "не задача";

}  // namespace

class FileCommandsTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    Task own;
    own.Condition = Cp("своя");
    own.WorkString = "ab";
    own.Rows = {{"a", "b", ""}};
    SaveTask(Own(), own);
    dir.Write("other.nma", kOtherBytes);
  }
  fs::path Own() const { return dir / "own.nma"; }
  fs::path Other() const { return dir / "other.nma"; }
  // A change as the user makes it.
  void Modify() {
    form->Memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Memo, QStringLiteral("x"));
  }
  // A fresh window over a fresh folder.
  void Restart() {
    TearDown();
    dialogs = FakeDialogs();
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
    SetUp();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : dialogs.Messages) t.push_back(m.Text);
    return t;
  }

  TempDir dir;
};

TEST_F(FileCommandsTest, StartState) {
  EXPECT_TRUE(form->zqFileMan1.FileName().empty());
  EXPECT_FALSE(form->zqFileMan1.Modified());
  EXPECT_FALSE(form->FileOnDisk);
  EXPECT_EQ(form->zqFileMan1.InitialDir, QStringToPath(QCoreApplication::applicationDirPath()) / "");
  EXPECT_EQ(form->ImportDialog.InitialDir, form->zqFileMan1.InitialDir);
  EXPECT_EQ(form->ExportDialog.InitialDir, form->zqFileMan1.InitialDir);
  EXPECT_EQ(form->zqFileMan1.CheckMsg, kQuestion);
  EXPECT_FALSE(form->N1->isVisible());
}

// Every row of the file manager's state table, as the window meets it.
TEST_F(FileCommandsTest, StateTable) {
  enum class Command { New, Open, Save, SaveAs, Close };
  enum class Start { Fresh, Opened, OpenedUnwritable };
  struct Case {
    const char* row;
    Start start;
    bool modified;
    Command command;
    std::vector<DialogButton> answers;
    std::vector<std::optional<std::string>> openChoices;  // names in the folder
    std::vector<std::optional<std::string>> saveChoices;
    // Expected:
    std::vector<std::string> messages;  // "?" the question, "R:name" replace, "E:name" save error, "L:name" load error
    const char* written;                // the file written, or ""
    const char* name;                   // FileName after (a name in the folder, or "")
    bool modifiedAfter;
    bool fileOnDiskAfter;
    bool cleared;   // the condition is empty afterwards (New or a load happened)
    bool closed;    // for Close
    std::size_t saveDialogs;
  };
  using C = Command;
  using S = Start;
  const DialogButton Y = DialogButton::Yes, N = DialogButton::No, X = DialogButton::Cancel;
  const Case cases[] = {
      // New, Open and closing with unsaved changes: the question.
      {"new: cancel", S::Fresh, true, C::New, {X}, {}, {}, {"?"}, "", "", true, false, false, false, 0},
      {"new: no", S::Fresh, true, C::New, {N}, {}, {}, {"?"}, "", "", false, false, true, false, 0},
      {"new: yes, saved", S::Fresh, true, C::New, {Y}, {}, {"new"}, {"?"}, "new.nma", "", false, false, true, false, 1},
      {"new: yes, save cancelled", S::Fresh, true, C::New, {Y}, {}, {std::nullopt}, {"?"}, "", "", true, false, false,
       false, 1},
      {"new: yes, own file", S::Opened, true, C::New, {Y}, {}, {}, {"?"}, "own.nma", "", false, false, true, false, 0},
      {"new: yes, write fails", S::OpenedUnwritable, true, C::New, {Y}, {}, {std::nullopt}, {"?", "E:own.nma"}, "",
       "own.nma", true, true, false, false, 1},
      {"new: unchanged", S::Opened, false, C::New, {}, {}, {}, {}, "", "", false, false, true, false, 0},
      {"open: cancel", S::Fresh, true, C::Open, {X}, {}, {}, {"?"}, "", "", true, false, false, false, 0},
      {"open: yes, save cancelled", S::Fresh, true, C::Open, {Y}, {"own.nma"}, {std::nullopt}, {"?"}, "", "", true,
       false, false, false, 1},
      {"open: no", S::Fresh, true, C::Open, {N}, {"own.nma"}, {}, {"?"}, "", "own.nma", false, true, false, false, 0},
      {"close: cancel", S::Fresh, true, C::Close, {X}, {}, {}, {"?"}, "", "", true, false, false, false, 0},
      {"close: no", S::Fresh, true, C::Close, {N}, {}, {}, {"?"}, "", "", true, false, false, true, 0},
      {"close: yes, saved", S::Fresh, true, C::Close, {Y}, {}, {"new"}, {"?"}, "new.nma", "new.nma", false, true,
       false, true, 1},
      {"close: yes, save cancelled", S::Fresh, true, C::Close, {Y}, {}, {std::nullopt}, {"?"}, "", "", true, false,
       false, false, 1},
      {"close: unchanged", S::Fresh, false, C::Close, {}, {}, {}, {}, "", "", false, false, false, true, 0},
      // Open.
      {"open: dialog cancelled", S::Opened, false, C::Open, {}, {std::nullopt}, {}, {}, "", "own.nma", false, true,
       false, false, 0},
      {"open: reading fails", S::Opened, true, C::Open, {N}, {"other.nma"}, {}, {"?", "L:other.nma"}, "", "own.nma",
       true, true, false, false, 0},
      {"open: read", S::Fresh, false, C::Open, {}, {"own.nma"}, {}, {}, "", "own.nma", false, true, false, false, 0},
      // Save.
      {"save: no name, cancelled once", S::Fresh, true, C::Save, {}, {}, {std::nullopt}, {}, "", "", true, false,
       false, false, 1},
      {"save: no name, new file", S::Fresh, true, C::Save, {}, {}, {"new"}, {}, "new.nma", "new.nma", false, true,
       false, false, 1},
      {"save: named, no dialog", S::Opened, true, C::Save, {}, {}, {}, {}, "own.nma", "own.nma", false, true, false,
       false, 0},
      {"save: write fails, save as follows", S::OpenedUnwritable, true, C::Save, {}, {}, {"new"}, {"E:own.nma"},
       "new.nma", "new.nma", false, true, false, false, 1},
      {"save: write fails, save as cancelled", S::OpenedUnwritable, true, C::Save, {}, {}, {std::nullopt},
       {"E:own.nma"}, "", "own.nma", true, true, false, false, 1},
      // Save As.
      {"save as: cancelled", S::Opened, true, C::SaveAs, {}, {}, {std::nullopt}, {}, "", "own.nma", true, true, false,
       false, 1},
      {"save as: existing, yes", S::Fresh, true, C::SaveAs, {Y}, {}, {"other.nma"}, {"R:other.nma"}, "other.nma",
       "other.nma", false, true, false, false, 1},
      {"save as: existing, no", S::Fresh, true, C::SaveAs, {N}, {}, {"other.nma"}, {"R:other.nma"}, "", "", true,
       false, false, false, 1},
      {"save as: existing, cancel", S::Fresh, true, C::SaveAs, {X}, {}, {"other.nma"}, {"R:other.nma"}, "", "", true,
       false, false, false, 1},
      {"save: no name, existing, cancel", S::Fresh, true, C::Save, {X}, {}, {"other.nma"}, {"R:other.nma"}, "", "",
       true, false, false, false, 1},
      {"save as: existing after an open, no", S::Opened, true, C::SaveAs, {N}, {}, {"other.nma"}, {"R:other.nma"}, "",
       "own.nma", true, true, false, false, 1},
      {"save as: own file again", S::Opened, true, C::SaveAs, {}, {}, {"own.nma"}, {}, "own.nma", "own.nma", false,
       true, false, false, 1},
      {"save as: folder missing", S::Fresh, true, C::SaveAs, {}, {}, {"missing/x.nma"}, {"E:x.nma"}, "", "", true,
       false, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Restart();
    if (c.start != Start::Fresh) {
      ASSERT_TRUE(form->OpenTaskFile(Own()));
    }
    if (c.start == Start::OpenedUnwritable) {
      fs::remove(Own());
      fs::create_directory(Own());  // a folder where the file was: writing it fails
    }
    if (c.modified) Modify();
    const std::string ownBefore = fs::is_regular_file(Own()) ? ReadAll(Own()) : std::string();
    dialogs.Answers.assign(c.answers.begin(), c.answers.end());
    for (const auto& o : c.openChoices) dialogs.OpenAnswers.push_back(o ? std::optional(dir / *o) : std::nullopt);
    for (const auto& s : c.saveChoices) dialogs.SaveAnswers.push_back(s ? std::optional(dir / *s) : std::nullopt);

    switch (c.command) {
      case Command::New: form->NewMI->trigger(); break;
      case Command::Open: form->OpenMI->trigger(); break;
      case Command::Save: form->SaveMI->trigger(); break;
      case Command::SaveAs: form->SaveAsMI->trigger(); break;
      case Command::Close: form->close(); break;
    }
    QApplication::processEvents();

    std::vector<std::string> expected;
    for (const std::string& m : c.messages) {
      if (m == "?") {
        expected.push_back(kQuestion);
      } else if (m.starts_with("R:")) {
        expected.push_back(Replace(m.substr(2)));
      } else if (m.starts_with("E:")) {
        expected.push_back(SaveError(m.substr(2)));
      } else {
        expected.push_back(LoadError(dir / m.substr(2)));
      }
    }
    EXPECT_EQ(Texts(), expected);
    for (const auto& m : dialogs.Messages) {
      if (m.Text == kQuestion) {
        EXPECT_EQ(m.Kind, MessageKind::Warning);
        EXPECT_EQ(m.Buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(m.Default, DialogButton::Yes);
      } else if (m.Text.ends_with("Заменить его?")) {
        EXPECT_EQ(m.Kind, MessageKind::Warning);
        EXPECT_EQ(m.Buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(m.Default, DialogButton::No);
      } else {
        EXPECT_EQ(m.Kind, MessageKind::Error);
        EXPECT_EQ(m.Buttons, MessageButtons::Ok);
        EXPECT_FALSE(m.Detail.empty());  // the reader's or the writer's reason
      }
    }
    EXPECT_TRUE(dialogs.Answers.empty()) << "questions not asked";
    EXPECT_EQ(dialogs.SaveRequests.size(), c.saveDialogs);

    // What was written: exactly the named file; the others keep their bytes.
    const std::string written = c.written;
    EXPECT_EQ(fs::exists(dir / "new.nma"), written == "new.nma");
    EXPECT_EQ(ReadAll(Other()) != kOtherBytes, written == "other.nma");
    if (c.start != Start::OpenedUnwritable) {
      EXPECT_EQ(ReadAll(Own()) != ownBefore, written == "own.nma" && c.modified);
    }
    if (!written.empty()) {
      const LoadedTask back = LoadTask(dir / written);
      EXPECT_TRUE(back.Condition.ends_with("x")) << "the task as the window held it";
    }

    EXPECT_EQ(form->zqFileMan1.FileName(), c.name[0] ? dir / c.name : fs::path());
    EXPECT_EQ(form->zqFileMan1.Modified(), c.modifiedAfter);
    EXPECT_EQ(form->FileOnDisk, c.fileOnDiskAfter);
    if (c.cleared) {
      EXPECT_TRUE(form->Memo->toPlainText().isEmpty());
      EXPECT_EQ(form->WorkText(), "");
      EXPECT_EQ(form->ProgrGrid->RowCount(), 11);
    }
    if (c.name[0]) {
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Нормальный алгорифм Дивере: ") + PathToQString(dir / c.name));
      EXPECT_EQ(form->zqFileMan1.InitialDir, dir.Path() / "");
    }
    EXPECT_EQ(!form->isVisible(), c.closed);
  }
}

// The dialogs as the window sets them up, and the folder following the last file.
TEST_F(FileCommandsTest, DialogsAndFolders) {
  dialogs.OpenAnswers = {Own()};
  form->OpenMI->trigger();
  ASSERT_EQ(dialogs.OpenRequests.size(), 1u);
  const FileDialogRequest& open = dialogs.OpenRequests[0];
  EXPECT_EQ(open.Title, "Загрузка задачи (нормальный алгорифм Дивере)");
  EXPECT_EQ(open.Filter, "Нормальные алгорифмы Дивере (*.nma)|*.nma|Все файлы (*.*)|*.*");
  EXPECT_EQ(open.FilterIndex, 1);
  EXPECT_EQ(open.DefaultExt, "nma");
  EXPECT_EQ(open.InitialDir, QStringToPath(QCoreApplication::applicationDirPath()) / "");
  EXPECT_TRUE(open.PathMustExist && open.FileMustExist);

  // The save dialog: the file's name without ".nma", the folder of the last file.
  fs::create_directory(dir / "sub");
  dialogs.SaveAnswers = {dir / "sub" / "copy"};
  form->SaveAsMI->trigger();
  ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
  const FileDialogRequest& save = dialogs.SaveRequests[0];
  EXPECT_EQ(save.Title, "Сохранение задачи (нормальный алгорифм Дивере)");
  EXPECT_EQ(save.FileName, dir / "own");
  EXPECT_EQ(save.InitialDir, dir.Path() / "");
  EXPECT_FALSE(save.OverwritePrompt);  // the window asks itself
  EXPECT_TRUE(fs::exists(dir / "sub" / "copy.nma"));
  EXPECT_EQ(form->zqFileMan1.InitialDir, dir / "sub" / "");
  EXPECT_EQ(form->LastFileName, dir / "sub" / "copy.nma");
  EXPECT_EQ(form->windowTitle(),
            QStringLiteral("Нормальный алгорифм Дивере: ") + PathToQString(dir / "sub" / "copy.nma"));
}

// The file holds the task as the window shows it: the condition's line
// breaks as CR LF, no-break spaces kept, the work string, the rows.
TEST_F(FileCommandsTest, SavedBytes) {
  form->Memo->setFocus();
  Type(form->Memo, QStringLiteral("Дано:"));
  QTest::keyClick(form->Memo, Qt::Key_Return);
  Type(form->Memo, QString(QStringLiteral("a")) + QChar(0xA0) + QStringLiteral("b"));
  form->WorkEdit->setText(QStringLiteral("aab"));
  form->ProgrGrid->Model().SetRows({{" a ", "b", Cp("перевод")}, {}, {"b", ".c", ""}, {}});
  dialogs.SaveAnswers = {dir / "bytes"};
  form->SaveMI->trigger();
  auto block = [](const std::string& text) {
    const auto n = static_cast<char>(text.size());
    return std::string{n, 0, 0, 0} + text;
  };
  const std::string expected = block(Cp("Дано:") + "\r\na\xA0" "b") + block("aab\r\n") +
                               block("a\tb\t" + Cp("перевод") + "\r\nb\t.c\t\r\n");
  EXPECT_EQ(ReadAll(dir / "bytes.nma"), expected);
  EXPECT_EQ(form->StoredWorkString, "aab");
  EXPECT_TRUE(form->RestoreBtn->isEnabled());
}

// A cell still open in its editor is part of what is saved, and closing it
// afterwards does not make the saved task count as changed.
TEST_F(FileCommandsTest, SavingWithACellEditorOpen) {
  form->ProgrGrid->SetCurrentCell(1, 1);
  Focus(form->ProgrGrid);
  QTest::keyClick(form->ProgrGrid, Qt::Key_Q);
  ASSERT_TRUE(form->ProgrGrid->Editing());
  dialogs.SaveAnswers = {dir / "cell.nma"};
  form->SaveMI->trigger();
  QApplication::processEvents();
  EXPECT_EQ(LoadTask(dir / "cell.nma").Rows.front().PatternCell, "q");
  EXPECT_FALSE(form->zqFileMan1.Modified());
  form->close();
  EXPECT_TRUE(dialogs.Messages.empty());
}

// The load error names the file with its full path and shows the reader's
// reason beneath; a file named relative to the working folder is shown whole.
TEST_F(FileCommandsTest, LoadErrorNamesTheFullPathAndTheReason) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.Path());
  const bool opened = form->OpenTaskFile("other.nma");
  fs::current_path(cwd);
  EXPECT_FALSE(opened);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, LoadError(dir / "other.nma"));
  EXPECT_FALSE(dialogs.Messages[0].Detail.empty());
  EXPECT_EQ(dialogs.Messages[0].Detail.find("other.nma"), std::string::npos) << "the reason, not the name again";

  // Opened by a relative name, the task carries its full name.
  fs::current_path(dir.Path());
  EXPECT_TRUE(form->OpenTaskFile("own.nma"));
  fs::current_path(cwd);
  EXPECT_EQ(form->zqFileMan1.FileName(), Own());
}

// A task file dropped onto the window opens as Open would, after the
// unsaved-changes question.
TEST_F(FileCommandsTest, ADroppedFileOpens) {
  Modify();
  auto drop = [&](QWidget* target) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(PathToQString(Own()))});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    QApplication::processEvents();
  };
  dialogs.Answers = {DialogButton::Cancel};
  drop(form->Memo->viewport());
  EXPECT_EQ(Texts(), std::vector<std::string>{kQuestion});
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("x"));  // nothing inserted, nothing opened

  dialogs.Answers = {DialogButton::No};
  drop(form->ProgrGrid->viewport());
  EXPECT_EQ(form->zqFileMan1.FileName(), Own());
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("своя"));
}

// A task named in CP1251 (not UTF-8) opens from a drop, whose URL carries the
// name's bytes, and from its path; the title shows the name as CP1251 reads it.
TEST_F(FileCommandsTest, ATaskNamedInCp1251Opens) {
  const fs::path named = dir / Cp("Задача.nma");
  fs::copy_file(Own(), named);
  ASSERT_TRUE(form->OpenTaskFile(Other()) == false);
  dialogs.Messages.clear();

  QMimeData mime;
  mime.setUrls({QUrl::fromEncoded("file://" + QByteArray(named.c_str()).toPercentEncoding("/"))});
  QWidget* target = form->Memo->viewport();
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &dropped);
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Messages.front().Text;
  EXPECT_EQ(form->zqFileMan1.FileName(), named);
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("своя"));
  EXPECT_EQ(form->windowTitle(),
            QStringLiteral("Нормальный алгорифм Дивере: ") + PathToQString(dir.Path()) + QStringLiteral("/Задача.nma"));

  // Saved under its own name, byte for byte.
  form->SaveMI->trigger();
  EXPECT_TRUE(dialogs.SaveRequests.empty());
  EXPECT_EQ(ReadAll(named), ReadAll(Own()));
}

}  // namespace divere

namespace divere {

// Leaves pictures for a look: the File menu with recent files, and the real
// load error box with its reason beneath the message.
TEST_F(FileCommandsTest, RenderToPng) {
  ASSERT_TRUE(form->OpenTaskFile(Other()) == false);
  ASSERT_TRUE(form->OpenTaskFile(Own()));
  form->FileMenu->popup(form->mapToGlobal(QPoint(0, 20)));
  QApplication::processEvents();
  EXPECT_TRUE(form->FileMenu->grab().save(QDir::temp().filePath("divere_file_menu.png")));
  form->FileMenu->hide();

  QtDialogs real(form.get());
  QString shown;
  QTimer::singleShot(50, form.get(), [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      box->grab().save(QDir::temp().filePath("divere_load_error.png"));
      shown = box->windowTitle();
      box->close();
    }
  });
  real.MessageBox(MessageKind::Error, dialogs.Messages.at(0).Text, MessageButtons::Ok, DialogButton::Ok,
                  dialogs.Messages.at(0).Detail);
  EXPECT_EQ(shown, QStringLiteral("Ошибка"));
}

}  // namespace divere
