#include "textview/zq_draw_frame.h"

#include <QBrush>
#include <QPainter>

namespace divere {

void ZqFillRect(QPainter& p, const ZqRect& r, const QBrush& brush) {
  if (r.IsEmpty()) return;
  p.fillRect(r.ToQRect(), brush);
}

void ZqLine(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color) {
  // Filled one-pixel rectangles rather than QPainter::drawLine: they cover
  // exactly the intended pixels whatever pen, antialiasing or line-end rules
  // the painter carries.
  ZqRect r;
  if (y1 == y2) {
    if (x1 == x2) return;
    r = x2 > x1 ? ZqRect{x1, y1, x2, y1 + 1} : ZqRect{x2 + 1, y1, x1 + 1, y1 + 1};
  } else if (x1 == x2) {
    r = y2 > y1 ? ZqRect{x1, y1, x1 + 1, y2} : ZqRect{x1, y2 + 1, x1 + 1, y1 + 1};
  } else {
    return;
  }
  p.fillRect(r.ToQRect(), color);
}

namespace {

// A pen position with MoveTo/LineTo: each segment leaves out its end point,
// which the next segment of the same polyline then starts on.
class Pen {
 public:
  Pen(QPainter& p, QColor color) : p_(p), color_(color) {}
  Pen& MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
    return *this;
  }
  Pen& LineTo(int x, int y) {
    ZqLine(p_, x_, y_, x, y, color_);
    return MoveTo(x, y);
  }

 private:
  QPainter& p_;
  QColor color_;
  int x_ = 0;
  int y_ = 0;
};

struct FrameColours {
  QRgb c0, c1, c2, c3;  // outer top-left, inner top-left, inner bottom-right, outer bottom-right
};

}  // namespace

void DrawFrame(QPainter& p, const ZqRect& r, int kind) {
  static constexpr FrameColours kSunken{0x808080, 0x000000, 0xD0D0D0, 0xFFFFFF};
  static constexpr FrameColours kFlat{0xFFFFFF, 0, 0, 0x808080};
  const FrameColours* c = nullptr;
  if (kind == kFrameSunken)
    c = &kSunken;
  else if (kind == kFrameFlat)
    c = &kFlat;
  else
    return;

  const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
  Pen(p, QColor::fromRgb(c->c0)).MoveTo(L, B - 1).LineTo(L, T).LineTo(R, T);
  if (kind == kFrameSunken) {
    Pen(p, QColor::fromRgb(c->c1)).MoveTo(L + 1, B).LineTo(L + 1, T + 1).LineTo(R, T + 1);
    Pen(p, QColor::fromRgb(c->c2)).MoveTo(L + 1, B - 2).LineTo(R - 2, B - 2).LineTo(R - 2, T + 1);
  }
  Pen(p, QColor::fromRgb(c->c3)).MoveTo(L, B - 1).LineTo(R - 1, B - 1).LineTo(R - 1, T);
}

}  // namespace divere
