#include "platform/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/fake_dialogs.h"

// The dialogs run under the locale many machines have, which is not
// Russian; set before the tests' application reads it.
[[maybe_unused]] const bool kEnglishLocale = [] {
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  return true;
}();

namespace divere {
namespace {


// What a real box showed, read while it is open.
struct Seen {
  QString title;
  QString text;
  QStringList buttons;
  QString focused;
  QPoint centre;
};

// Shows a real box and closes it from a timer by clicking `press` (a button
// text; empty: Esc), so the test never waits on it.
DialogButton ShowAndPress(QtDialogs& dialogs, MessageKind kind, MessageButtons buttons, DialogButton def,
                          const QString& press, Seen& seen) {
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.title = box->windowTitle();
    seen.text = box->text();
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    seen.buttons.sort();
    if (box->defaultButton()) seen.focused = box->defaultButton()->text();
    seen.centre = box->frameGeometry().center();
    if (press.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Escape);
      return;
    }
    for (QAbstractButton* b : box->buttons())
      if (b->text() == press) b->click();
  });
  return dialogs.MessageBox(kind, "Текст вопроса", buttons, def);
}

TEST(QtDialogs, RussianCaptionsAndButtons) {
  QWidget owner;
  owner.setGeometry(200, 150, 600, 400);
  owner.show();
  QtDialogs dialogs(&owner);
  struct Case {
    MessageKind kind;
    MessageButtons buttons;
    DialogButton def;
    QString press;
    QString title;
    QStringList texts;
    QString focused;
    DialogButton result;
  };
  const Case cases[] = {
      {MessageKind::Information, MessageButtons::Ok, DialogButton::Ok, "ОК", "Информация", {"ОК"}, "ОК",
       DialogButton::Ok},
      {MessageKind::Warning, MessageButtons::YesNo, DialogButton::Yes, "Нет", "Предупреждение", {"Да", "Нет"}, "Да",
       DialogButton::No},
      {MessageKind::Confirmation, MessageButtons::YesNoCancel, DialogButton::No, "Да", "Подтверждение",
       {"Да", "Нет", "Отмена"}, "Нет", DialogButton::Yes},
      {MessageKind::Error, MessageButtons::OkCancel, DialogButton::Cancel, "", "Ошибка", {"ОК", "Отмена"}, "Отмена",
       DialogButton::Cancel},
      {MessageKind::Warning, MessageButtons::YesNoCancel, DialogButton::Yes, "", "Предупреждение",
       {"Да", "Нет", "Отмена"}, "Да", DialogButton::Cancel},
      {MessageKind::Warning, MessageButtons::YesNo, DialogButton::Yes, "", "Предупреждение", {"Да", "Нет"}, "Да",
       DialogButton::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString() + " " + c.press.toStdString());
    Seen seen;
    EXPECT_EQ(ShowAndPress(dialogs, c.kind, c.buttons, c.def, c.press, seen), c.result);
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.text, QStringLiteral("Текст вопроса"));
    QStringList want = c.texts;
    want.sort();
    EXPECT_EQ(seen.buttons, want);
    EXPECT_EQ(seen.focused, c.focused);
    // Centred on its window.
    EXPECT_LE((seen.centre - owner.frameGeometry().center()).manhattanLength(), 2);
  }
}

// Runs `inspect` on the box once it is shown and active, from inside its loop.
void WhenBoxIsActive(std::function<void(QMessageBox*)> inspect) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, inspect] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (++*tries > 1000) {  // none came: give up rather than hang
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no message box";
      if (QWidget* open = QApplication::activeModalWidget()) QMetaObject::invokeMethod(open, "reject");
      return;
    }
    if (!box || (!box->isActiveWindow() && *tries < 200)) return;
    poll->stop();
    poll->deleteLater();
    inspect(box);
  });
  poll->start();
}

// The focus is on the button asked for, whichever it is, and Enter presses it;
// the detail text stands beneath the message.
TEST(QtDialogs, TheAskedForButtonHasTheFocusAndEnterPressesIt) {
  QWidget owner;
  owner.show();
  QtDialogs dialogs(&owner);
  const std::pair<DialogButton, QString> cases[] = {
      {DialogButton::No, "Нет"}, {DialogButton::Cancel, "Отмена"}, {DialogButton::Yes, "Да"}};
  for (const auto& [button, caption] : cases) {
    SCOPED_TRACE(caption.toStdString());
    QString focused, detail;
    WhenBoxIsActive([&](QMessageBox* box) {
      if (QWidget* w = QApplication::focusWidget())
        if (auto* b = qobject_cast<QAbstractButton*>(w)) focused = b->text();
      detail = box->informativeText();
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.MessageBox(MessageKind::Warning, "Файл с именем 'a.nma' уже существует. Заменить его?",
                                 MessageButtons::YesNoCancel, button, "причина"),
              button);
    EXPECT_EQ(focused, caption);
    EXPECT_EQ(detail, QStringLiteral("Причина"));
  }
}

TEST(QtDialogs, FiltersInQtForm) {
  // Each caption followed by its patterns, which the dialog hides.
  EXPECT_EQ(QtNameFilters("Задачи (*.nma)|*.nma|Все файлы|*.*"),
            (QStringList{"Задачи (*.nma) (*.nma)", "Все файлы (*.*)"}));
  EXPECT_EQ(QtNameFilters("Тексты|*.txt;*.text"), (QStringList{"Тексты (*.txt *.text)"}));
  EXPECT_TRUE(QtNameFilters("").isEmpty());
  EXPECT_TRUE(QtNameFilters("odd").isEmpty());
}

// Runs `inspect` on the next file dialog shown, once it has listed its
// folder (or once `ready` says so); gives up after a few seconds, rejecting
// what is open, so a test never hangs on a dialog.
void WhenFileDialogIsShown(std::function<void(QFileDialog*)> inspect,
                           std::function<bool(QFileDialog*)> ready = nullptr) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, inspect, ready] {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible() && !d->property("divereSeen").toBool()) dialog = d;
    if (++*tries > 500) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no file dialog";
      if (QWidget* open = QApplication::activeModalWidget()) QMetaObject::invokeMethod(open, "reject");
      return;
    }
    if (!dialog) return;
    if (ready && !ready(dialog) && *tries < 300) return;
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (view && view->model()->rowCount(view->rootIndex()) == 0 && *tries < 300) return;  // still listing
    if (!view && dialog->selectedFiles().isEmpty() && *tries < 300) return;  // a native one, still setting up
    poll->stop();
    poll->deleteLater();
    dialog->setProperty("divereSeen", true);
    inspect(dialog);
  });
  poll->start();
}

// Leaves a picture of a dialog in DIVERE_SHOT_DIR, when it is set.
void Shoot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("DIVERE_SHOT_DIR");
  if (!dir.isEmpty()) w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromUtf8(name)));
}

// Under a locale that is not Russian the file dialogs speak Russian: their
// labels and buttons, the list's headings, a folder's type, sizes and dates;
// and each filter shows its caption exactly as the program gives it.
TEST(QtDialogs, FileDialogsSpeakRussianAndShowFilterCaptionsAsGiven) {
  ASSERT_NE(QLocale::system().language(), QLocale::Russian) << "the test needs a locale that is not Russian";
  UseRussianForQtTexts(*QCoreApplication::instance());
  QTemporaryDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("папка"));
  {
    QFile f(dir.filePath(QStringLiteral("три.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
  }
  const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("три.txt"))).lastModified();

  struct Case {
    std::string filter;
    QStringList captions;
  };
  const Case cases[] = {
      {"Нормальные алгорифмы Дивере (*.nma)|*.nma|Все файлы (*.*)|*.*",
       {"Нормальные алгорифмы Дивере (*.nma)", "Все файлы (*.*)"}},
      {"Текстовые файлы (*.txt)|*.txt|Все файлы|*.*", {"Текстовые файлы (*.txt)", "Все файлы"}},
      {"Текстовые файлы|*.txt|Все файлы|*.*", {"Текстовые файлы", "Все файлы"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    QtDialogs dialogs;
    FileDialogRequest r;
    r.Title = "Загрузить программу из текстового файла";
    r.Filter = c.filter;
    r.FilterIndex = 2;  // all files
    r.InitialDir = dir.path().toStdString();
    QStringList captions, texts, headings;
    QString folderType, fileSize, fileDate;
    // Ready once both the folder and the file are listed.
    auto listsBoth = [](QFileDialog* d) {
      auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      return view && view->model()->rowCount(view->rootIndex()) == 2;
    };
    WhenFileDialogIsShown([&](QFileDialog* d) {
      d->setViewMode(QFileDialog::Detail);
      QApplication::processEvents();
      if (auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < types->count(); ++i) captions << types->itemText(i);
      for (auto* label : d->findChildren<QLabel*>()) texts << label->text();
      for (auto* button : d->findChildren<QPushButton*>()) texts << button->text();
      auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
      const QAbstractItemModel* m = tree->model();
      for (int col = 0; col < m->columnCount(tree->rootIndex()); ++col) headings << m->headerData(col, Qt::Horizontal).toString();
      for (int row = 0; row < m->rowCount(tree->rootIndex()); ++row) {
        const QModelIndex name = m->index(row, 0, tree->rootIndex());
        if (name.data().toString() == QStringLiteral("папка")) folderType = name.siblingAtColumn(2).data().toString();
        if (name.data().toString() == QStringLiteral("три.txt")) {
          fileSize = name.siblingAtColumn(1).data().toString();
          fileDate = name.siblingAtColumn(3).data().toString();
        }
      }
      Shoot(d, "divere_open_dialog.png");
      d->reject();
    }, listsBoth);
    EXPECT_EQ(dialogs.OpenFile(r), std::nullopt);
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(headings, (QStringList{"Имя", "Размер", "Тип", "Дата изменения"}));
    EXPECT_EQ(folderType, QStringLiteral("Папка"));
    EXPECT_EQ(fileSize, QStringLiteral("3 байта"));
    EXPECT_EQ(fileDate, QLocale(QLocale::Russian, QLocale::Russia).toString(modified, QLocale::ShortFormat));
    EXPECT_TRUE(texts.contains(QStringLiteral("&Открыть")) || texts.contains(QStringLiteral("Открыть")))
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Отмена"))) << texts.join(" | ").toStdString();
    for (const char* english : {"Look in:", "File name:", "Files of type:", "Open", "&Open", "Cancel"})
      EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
  }
}

TEST(QtDialogs, SaveDialogTakesTheRequest) {
  QtDialogs dialogs;
  FileDialogRequest r;
  r.Title = "Сохранить задачу";
  r.Filter = "Задачи|*.nma|Все файлы|*.*";
  r.InitialDir = "/tmp";
  r.FileName = "задача";
  r.DefaultExt = "nma";
  r.OverwritePrompt = true;
  QString title, suffix, filter;
  bool confirms = false;
  WhenFileDialogIsShown([&](QFileDialog* d) {
    title = d->windowTitle();
    suffix = d->defaultSuffix();
    filter = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
    confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
    d->reject();
  });
  EXPECT_EQ(dialogs.SaveFile(r), std::nullopt);
  EXPECT_EQ(title, QStringLiteral("Сохранить задачу"));
  EXPECT_EQ(suffix, QStringLiteral("nma"));
  EXPECT_EQ(filter, QStringLiteral("Задачи"));
  EXPECT_TRUE(confirms);
}

// The filter the user chose comes back with the name, by its place in the
// request's list.
TEST(QtDialogs, SaveDialogSaysWhichFilterWasChosen) {
  QTemporaryDir dir;
  QtDialogs dialogs;
  int chosen = 0;
  FileDialogRequest r;
  r.Filter = "Текст (UTF-8)|*.txt|Текст (CP1251)|*.txt|Страницы HTML|*.htm;*.html";
  r.ChosenFilter = &chosen;
  WhenFileDialogIsShown([&](QFileDialog* d) {
    d->selectNameFilter(d->nameFilters()[1]);
    d->selectFile(dir.filePath(QStringLiteral("p.txt")));
    QMetaObject::invokeMethod(d, "accept");  // as the dialog's own button does
    if (d->isVisible()) d->reject();
  });
  EXPECT_EQ(dialogs.SaveFile(r), std::filesystem::path(dir.filePath(QStringLiteral("p.txt")).toStdString()));
  EXPECT_EQ(chosen, 2);
}

// A name the dialog may not return (a folder that does not exist, a file the
// user may not write, a file to open that is not there) is refused when the
// dialog has returned, saying why; the dialog then opens again in the same
// folder with the same name.
TEST(QtDialogs, ARefusedNameIsOfferedAgainInTheSameFolder) {
  QTemporaryDir dir;
  const QString readOnly = dir.filePath("только-чтение.txt");
  {
    QFile f(readOnly);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadUser);
  struct Case {
    QString name;
    bool save;
    QString warning;
  };
  const Case cases[] = {
      {"нет/такой/папки.txt", true, "Папка '" + dir.filePath("нет/такой") + "' не существует."},
      {readOnly, true, "Файл '" + readOnly + "' доступен только для чтения."},
      {dir.filePath("нет-такого.txt"), false, "Файл '" + dir.filePath("нет-такого.txt") + "' не найден."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    QtDialogs dialogs;
    FileDialogRequest r;
    r.Title = "Экспорт";
    r.InitialDir = dir.path().toStdString();
    r.PathMustExist = true;
    r.NoReadOnlyReturn = c.save;
    r.FileMustExist = !c.save;
    QString warning, againFolder, againName;
    WhenFileDialogIsShown([&](QFileDialog* d) {
      // As typed: selectFile() leaves the field alone while it has the focus.
      d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.name);
      WhenBoxIsActive([&](QMessageBox* box) {
        warning = box->text();
        WhenFileDialogIsShown([&](QFileDialog* again) {
          againFolder = again->directory().absolutePath();
          againName = again->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
          again->reject();
        });
        box->accept();
      });
      QMetaObject::invokeMethod(d, "accept");  // as the dialog's own button does
    });
    EXPECT_EQ(c.save ? dialogs.SaveFile(r) : dialogs.OpenFile(r), std::nullopt);
    EXPECT_EQ(warning, c.warning);
    const QFileInfo chosen(QDir(dir.path()), c.name);
    EXPECT_EQ(againName, chosen.fileName());
    if (chosen.absoluteDir().exists()) {
      EXPECT_EQ(againFolder, chosen.absolutePath());
    }
  }
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Qt lists no file whose name is not UTF-8; the open dialog lists such a
// task under its CP1251 reading and opens it by its bytes, whether it is
// chosen by a click and Open, by its name typed, or by a double click.
TEST(QtDialogs, TheOpenDialogListsAndOpensFilesNamedInCp1251) {
  QTemporaryDir dir;
  const std::filesystem::path folder = dir.path().toStdString();
  const std::filesystem::path task = folder / "\xD2\xE5\xF1\xF2.nma";  // "Тест.nma" in CP1251
  for (const std::filesystem::path& p : {task, folder / "a.nma", folder / "\xE1.txt"}) std::ofstream(p) << "x";
  enum class Way { ClickAndOpen, TypedName, DoubleClick };
  for (const Way way : {Way::ClickAndOpen, Way::TypedName, Way::DoubleClick}) {
    SCOPED_TRACE(static_cast<int>(way));
    QtDialogs dialogs;
    FileDialogRequest r;
    r.Title = "Загрузка задачи";
    r.Filter = "Нормальные алгорифмы Дивере (*.nma)|*.nma|Все файлы (*.*)|*.*";
    r.InitialDir = folder;
    r.FileMustExist = r.PathMustExist = true;
    QStringList listed;
    // Ready once the folder's listing, which comes in the background, holds
    // both tasks (the one named in CP1251 is listed apart from it).
    auto listsBothTasks = [](QFileDialog* d) {
      auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      return view && view->model()->rowCount(view->rootIndex()) == 2;
    };
    WhenFileDialogIsShown([&](QFileDialog* d) {
      d->setViewMode(QFileDialog::List);
      auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
      QAbstractItemModel* m = view->model();
      QModelIndex shown;
      for (int row = 0; row < m->rowCount(view->rootIndex()); ++row) {
        const QModelIndex i = m->index(row, 0, view->rootIndex());
        listed << i.data().toString();
        if (i.data().toString() == QStringLiteral("Тест.nma")) shown = i;
      }
      if (way == Way::ClickAndOpen) {
        Shoot(d, "divere_open_dialog_cp1251.png");
        view->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
        if (open && open->isEnabled()) open->click();
      } else if (way == Way::TypedName) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setText(QStringLiteral("Тест.nma"));
        QTest::keyClick(edit, Qt::Key_Return);
      } else {
        view->doItemsLayout();
        view->scrollTo(shown);
        const QPoint at = view->visualRect(shown).center();
        EXPECT_TRUE(view->viewport()->rect().contains(at));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
      }
      if (d->isVisible()) d->reject();
    }, listsBothTasks);
    EXPECT_EQ(dialogs.OpenFile(r), task);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"a.nma", "Тест.nma"}));
  }
  std::filesystem::remove_all(folder);  // Qt's own removal passes over such names
}

// With a desktop's native dialog (QT_QPA_PLATFORMTHEME=gtk3, run so by
// native_dialogs.sh) a refused name is said why and offered again too: the
// check runs after the dialog has returned. The dialog's own Enter key,
// pressed through the X server, accepts the name it was opened with.
TEST(NativeDialogs, ARefusedNameIsOfferedAgain) {
  if (qgetenv("DIVERE_NATIVE_DIALOGS") != "1")
    GTEST_SKIP() << "runs under a desktop's native dialogs (tests/platform/native_dialogs.sh)";
  QTemporaryDir dir;
  const QString readOnly = dir.filePath("только-чтение.txt");
  {
    QFile f(readOnly);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadUser);
  QtDialogs dialogs;
  FileDialogRequest r;
  r.Title = "Сохранить программу в текстовом файле";
  r.Filter = "Текстовые файлы|*.txt|Все файлы|*.*";
  r.InitialDir = dir.path().toStdString();
  r.FileName = "только-чтение.txt";
  r.PathMustExist = r.NoReadOnlyReturn = true;
  bool native = false;
  QString warning, againFolder;
  QStringList againSelected;
  WhenFileDialogIsShown([&](QFileDialog* d) {
    native = d->findChild<QListView*>() == nullptr;
    WhenBoxIsActive([&](QMessageBox* box) {
      warning = box->text();
      WhenFileDialogIsShown([&](QFileDialog* again) {
        againFolder = again->directory().absolutePath();
        againSelected = again->selectedFiles();
        again->reject();
      });
      box->accept();
    });
    QProcess::startDetached(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name", d->windowTitle(),
                                                        "windowfocus", "--sync", "key", "Return"});
  });
  EXPECT_EQ(dialogs.SaveFile(r), std::nullopt);
  EXPECT_TRUE(native) << "the dialog was not the desktop's";
  EXPECT_EQ(warning, "Файл '" + readOnly + "' доступен только для чтения.");
  EXPECT_EQ(againFolder, dir.path());
  EXPECT_EQ(againSelected, QStringList{readOnly});
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(QtDialogs, QtRussianTranslationLoads) {
  ASSERT_TRUE(InstallQtRussianTranslation(*QCoreApplication::instance()));
  // A text of Qt's own dialogs comes out in Russian.
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

TEST(FakeDialogs, RecordsAndAnswersAsTold) {
  FakeDialogs fake;
  Dialogs& dialogs = fake;
  fake.Answers = {DialogButton::No};
  EXPECT_EQ(dialogs.MessageBox(MessageKind::Warning, "q?", MessageButtons::YesNoCancel), DialogButton::No);
  // Without an answer: the default button.
  EXPECT_EQ(dialogs.MessageBox(MessageKind::Warning, "q?", MessageButtons::YesNo, DialogButton::No), DialogButton::No);
  EXPECT_EQ(dialogs.MessageBox(MessageKind::Error, "e"), DialogButton::Ok);
  ASSERT_EQ(fake.Messages.size(), 3u);
  EXPECT_EQ(fake.Messages[0].Default, DialogButton::Yes);
  EXPECT_EQ(fake.Messages[2].Kind, MessageKind::Error);

  fake.OpenAnswers = {std::filesystem::path("/x/a.nma")};
  FileDialogRequest r;
  r.Title = "t";
  EXPECT_EQ(dialogs.OpenFile(r), std::filesystem::path("/x/a.nma"));
  EXPECT_EQ(dialogs.OpenFile(r), std::nullopt);
  EXPECT_EQ(dialogs.SaveFile(r), std::nullopt);
  EXPECT_EQ(fake.OpenRequests.size(), 2u);
  EXPECT_EQ(fake.SaveRequests.size(), 1u);
}

}  // namespace
}  // namespace divere
