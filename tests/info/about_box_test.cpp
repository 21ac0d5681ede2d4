// The about box: its controls in their places, the shadowed title, the lines
// filled at creation, and the OK button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

#include "info/about_box.h"
#include "info/about_lines.h"
#include "info/build_settings.h"
#include "info/shadow_label.h"
#include "info/zq_url_label.h"

namespace divere {
namespace {

class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box = std::make_unique<TAboutBox>();
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QApplication::processEvents();
  }

  std::unique_ptr<TAboutBox> box;
};

TEST_F(AboutBoxTest, WindowAsDesigned) {
  EXPECT_EQ(box->windowTitle(), QStringLiteral("О программе"));
  EXPECT_EQ(box->size(), QSize(421, 343));
  EXPECT_EQ(box->minimumSize(), box->maximumSize());  // a dialog border: no resizing
  const QRect screen = box->screen()->availableGeometry();
  EXPECT_LE((box->frameGeometry().center() - screen.center()).manhattanLength(), 2);
  EXPECT_EQ(TAboutBox::HelpContext, 10);
}

// Every control in the panel, top to bottom, with its caption.
TEST_F(AboutBoxTest, ControlsTopToBottom) {
  struct Control {
    QWidget* widget;
    const char* name;
    const char* caption;  // nullptr: no caption to compare
  };
  const Control controls[] = {
      {box->ProgramIcon, "ProgramIcon", nullptr},
      {box->RobotsLabel, "RobotsLabel", "Нормальные алгорифмы \r\nА.А. Дивере"},
      {box->ProductName, "ProductName", "Программа-тренажер для  изучения универсального исполнителя."},
      {box->Version, "Version", nullptr},
      {box->Licence, "Licence", ""},
      {box->Bevel2, "Bevel2", nullptr},
      {box->Label1, "Label1", "E-mail:"},
      {box->Label2, "Label2", "Web:"},
      {box->Bevel1, "Bevel1", nullptr},
      {box->OSLabel, "OSLabel", nullptr},
      {box->MemLabel, "MemLabel", nullptr},
      {box->OKButton, "OKButton", "ОК"},
  };
  const QRect panel = box->Panel1->rect();
  int previousTop = -1;
  for (const Control& c : controls) {
    EXPECT_EQ(c.widget->objectName(), QString::fromLatin1(c.name));
    EXPECT_EQ(c.widget->parentWidget(), box->Panel1) << c.name;
    EXPECT_TRUE(c.widget->isVisible()) << c.name;
    EXPECT_TRUE(panel.contains(c.widget->geometry())) << c.name;
    EXPECT_GT(c.widget->y(), previousTop) << c.name;
    previousTop = c.widget->y();
    if (!c.caption) continue;
    const QString caption = QString::fromUtf8(c.caption);
    if (auto* label = qobject_cast<QLabel*>(c.widget)) {
      EXPECT_EQ(label->text(), caption) << c.name;
    } else if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
      EXPECT_EQ(button->text(), caption) << c.name;
    }
  }
  // The links sit to the right of their labels, on their lines.
  EXPECT_EQ(box->zqURLLabel1->y(), box->Label1->y());
  EXPECT_EQ(box->zqURLLabel2->y(), box->Label2->y());
  EXPECT_GT(box->zqURLLabel1->x(), box->Label1->x() + box->Label1->sizeHint().width());
  EXPECT_GT(box->zqURLLabel2->x(), box->Label2->x() + box->Label2->sizeHint().width());
  EXPECT_EQ(box->ProgramIcon->pixmap().size(), QSize(32, 32));
  EXPECT_TRUE(box->ProductName->wordWrap());
  EXPECT_TRUE(box->Licence->wordWrap());
  EXPECT_FALSE(box->OKButton->icon().isNull());
}

TEST_F(AboutBoxTest, LinksFromTheBuildSettings) {
  EXPECT_EQ(box->zqURLLabel1->Protocol, TInternetProtocol::ipMail);
  EXPECT_EQ(box->zqURLLabel1->text(), QString::fromUtf8(kAuthorMail));
  EXPECT_EQ(box->zqURLLabel1->toolTip(), QStringLiteral("Написать письмо автору"));
  EXPECT_EQ(box->zqURLLabel2->Protocol, TInternetProtocol::ipWWW);
  EXPECT_EQ(box->zqURLLabel2->text(), QString::fromUtf8(kAuthorWeb));
  EXPECT_EQ(box->zqURLLabel2->toolTip(), QStringLiteral("Сайт автора"));
  for (TzqURLLabel* link : {box->zqURLLabel1, box->zqURLLabel2}) {
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // The whole address is visible.
    EXPECT_GE(link->width(), link->sizeHint().width());
  }
}

TEST_F(AboutBoxTest, LinesFilledAtCreation) {
  EXPECT_TRUE(QString::fromUtf8(kProgramVersion).contains(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)+$"))));
  EXPECT_EQ(box->VersionString, QString::fromUtf8(kProgramVersion));
  EXPECT_EQ(box->Version->text(), QStringLiteral("Версия ") + QString::fromUtf8(kProgramVersion));
  // The system line, broken at blanks only, each line in the label's width
  // (but a single word wider than it).
  const QString os = box->OSLabel->text();
  EXPECT_EQ(QString(os).replace(u'\n', u' '), SystemCaption(box->System));
  EXPECT_FALSE(box->OSLabel->wordWrap());
  for (const QString& line : os.split(u'\n'))
    if (line.contains(u' ')) EXPECT_LE(box->OSLabel->fontMetrics().horizontalAdvance(line), box->OSLabel->width()) << line.toStdString();
  EXPECT_EQ(box->MemLabel->text(), MemoryCaption(box->System.AvailablePhysicalMemory));
  // Read once: showing the box again shows the same lines.
  const QString memory = box->MemLabel->text();
  box->hide();
  box->show();
  EXPECT_EQ(box->MemLabel->text(), memory);
}

// Navy Arial bold, 24 pixels, centred, with a one-pixel shadow towards the
// upper left: in the button-highlight colour where it shows on the window's
// colour, otherwise in a darker colour of the palette.
TEST_F(AboutBoxTest, ShadowedNavyTitle) {
  TShadowLabel* title = box->RobotsLabel;
  EXPECT_EQ(title->font().family(), QStringLiteral("Arial"));
  EXPECT_TRUE(title->font().bold());
  EXPECT_EQ(title->font().pixelSize(), 24);
  EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);

  auto palette = [](QColor window, QColor light, QColor mid) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Light, light);
    p.setColor(QPalette::Mid, mid);
    return p;
  };
  // The button face of the classic palette, and a light grey window.
  const QColor white(255, 255, 255), grey(160, 160, 160);
  EXPECT_EQ(TShadowLabel::ShadowColour(palette(QColor(212, 208, 200), white, grey)), white);
  EXPECT_EQ(TShadowLabel::ShadowColour(palette(QColor(239, 239, 239), white, grey)), grey);
  EXPECT_EQ(TShadowLabel::ShadowColour(palette(white, white, grey)), grey);
  EXPECT_EQ(TShadowLabel::ShadowColour(palette(QColor(40, 40, 40), white, grey)), white);

  title->setPalette(palette(QColor(239, 239, 239), white, grey));
  QPalette navyText = title->palette();
  navyText.setColor(QPalette::WindowText, QColor(0, 0, 128));
  title->setPalette(navyText);
  const QImage image = title->grab().toImage();
  const QColor navy(0, 0, 128);
  const QColor light = TShadowLabel::ShadowColour(title->palette());
  ASSERT_EQ(light, grey);
  QRect text, shadow;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == navy) text |= QRect(x, y, 1, 1);
      if (c == light) shadow |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(text.isEmpty());
  ASSERT_FALSE(shadow.isEmpty());
  EXPECT_EQ(shadow.topLeft(), text.topLeft() - QPoint(1, 1));
  // Two lines, centred in the label.
  EXPECT_GT(text.height(), 40);
  EXPECT_LE(std::abs((text.left() + text.right()) - (image.width() - 1)), 4);
}

TEST_F(AboutBoxTest, OkClosesTheBox) {
  box->hide();
  QTimer::singleShot(0, box.get(), [this] {
    EXPECT_TRUE(box->isVisible());
    QTest::mouseClick(box->OKButton, Qt::LeftButton);
  });
  EXPECT_EQ(box->exec(), QDialog::Accepted);
  EXPECT_FALSE(box->isVisible());
}

// Leaves a picture of the box in the folder named by DIVERE_SHOT_DIR, for a
// person to look at.
TEST_F(AboutBoxTest, Picture) {
  const QString dir = qEnvironmentVariable("DIVERE_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "set DIVERE_SHOT_DIR to a folder to get the picture";
  EXPECT_TRUE(box->grab().save(QDir(dir).filePath(QStringLiteral("about.png"))));
}

}  // namespace
}  // namespace divere
