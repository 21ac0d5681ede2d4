/*
 * Centres top-level windows in the available area of a screen, optionally first sizing them so
 * that the outer frame measures a given size. CentreWhenShown centres at once, then again after
 * the event loop turns, when the window system has reported the frame.
 */
#include "info/window_place.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace divere {

void CentreOnScreen(QWidget* window, QSize outer) {
  if (outer.isValid()) {
    // Frame size minus client size is the border that the window system adds. Until the window is
    // shown it may not be known yet, which is why the deferred call repeats the work.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    window->resize(outer - frame);
  }
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : window;
  QScreen* screen = owner->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize size = window->frameGeometry().size();
  window->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
}

void CentreWhenShown(QWidget* window, QSize outer) {
  CentreOnScreen(window, outer);
  // The QPointer turns null if the window is destroyed first. The lambda then does nothing, and it
  // also skips a window that was hidden again.
  QTimer::singleShot(0, window, [w = QPointer<QWidget>(window), outer] {
    if (w && w->isVisible()) CentreOnScreen(w, outer);
  });
}

}  // namespace divere
