#pragma once
// The gutter: a strip at the left of the text view, painted in its own colour
// with two separator lines at its right edge; the application may draw into
// each line's part of it (OnGutterDraw).

#include <QColor>

#include "textview/zq_draw_frame.h"

class QPainter;

namespace divere {

class TzqCustomMemo;

class TzqGutter {
 public:
  explicit TzqGutter(TzqCustomMemo* memo);

  TzqCustomMemo* Memo;
  int Left = 2;
  int Top = 2;
  int Width = 0;   // always the memo's GutterWidth
  int Height = 0;  // the text area's height, set before every paint
  QColor Color;

  // Sets Left (0), Top (1), Width (2) or Height (3); other indices do nothing.
  void SetGeometry(int index, int value);
  ZqRect GetRect() const { return ZqRect{Left, Top, Left + Width, Top + Height}; }
  void Invalidate();
  void Paint(QPainter& p);
};

}  // namespace divere
