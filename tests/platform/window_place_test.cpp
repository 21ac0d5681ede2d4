// Where windows go: the designed frame where it fits, otherwise moved into
// the screen's available area and then shrunk to it; centred windows centred
// again at every showing. On the offscreen desktop of 1280 x 1024, whose
// window system reports a frame at once; the frame reported later by a
// window manager is the end-to-end test's.

#include "platform/window_place.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace divere {
namespace {

TEST(WindowPlace, FitFrameMovesThenShrinks) {
  const QRect screen(0, 0, 1024, 768);
  const struct {
    const char* what;
    QRect frame, fitted;
  } cases[] = {
      {"fits", QRect(641, 190, 351, 351), QRect(641, 190, 351, 351)},
      {"past the right edge: moved left", QRect(641, 190, 551, 351), QRect(473, 190, 551, 351)},
      {"above the top: moved down", QRect(75, -62, 874, 640), QRect(75, 0, 874, 640)},
      {"taller than the screen: at its top, shrunk", QRect(75, -62, 874, 1280), QRect(75, 0, 874, 768)},
      {"larger both ways", QRect(-10, 20, 2000, 900), QRect(0, 0, 1024, 768)},
  };
  for (const auto& c : cases) EXPECT_EQ(FitFrame(c.frame, screen), c.fitted) << c.what;
  // A screen whose available area does not start at the origin.
  EXPECT_EQ(FitFrame(QRect(0, 0, 300, 200), QRect(100, 30, 900, 700)), QRect(100, 30, 300, 200));
}

class WindowPlaceTest : public ::testing::Test {
 protected:
  QRect Available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(WindowPlaceTest, DesignedFrameWhereItFitsMovedAndShrunkWhereNot) {
  ASSERT_EQ(Available().size(), QSize(1280, 1024));
  const struct {
    const char* what;
    QSize outer;
    QPoint at;
    QRect frame;
  } cases[] = {
      {"fits", QSize(551, 351), QPoint(641, 190), QRect(641, 190, 551, 351)},
      {"past the bottom right", QSize(551, 351), QPoint(900, 800), QRect(729, 673, 551, 351)},
      {"larger than the screen", QSize(1500, 1100), QPoint(100, 100), QRect(0, 0, 1280, 1024)},
  };
  for (const auto& c : cases) {
    QWidget w;
    PlaceWindow(&w, WindowDesign{c.outer, c.at, false});
    w.show();
    EXPECT_EQ(w.frameGeometry(), c.frame) << c.what;
    // The client area is the frame less what the window system adds.
    const QMargins m = w.windowHandle()->frameMargins();
    EXPECT_EQ(w.size(), c.frame.size().shrunkBy(m)) << c.what;
    // Shown again, it stays where it is.
    w.hide();
    w.move(10, 10);
    w.show();
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(10, 10)) << c.what;
  }
}

TEST_F(WindowPlaceTest, CentredWindowsAreCentredWheneverShown) {
  QWidget owner;
  QWidget box(&owner, Qt::Dialog);
  box.setFixedSize(421, 343);
  PlaceWindow(&box, WindowDesign{QSize(), std::nullopt, true});
  for (int showing = 0; showing < 2; ++showing) {
    box.show();
    const QRect frame = box.frameGeometry();
    EXPECT_EQ(box.size(), QSize(421, 343));
    EXPECT_LE(std::abs((frame.left() - Available().left()) - (Available().right() - frame.right())), 1) << showing;
    EXPECT_LE(std::abs((frame.top() - Available().top()) - (Available().bottom() - frame.bottom())), 1) << showing;
    box.hide();
    box.move(0, 0);
  }
  // A window that cannot be as small as the screen keeps its smallest size,
  // its top-left corner (and so its title) on the screen.
  QWidget large;
  large.setMinimumSize(1400, 300);
  PlaceWindow(&large, WindowDesign{QSize(1500, 400), std::nullopt, false});
  large.show();
  EXPECT_EQ(large.width(), 1400);
  EXPECT_EQ(large.frameGeometry().left(), Available().left());
}

}  // namespace
}  // namespace divere
