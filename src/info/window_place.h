#pragma once
// Placing the information windows: centred on the screen, as they are
// whenever they are shown.

#include <QSize>

class QWidget;

namespace divere {

// Centres a top-level window's frame in the available area of the screen it
// belongs to (its owner's screen when it has an owner). With `outer`, the
// window is first sized so that its frame measures `outer`; the frame is
// known once the window system has shown the window.
void CentreOnScreen(QWidget* window, QSize outer = {});

// Centres the window now and once more when its frame is known.
void CentreWhenShown(QWidget* window, QSize outer = {});

}  // namespace divere
