#pragma once
// Pixel-exact drawing helpers of the text view: the rectangle type used by its
// geometry, straight pen lines with the end point left out, and DrawFrame, the
// border drawn around the control and around the scroll bars' parts.

#include <QColor>
#include <QRect>

class QBrush;
class QPainter;

namespace divere {

// A rectangle given by its four edges. Right and Bottom lie one pixel past the
// last column and row: a filled ZqRect covers the pixels Left..Right-1 and
// Top..Bottom-1, and its width is Right - Left. (Hit tests of the scroll bars
// count Right and Bottom as inside; that is their own rule, see
// zq_int_scroll_bar.h.) QRect keeps x/y/width/height and its right()/bottom()
// are inclusive, so all edge arithmetic stays in ZqRect and only the final
// conversion, QRect(Left, Top, Right - Left, Bottom - Top), goes to Qt.
struct ZqRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  // True when it covers no pixel (Right <= Left or Bottom <= Top).
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }

  QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  operator QRect() const { return ToQRect(); }
  static ZqRect FromQRect(const QRect& r) {
    return ZqRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
  }

  friend bool operator==(const ZqRect&, const ZqRect&) = default;
};

// Fills the pixels of `r` (Left..Right-1, Top..Bottom-1) with `brush`; an empty
// rectangle fills nothing. The brush's pattern is aligned to the painter's
// brush origin, as a pattern brush is aligned to the canvas origin.
void ZqFillRect(QPainter& p, const ZqRect& r, const QBrush& brush);

// A horizontal or vertical pen line one pixel wide from (x1, y1) towards
// (x2, y2): it covers the start point and stops one pixel short of the end
// point, so a line from a point to itself draws nothing. Lines that are
// neither horizontal nor vertical are not used by the text view and draw
// nothing.
void ZqLine(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color);

// The frame of kind 1 (sunken, two pixels: the control's own border) or
// kind 2 (flat, one pixel: white on the top and left, gray on the bottom and
// right; the scroll bars' buttons and thumb) inside `r`. Other kinds draw
// nothing.
//
// Kind 1 draws its inner dark line one pixel past the bottom edge at
// (Left + 1, Bottom); drawn on the whole control, that pixel falls outside
// the client area.
inline constexpr int kFrameSunken = 1;
inline constexpr int kFrameFlat = 2;
void DrawFrame(QPainter& p, const ZqRect& r, int kind);

}  // namespace divere
