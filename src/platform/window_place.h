#pragma once
// Where a top-level window goes on the screen, and how large it is there.
//
// A window has a designed outer size (its frame's) and place, or is centred.
// It keeps them where they fit into the available area of the screen its
// owner (the main window) is on; otherwise it is moved into that area, and
// then shrunk to it. The window manager's frame becomes known only after the
// window is shown, with the first move or resize that reports it: the window
// is placed again then, so that the frame, not the client area, has the
// designed size and place. Where no window manager draws a frame, the client
// area has them.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace divere {

struct WindowDesign {
  // The frame's size as designed; empty: the window keeps its own size.
  QSize outer;
  // The frame's top-left as designed, from the screen's top-left corner;
  // none: centred on the screen.
  std::optional<QPoint> at;
  // Placed afresh whenever it is shown (a box centred on the screen), not
  // only the first time; the designed size holds for the first showing.
  bool everyShow = false;
};

// The frame a window gets on a screen whose available area is `available`:
// `frame` where it fits, otherwise moved into the area, then shrunk to it.
QRect FitFrame(const QRect& frame, const QRect& available);

// Places `window` by `design` when it is shown, and again when its frame is
// first reported. Called once, when the window is made.
void PlaceWindow(QWidget* window, const WindowDesign& design);

// For a window that places itself when shown: centres it now, the frame
// sized `outer` when given, and again when its frame is first reported.
void CentreWhenShown(QWidget* window, QSize outer = {});

}  // namespace divere
