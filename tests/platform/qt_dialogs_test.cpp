#include "platform/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>

#include "platform/fake_dialogs.h"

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
    if (!box || (!box->isActiveWindow() && ++*tries < 200)) return;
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
  EXPECT_EQ(QtNameFilters("Задачи (*.nma)|*.nma|Все файлы|*.*"),
            (QStringList{"Задачи (*.nma)", "Все файлы (*.*)"}));
  EXPECT_EQ(QtNameFilters("Тексты|*.txt;*.text"), (QStringList{"Тексты (*.txt *.text)"}));
  EXPECT_TRUE(QtNameFilters("").isEmpty());
  EXPECT_TRUE(QtNameFilters("odd").isEmpty());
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
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    title = d->windowTitle();
    suffix = d->defaultSuffix();
    filter = d->selectedNameFilter();
    confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
    d->reject();
  });
  EXPECT_EQ(dialogs.SaveFile(r), std::nullopt);
  EXPECT_EQ(title, QStringLiteral("Сохранить задачу"));
  EXPECT_EQ(suffix, QStringLiteral("nma"));
  EXPECT_EQ(filter, QStringLiteral("Задачи (*.nma)"));
  EXPECT_TRUE(confirms);
}

// The save dialog does not accept a name in a folder that does not exist,
// nor a file the user may not write; it says why and stays open.
TEST(QtDialogs, SaveDialogRefusesWhatCannotBeWritten) {
  QTemporaryDir dir;
  const QString readOnly = dir.filePath("только-чтение.txt");
  {
    QFile f(readOnly);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadUser);
  const QStringList names = {dir.filePath("нет/такой/папки.txt"), readOnly};

  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    QtDialogs dialogs;
    FileDialogRequest r;
    r.Title = "Экспорт";
    r.PathMustExist = r.NoReadOnlyReturn = true;
    QString warning;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      d->selectFile(name);
      WhenBoxIsActive([&](QMessageBox* box) {
        warning = box->text();
        box->accept();
      });
      QMetaObject::invokeMethod(d, "accept");  // as the dialog's own button does
      stayedOpen = d->isVisible();
      d->reject();
    });
    EXPECT_EQ(dialogs.SaveFile(r), std::nullopt);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(warning.contains(QFileInfo(name).fileName()) || warning.contains(QStringLiteral("такой")))
        << warning.toStdString();
  }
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
