// "Справка" (F1) and "О программе" (Ctrl+F1) in the main window show the
// help window and the about box modally.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>

#include "info/about_box.h"
#include "info/help_form.h"
#include "info/zq_rich_edit.h"
#include "main/main_form.h"
#include "platform/fake_dialogs.h"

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

}  // namespace
}  // namespace divere
