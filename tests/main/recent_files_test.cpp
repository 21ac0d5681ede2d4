// The recent files list in the window's File menu, kept by QSettings in a
// temporary folder: filled by opening and saving, read back at the next
// start, and opened by a click on a slot.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QThread>
#include <QSettings>
#include <QTextCursor>

#include <fstream>
#include <iterator>

#include "cp.h"
#include "files/task_file.h"
#include "files/temp_dir.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_settings_store.h"
#include "qt_env.h"

namespace divere {

namespace fs = std::filesystem;

class RecentFilesTest : public MainFormTest {
 protected:
  fs::path MakeTask(const char* name, const char* condition) {
    Task t;
    t.Condition = condition;
    t.WorkString = "1";
    SaveTask(dir / name, t);
    return dir / name;
  }
  QList<QAction*> Slots() { return {form->FileMenu1, form->N21, form->N31, form->N41, form->N51}; }
  // The captions of the visible slots, as the menu shows them.
  QStringList Shown() {
    QStringList shown;
    for (QAction* a : Slots())
      if (a->isVisible()) shown << a->text();
    return shown;
  }
  static QString Entry(int n, const fs::path& p) { return QStringLiteral("&%1 %2").arg(n).arg(PathToQString(p)); }
  // The settings file's values, read by QSettings as the next start reads them.
  QStringList Stored() {
    QSettings s(QSettings::UserScope, "Keldo", "Divere");
    s.beginGroup("1.0/FileHistory");
    QStringList values;
    for (int n = 1; s.contains(QStringLiteral("File%1").arg(n)); ++n) values << s.value(QStringLiteral("File%1").arg(n)).toString();
    return values;
  }
  void Restart() {
    form.reset();
    QApplication::processEvents();
    form = std::make_unique<TMainForm>(dialogs);
    form->show();
  }

  TempDir dir;
};

TEST_F(RecentFilesTest, OpenAndSaveFillTheListAndTheSettingsAtOnce) {
  EXPECT_FALSE(form->N1->isVisible());
  EXPECT_TRUE(Shown().isEmpty());
  const fs::path a = MakeTask("a.nma", "A"), b = MakeTask("б в.nma", "B");
  ASSERT_TRUE(form->OpenTaskFile(a));
  EXPECT_TRUE(form->N1->isVisible());
  EXPECT_EQ(Shown(), QStringList{Entry(1, a)});
  EXPECT_EQ(Stored(), QStringList{Entry(1, a)});  // written before the program ends

  dialogs.SaveAnswers = {dir / "c"};
  form->SaveAsMI->trigger();
  const fs::path c = dir / "c.nma";
  ASSERT_TRUE(fs::exists(c));
  ASSERT_TRUE(form->OpenTaskFile(b));
  EXPECT_EQ(Shown(), (QStringList{Entry(1, b), Entry(2, c), Entry(3, a)}));
  EXPECT_EQ(Stored(), Shown());

  // The next start shows the same list, and drops a file that has gone.
  fs::remove(c);
  Restart();
  EXPECT_EQ(Shown(), (QStringList{Entry(1, b), Entry(2, a)}));
  EXPECT_TRUE(form->N1->isVisible());
  // The menu's order is unchanged: the slots between the separators.
  QStringList order;
  for (QAction* x : form->FileMenu->actions()) order << x->objectName();
  EXPECT_EQ(order.mid(order.indexOf("N1") - 2, 9),
            (QStringList{"N20", "TaskBookMI", "N1", "FileMenu1", "N21", "N31", "N41", "N51", "N2"}));
}

TEST_F(RecentFilesTest, AClickOpensTheSlotsFile) {
  const fs::path a = MakeTask("a.nma", "A"), b = MakeTask("b.nma", "B");
  ASSERT_TRUE(form->OpenTaskFile(a));
  ASSERT_TRUE(form->OpenTaskFile(b));
  form->N21->trigger();
  EXPECT_EQ(form->zqFileMan1.FileName(), a);
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("A"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Нормальный алгорифм Дивере: ") + PathToQString(a));
  EXPECT_EQ(Shown(), (QStringList{Entry(1, a), Entry(2, b)}));

  // Unsaved changes: the question first; Cancel opens nothing.
  form->Memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(form->Memo, "x");
  dialogs.Answers = {DialogButton::Cancel};
  form->N21->trigger();
  EXPECT_EQ(form->zqFileMan1.FileName(), a);
  EXPECT_EQ(form->Memo->toPlainText(), QStringLiteral("Ax"));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Алгорифм не был записан на диск. Записать?");
  // The clicked file comes to the top whether or not it was opened.
  EXPECT_EQ(Shown(), (QStringList{Entry(1, b), Entry(2, a)}));

  // A file that has gone: the message, and the list stays as it was.
  dialogs.Messages.clear();
  fs::remove(b);
  form->FileMenu1->trigger();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, "Не удалось найти файл ''" + b.string() + "''.");
  EXPECT_EQ(dialogs.Messages[0].Kind, MessageKind::Error);
  EXPECT_EQ(Shown(), (QStringList{Entry(1, b), Entry(2, a)}));
}

// Another copy of the program, started with `file` (as a double click starts
// it), runs until its recent files list is on the disk as `expected`, then
// ends.
void RunOtherCopy(const QTemporaryDir& settings, const fs::path& file, const std::vector<fs::path>& expected) {
  QProcess other;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", settings.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  other.setProcessEnvironment(env);
  other.setProcessChannelMode(QProcess::MergedChannels);
  other.start(QStringLiteral(DIVERE_PROGRAM), {PathToQString(file)});
  ASSERT_TRUE(other.waitForStarted());
  std::string list;
  for (std::size_t i = 0; i < expected.size(); ++i)
    list += "FileHistory\\File" + std::to_string(i + 1) + "=&" + std::to_string(i + 1) + " " + expected[i].string() + "\n";
  const std::string conf = settings.filePath("Keldo/Divere.conf").toStdString();
  std::string content;
  for (int i = 0; i < 400 && content.find(list) == std::string::npos; ++i) {
    QThread::msleep(25);
    std::ifstream in(conf, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in), {});
  }
  other.kill();
  other.waitForFinished();
  ASSERT_NE(content.find(list), std::string::npos) << content << other.readAll().toStdString();
}

// Two copies running: another copy opens a file while this window is open.
// This window's later writes, at its next open and at its closing, keep that
// file in the list, newest first.
TEST_F(RecentFilesTest, TwoCopiesKeepEachOthersFiles) {
  const fs::path a = MakeTask("a.nma", "A"), b = MakeTask("b.nma", "B"), c = MakeTask("c.nma", "C");
  ASSERT_TRUE(form->OpenTaskFile(a));
  RunOtherCopy(settingsDir, b, {b, a});
  ASSERT_TRUE(form->OpenTaskFile(c));
  EXPECT_EQ(Shown(), (QStringList{Entry(1, c), Entry(2, b), Entry(3, a)}));
  EXPECT_EQ(Stored(), Shown());

  RunOtherCopy(settingsDir, a, {a, c, b});
  form.reset();  // this copy ends after the other
  EXPECT_EQ(Stored(), (QStringList{Entry(1, a), Entry(2, c), Entry(3, b)}));
  Restart();
  EXPECT_EQ(Shown(), (QStringList{Entry(1, a), Entry(2, c), Entry(3, b)}));
}

// A "&" in a path is shown as it is; only the number is the accelerator.
TEST_F(RecentFilesTest, AnAmpersandInAPathIsShownAsItIs) {
  fs::create_directory(dir / "a&b");
  const fs::path p = MakeTask("a&b/t.nma", "T");
  ASSERT_TRUE(form->OpenTaskFile(p));
  EXPECT_EQ(form->FileMenu1->text(), QStringLiteral("&1 ") + PathToQString(p).replace("&", "&&"));
  form->FileMenu1->trigger();
  EXPECT_TRUE(dialogs.Messages.empty());
  Restart();
  EXPECT_EQ(form->FileMenu1->text(), QStringLiteral("&1 ") + PathToQString(p).replace("&", "&&"));
}

// Control characters in a path are written out in the caption (a TAB would
// move the rest into the shortcut column, an ESC shows as a box); the entry
// still opens the file by its own name, also after a restart.
TEST_F(RecentFilesTest, ControlCharactersInAPathAreShownEscaped) {
  fs::create_directory(dir / "a\tb\x1b");
  const fs::path p = MakeTask("a\tb\x1b/t.nma", "T");
  ASSERT_TRUE(form->OpenTaskFile(p));
  const QString shown = QStringLiteral("&1 ") + PathToQString(dir.Path()) + QStringLiteral("/a\\tb\\x1B/t.nma");
  EXPECT_EQ(form->FileMenu1->text(), shown);
  ASSERT_TRUE(form->OpenTaskFile(MakeTask("other.nma", "O")));
  form->N21->trigger();
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(form->zqFileMan1.FileName(), p);
  Restart();
  EXPECT_EQ(form->FileMenu1->text(), shown);
}

// A settings file that is missing, unreadable or garbage gives an empty or a
// partial list and no message.
TEST_F(RecentFilesTest, BadSettingsLoadWhatTheyCan) {
  const fs::path a = MakeTask("a.nma", "A");
  const std::optional<std::string> cases[] = {
      std::nullopt,  // no file at all
      "\x01\x02garbage\xff\xfe[[[\n=\n",
      "[1.0]\nFileHistory\\File1=&1 " + a.string() + "\nFileHistory\\File2=a, b\nFileHistory\\File3=&3 " +
          a.string() + "x\n",
      "[1.0/FileHistory]\nFile1=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5)\n",
      "",  // unreadable: a folder where the file should be
  };
  const QStringList expected[] = {{}, {}, {Entry(1, a)}, {}, {}};
  // Each case in a folder of its own: QSettings keeps what it has read of a file.
  std::vector<std::unique_ptr<QTemporaryDir>> folders;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    form.reset();
    folders.push_back(std::make_unique<QTemporaryDir>());
    for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(QSettings::NativeFormat, scope, folders.back()->path());
    const QString file = QSettings(QSettings::UserScope, "Keldo", "Divere").fileName();
    QDir().mkpath(QFileInfo(file).path());
    if (i + 1 == std::size(cases))
      QDir().mkpath(file);
    else if (cases[i])
      std::ofstream(file.toStdString(), std::ios::binary) << *cases[i];
    Restart();
    EXPECT_EQ(Shown(), expected[i]);
    ASSERT_TRUE(form->OpenTaskFile(a));  // and writing it back fails silently where it must
    EXPECT_EQ(Shown(), QStringList{Entry(1, a)});
    EXPECT_TRUE(dialogs.Messages.empty());
  }
}

// The store keeps a name that is not UTF-8 byte for byte.
TEST(QtSettingsStore, KeepsAnyBytes) {
  QTemporaryDir settings;
  for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
    QSettings::setPath(QSettings::NativeFormat, scope, settings.path());
  QtSettingsStore store;
  const std::string key = "\\Software\\Keldo\\DivereTest\\1.0\\FileHistory";
  EXPECT_FALSE(store.KeyExists(key));
  EXPECT_EQ(store.ReadString(key, "File1"), "");
  store.WriteString(key, "File1", "&1 /tmp/\xE0\xE1.nma");
  store.WriteString(key, "File2", "&2 /tmp/задача.nma");
  EXPECT_TRUE(store.KeyExists(key));
  EXPECT_EQ(store.ReadString(key, "File1"), "&1 /tmp/\xE0\xE1.nma");
  EXPECT_EQ(store.ReadString(key, "File2"), "&2 /tmp/задача.nma");
  EXPECT_TRUE(QFile::exists(settings.filePath("Keldo/DivereTest.conf")));
}

}  // namespace divere
