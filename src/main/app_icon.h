#pragma once
// The program's icon, drawn in code in the program's own colours: the pale
// yellow work string, the green row about to fire and the navy arrow of the
// program table.

#include <QIcon>
#include <QImage>

namespace divere {

// The icon at size × size pixels, transparent around its rounded square.
QImage AppIconImage(int size);
// Every size the desktop asks for.
QIcon AppIcon();

}  // namespace divere
