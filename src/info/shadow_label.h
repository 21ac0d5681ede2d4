#pragma once
// A label that draws its caption over a shadow of itself: the same text one
// pixel up and to the left in the button-highlight colour, which makes it
// look embossed on a button-face background. A CR LF pair in the caption
// breaks the line.

#include <QLabel>

namespace divere {

class TShadowLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace divere
