#pragma once

#include <QPushButton>

namespace divere {

// A push button of the tool windows: named for tests, with its hint, and never
// pressed by Enter in a field of the window.
inline QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setAutoDefault(false);
  return b;
}

}  // namespace divere
