#pragma once
// What is on the screen must be what a fresh paint of the same state draws.
// A view that forgets to repaint something leaves old pixels behind: rows of
// lines that went away, colours the text no longer has. This harness takes
// any widget, lets the repaints it asked for come, reads its pixels from the
// window's backing store (what the screen shows) and compares them, pixel for
// pixel, with the widget painted afresh. Tests give it a table of sequences
// of steps; after every step the two must be equal.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace divere::test {

// The widget's pixels as its window's backing store holds them, once the
// repaints asked for (and those they ask for in turn) have come.
inline QImage OnScreen(QWidget* view) {
  QTest::qWait(20);
  QWidget* window = view->window();
  const QPixmap shot = window->screen()->grabWindow(window->winId());
  const qreal ratio = shot.devicePixelRatio();
  const QRect place(view->mapTo(window, QPoint(0, 0)), view->size());
  const QRect pixels(qRound(place.x() * ratio), qRound(place.y() * ratio), qRound(place.width() * ratio),
                     qRound(place.height() * ratio));
  return shot.toImage().copy(pixels).convertToFormat(QImage::Format_RGB32);
}

// The widget painted afresh, as a whole.
inline QImage FreshPaint(QWidget* view) {
  return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Empty when the screen shows what a fresh paint draws; otherwise where the
// first difference is.
inline std::string ScreenDifference(QWidget* view) {
  const QImage screen = OnScreen(view);
  const QImage fresh = FreshPaint(view);
  if (screen.size() != fresh.size()) return "the sizes differ";
  for (int y = 0; y < fresh.height(); ++y)
    for (int x = 0; x < fresh.width(); ++x)
      if (screen.pixel(x, y) != fresh.pixel(x, y))
        return "stale pixel at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return {};
}

struct ScreenStep {
  std::string what;
  std::function<void()> act;
};

struct ScreenSequence {
  std::string name;
  // Brings the view into the state the steps start from; the screen must
  // already be current then.
  std::function<void()> setUp;
  std::vector<ScreenStep> steps;
};

// Runs each sequence and compares the screen with a fresh paint after its
// set-up and after every step.
inline void ExpectScreenCurrent(QWidget* view, const std::vector<ScreenSequence>& sequences) {
  for (const ScreenSequence& s : sequences) {
    SCOPED_TRACE(s.name);
    if (s.setUp) s.setUp();
    const std::string start = ScreenDifference(view);
    ASSERT_EQ(start, "") << "before the first step";
    for (const ScreenStep& step : s.steps) {
      step.act();
      EXPECT_EQ(ScreenDifference(view), "") << "after: " << step.what;
    }
  }
}

}  // namespace divere::test
