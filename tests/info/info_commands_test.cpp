// "Справка" (F1) and "О программе" (Ctrl+F1) in the main window show the
// help window and the about box modally.

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <memory>

#include "info/about_box.h"
#include "info/help_form.h"
#include "info/zq_rich_edit.h"
#include "main/check_set_win.h"
#include "main/main_form.h"
#include "main/task_book_win.h"
#include "platform/fake_dialogs.h"
#include "protocol/protocol_win.h"

namespace divere {
namespace {

class InfoCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The windows in the order the program makes them.
    form = std::make_unique<TMainForm>(dialogs);
    about = std::make_unique<TAboutBox>(form.get());
    help = std::make_unique<THelpForm>(form.get());
    form->AboutBox = about.get();
    form->HelpForm = help.get();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void TearDown() override {
    help.reset();
    about.reset();
    form.reset();
  }

  // Presses a key in the main window and tells which window was modal
  // while it ran; that window is then closed.
  QWidget* ModalAfter(int key, Qt::KeyboardModifiers modifiers) {
    // The offscreen platform leaves no window active after a modal one closes.
    form->activateWindow();
    if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); })) return nullptr;
    QWidget* modal = nullptr;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* shown = QApplication::activeModalWidget();
      if (!shown || !shown->isVisible()) return;
      modal = shown;
      watch.stop();
      shown->close();
    });
    watch.start();
    QTest::keyClick(form.get(), Qt::Key(key), modifiers);
    watch.stop();
    return modal;
  }

  FakeDialogs dialogs;
  std::unique_ptr<TMainForm> form;
  std::unique_ptr<TAboutBox> about;
  std::unique_ptr<THelpForm> help;
};

TEST_F(InfoCommandsTest, F1ShowsTheHelpWindowModally) {
  const QString page = help->zqHideRichEdit1->toPlainText();
  EXPECT_EQ(ModalAfter(Qt::Key_F1, Qt::NoModifier), help.get());
  EXPECT_FALSE(help->isVisible());
  // Again: the same page.
  EXPECT_EQ(ModalAfter(Qt::Key_F1, Qt::NoModifier), help.get());
  EXPECT_EQ(help->zqHideRichEdit1->toPlainText(), page);
  EXPECT_FALSE(page.isEmpty());
}

TEST_F(InfoCommandsTest, CtrlF1ShowsTheAboutBoxModally) {
  EXPECT_EQ(ModalAfter(Qt::Key_F1, Qt::ControlModifier), about.get());
  EXPECT_FALSE(about->isVisible());
}

// F1 in the windows beside the main one opens the help where it speaks of them.
TEST_F(InfoCommandsTest, F1OpensTheHelpAtTheSectionOfItsWindow) {
  static QTemporaryDir settings;  // the task book reads its settings; the user's stay untouched
  for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, settings.path());
  auto* protocol = new TProtocolWin(form.get());
  form->SetProtocolWin(protocol);
  form->TasksFolder = DIVERE_TASKS;
  form->CheckSetMI->trigger();
  form->TaskBookMI->trigger();
  form->ProtocolBtnClick();
  QScrollBar* bar = help->zqHideRichEdit1->verticalScrollBar();
  const std::pair<QWidget*, const char*> windows[] = {
      {form->CheckSetWin, "check"}, {form->TaskBookWin, "taskbook"}, {protocol, "protocol"}};
  for (const auto& [window, anchor] : windows) {
    ASSERT_TRUE(window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; })) << anchor;
    bar->setValue(0);
    int shownAt = -1;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* shown = QApplication::activeModalWidget();
      if (shown != help.get() || !shown->isVisible()) return;
      shownAt = bar->value();
      watch.stop();
      shown->close();
    });
    watch.start();
    QTest::keyClick(window, Qt::Key_F1);
    watch.stop();
    // Where the section's heading stands in the page.
    int top = -1;
    QTextDocument* doc = help->zqHideRichEdit1->document();
    for (QTextBlock b = doc->begin(); b.isValid() && top < 0; b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().anchorNames().contains(QString::fromLatin1(anchor)))
          top = qRound(doc->documentLayout()->blockBoundingRect(b).top());
    ASSERT_GT(top, 0) << anchor;
    EXPECT_NEAR(shownAt, std::min(top, bar->maximum()), 2) << anchor;
  }
}

// The help names every command of "Отладка" and every key of every menu,
// and its table of keys holds each of them.
TEST_F(InfoCommandsTest, HelpNamesEveryCommandAndKey) {
  const QString page = help->zqHideRichEdit1->toPlainText();
  const QString keys = page.mid(page.lastIndexOf(QStringLiteral("Все клавиши")));
  for (QAction* top : form->menuBar()->actions())
    for (QAction* a : top->menu()->actions()) {
      if (a->isSeparator() || a->text().size() <= 1) continue;  // the recent files' slots
      const QString caption = QStringLiteral("«") + a->text() + QStringLiteral("»");
      if (!a->shortcut().isEmpty()) {
        EXPECT_TRUE(keys.contains(a->shortcut().toString(QKeySequence::PortableText))) << a->text().toStdString();
        EXPECT_TRUE(keys.contains(caption)) << a->text().toStdString();
      }
      if (top->menu() == form->DebugMenu) {
        EXPECT_TRUE(page.contains(caption)) << a->text().toStdString();
      }
    }
}

}  // namespace
}  // namespace divere
