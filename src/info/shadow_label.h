#pragma once
// A label that draws its caption over a shadow of itself: the same text one
// pixel up and to the left in the button-highlight colour, which makes it
// look embossed on a button-face background. Where that colour hardly
// differs from the window's (a light palette), the shadow takes a darker
// colour of the palette instead, so that it shows. A CR LF pair in the
// caption breaks the line.

#include <QLabel>

namespace divere {

class TShadowLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

  // The colour of the shadow on a window of the palette.
  static QColor ShadowColour(const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace divere
