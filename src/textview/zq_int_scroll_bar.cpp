/*
 * Implements a self-drawn integer scroll bar that the owning view places and feeds through
 * SetParam, then asks to paint and to handle the mouse. Every part rectangle (buttons, track,
 * thumb, page areas) is worked out on each call from Left/Top/Width/Height, Total, Max and
 * Position, so nothing is cached between updates. A press records the pressed part in State.
 * Releasing a button or page area, or moving a dragged thumb, becomes a ScrollBy or ScrollPage
 * call on the owner, which then sets the new Position. The arrow and track bitmaps are built once
 * and shared by all bars.
 */
#include "textview/zq_int_scroll_bar.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <cmath>
#include <cstdint>
#include <limits>

namespace divere {

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kBlack(0, 0, 0);

constexpr int kMinThumb = 8;

// Clamps a 64-bit intermediate into int; used where a position plus an offset, or a difference of
// positions, could leave the int range.
int Saturate(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// Nearest integer, halves to the even neighbour; saturated to the int range.
int Rnd(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  const double f = std::floor(v);
  const double frac = v - f;
  std::int64_t n = static_cast<std::int64_t>(f);
  // Worked: 2.5 has floor 2 and frac 0.5 with n even, so it stays 2; 3.5 rounds to 4; -2.5 has
  // floor -3, which is odd, so it becomes -2.
  if (frac > 0.5 || (frac == 0.5 && (n % 2 != 0))) ++n;
  return Saturate(n);
}

// Point in rectangle with the right and bottom edges counted in. The empty
// rectangle of a bar without a thumb is never hit.
bool Hits(const ZqRect& r, int x, int y) {
  if (r == ZqRect{}) return false;
  return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
}

// --- shared bitmaps ---------------------------------------------------------

QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kSilver);
  return img;
}

void SetPixel(QImage& img, int x, int y) { img.setPixelColor(x, y, kBlack); }

// Pen line in the bitmap, end point left out.
void HLine(QImage& img, int x1, int x2, int y) {
  for (int x = x1; x < x2; ++x) SetPixel(img, x, y);
}
void VLine(QImage& img, int x, int y1, int y2) {
  for (int y = y1; y < y2; ++y) SetPixel(img, x, y);
}

// Built once, on the first Bitmaps() call, through the function-local static: an 8x8 silver and
// white checker for the track, and black triangles on silver for the four arrow glyphs.
struct SharedBitmaps {
  QImage track, up, down, left, right;

  SharedBitmaps() {
    track = QImage(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) track.setPixelColor(x, y, (x + y) % 2 ? kSilver : kWhite);

    up = Blank(7, 8);
    SetPixel(up, 3, 2);
    HLine(up, 2, 5, 3);
    HLine(up, 1, 6, 4);
    HLine(up, 0, 7, 5);

    down = Blank(7, 8);
    HLine(down, 0, 7, 2);
    HLine(down, 1, 6, 3);
    HLine(down, 2, 5, 4);
    SetPixel(down, 3, 5);

    left = Blank(8, 7);
    SetPixel(left, 2, 3);
    VLine(left, 3, 2, 5);
    VLine(left, 4, 1, 6);
    VLine(left, 5, 0, 7);

    right = Blank(8, 7);
    VLine(right, 2, 0, 7);
    VLine(right, 3, 1, 6);
    VLine(right, 4, 2, 5);
    SetPixel(right, 5, 3);
  }
};

const SharedBitmaps& Bitmaps() {
  static const SharedBitmaps bitmaps;
  return bitmaps;
}

}  // namespace

const QImage& ZqScrollBarBitmap(ZqBarBitmap which) {
  const SharedBitmaps& b = Bitmaps();
  switch (which) {
    case ZqBarBitmap::Track: return b.track;
    case ZqBarBitmap::UpArrow: return b.up;
    case ZqBarBitmap::DownArrow: return b.down;
    case ZqBarBitmap::LeftArrow: return b.left;
    case ZqBarBitmap::RightArrow: return b.right;
  }
  // Reached only for a value outside the enumerators; it falls back to the track bitmap.
  return b.track;
}

// --- the bar ----------------------------------------------------------------

TzqIntScrollBar::TzqIntScrollBar(TzqScrollBarOwner* owner, int kind) : Kind(kind), Owner(owner) {}

// Only stores the value. Part rectangles are recomputed from the fields on each query, so new
// geometry shows at the next paint or hit test.
void TzqIntScrollBar::SetParam(int which, int value) {
  switch (which) {
    case kParamLeft: Left = value; break;
    case kParamTop: Top = value; break;
    case kParamWidth: Width = value; break;
    case kParamHeight: Height = value; break;
    case kParamTotal: Total = value; break;
    case kParamMax: Max = value; break;
    case kParamPosition: Position = value; break;
    default: break;
  }
}

ZqRect TzqIntScrollBar::BoundsRect() const {
  return {Left, Top, Left + Width, Top + Height};
}

ZqRect TzqIntScrollBar::FirstButtonRect() const {
  if (IsVertical()) return {Left + 1, Top, Left + Width, Top + ButtonSize};
  return {Left, Top + 1, Left + ButtonSize, Top + Height};
}

ZqRect TzqIntScrollBar::SecondButtonRect() const {
  if (IsVertical()) return {Left + 1, Top + Height - ButtonSize, Left + Width, Top + Height};
  return {Left + Width - ButtonSize, Top + 1, Left + Width, Top + Height};
}

// The track runs between the two buttons and starts one pixel in from the edge line that Paint
// draws.
ZqRect TzqIntScrollBar::TrackRect() const {
  const ZqRect first = FirstButtonRect();
  const ZqRect second = SecondButtonRect();
  if (IsVertical()) return {Left + 1, first.Bottom, Left + Width, second.Top};
  return {first.Right, Top + 1, second.Left, Top + Height};
}

int TzqIntScrollBar::TrackLength() const {
  return (IsVertical() ? Height : Width) - 2 * ButtonSize;
}

// The thumb size follows the share in view. With track 100, Total 50 and Max 40, x is 0.25 and the
// thumb is Rnd(100*0.25/1.25) = 20 pixels; at Position 20 its offset is Rnd(80*20/40) = 40 plus
// ButtonSize. When Total does not exceed Max, the thumb is kMinThumb. With Max 0, or a thumb as
// long as the track, there is no thumb.
bool TzqIntScrollBar::ThumbGeometry(int* length, int* offset) const {
  if (Max <= 0) return false;
  const int track = TrackLength();
  // Share of the range that is in view, relative to the range beyond it.
  const double x = (static_cast<double>(Total) - Max) / Max;
  int t = kMinThumb;
  if (x > 0) {
    t = Rnd(track * x / (1 + x));
    if (t < kMinThumb) t = kMinThumb;
  }
  if (t >= track) return false;
  // 64-bit product: long texts times a tall track overflow 32 bits.
  const std::int64_t product = static_cast<std::int64_t>(track - t) * Position;
  *length = t;
  *offset = Saturate(static_cast<std::int64_t>(Rnd(static_cast<double>(product) / Max)) + ButtonSize);
  return true;
}

// An all-zero ZqRect stands for no thumb; Hits, Paint and both page rectangles check for it.
ZqRect TzqIntScrollBar::ThumbRect() const {
  int t = 0, o = 0;
  if (!ThumbGeometry(&t, &o)) return {};
  const int start = Saturate(static_cast<std::int64_t>(IsVertical() ? Top : Left) + o);
  const int end = Saturate(static_cast<std::int64_t>(start) + t);
  if (IsVertical()) return {Left + 1, start, Left + Width, end};
  return {start, Top + 1, end, Top + Height};
}

ZqRect TzqIntScrollBar::PageBeforeRect() const {
  const ZqRect thumb = ThumbRect();
  if (thumb.Bottom == 0) return {};
  // Page-before stops one pixel above the thumb because Hits counts the bottom edge as inside;
  // ending at thumb.Top would let it claim the thumb's first row.
  if (IsVertical()) return {Left + 1, Top + ButtonSize, Left + Width, thumb.Top - 1};
  return {Left + ButtonSize, Top + 1, thumb.Left - 1, Top + Height};
}

ZqRect TzqIntScrollBar::PageAfterRect() const {
  const ZqRect thumb = ThumbRect();
  if (thumb.Bottom == 0) return {};
  // Page-after starts on thumb.Bottom, a row the thumb's inclusive hit test also covers; MouseDown
  // tries page-after first, so a press there pages.
  if (IsVertical()) return {Left + 1, thumb.Bottom, Left + Width, Top + Height - ButtonSize};
  return {thumb.Right, Top + 1, Left + Width - ButtonSize, Top + Height};
}

ZqRect TzqIntScrollBar::PartRect(int state) const {
  switch (state) {
    case kStateFirstButton: return FirstButtonRect();
    case kStateSecondButton: return SecondButtonRect();
    case kStatePageBefore: return PageBeforeRect();
    case kStatePageAfter: return PageAfterRect();
    case kStateThumb: return ThumbRect();
    default: return {};
  }
}

void TzqIntScrollBar::Invalidate(const ZqRect& r) {
  if (Owner) Owner->InvalidateBarRect(r.ToQRect());
}

bool TzqIntScrollBar::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  if (Width == 0 || Height == 0) return false;
  // Parts are tried in this order and the first hit wins. A thumb press keeps the pointer's offset
  // inside the thumb, so dragging does not make the thumb jump; other parts are repainted as
  // pressed.
  for (int part : {kStateFirstButton, kStateSecondButton, kStatePageBefore, kStatePageAfter,
                   kStateThumb}) {
    const ZqRect r = PartRect(part);
    if (!Hits(r, x, y)) continue;
    State = part;
    if (part == kStateThumb) {
      DragOffsetX = x - r.Left;
      DragOffsetY = y - r.Top;
    } else {
      Invalidate(r);
    }
    return true;
  }
  return false;
}

bool TzqIntScrollBar::MouseMove(Qt::KeyboardModifiers, int x, int y) {
  if (Width == 0 || Height == 0) return false;
  switch (State) {
    case kStateFirstButton:
    case kStateSecondButton:
    case kStatePageBefore:
    case kStatePageAfter: {
      const ZqRect r = PartRect(State);
      // While the pointer stays over the pressed part nothing changes. Leaving it cancels the
      // press without scrolling, so the later MouseUp does nothing.
      if (Hits(r, x, y)) return false;
      State = kStateNone;
      Invalidate(r);
      return true;
    }
    case kStateThumb:
      DragThumb(x, y);
      return true;
    default:
      return false;
  }
}

bool TzqIntScrollBar::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  if (Width == 0 || Height == 0) return false;
  const int pressed = State;
  // Buttons and page areas act on release, not on press: one unit per button and one page per
  // track area, with the owner deciding the new Position.
  switch (pressed) {
    case kStateFirstButton:
    case kStateSecondButton:
    case kStatePageBefore:
    case kStatePageAfter:
      State = kStateNone;
      Invalidate(PartRect(pressed));
      if (Owner) {
        if (pressed == kStateFirstButton) Owner->ScrollBy(this, -1);
        if (pressed == kStateSecondButton) Owner->ScrollBy(this, +1);
        if (pressed == kStatePageBefore) Owner->ScrollPage(this, -1);
        if (pressed == kStatePageAfter) Owner->ScrollPage(this, +1);
      }
      return true;
    case kStateThumb:
      State = kStateNone;
      return true;
    default:
      return false;
  }
}

// Maps the thumb's leading edge linearly onto 0..Max: with span 80 and Max 40, moving the edge 40
// pixels past the track start gives Position 20. The owner receives the difference from the
// current Position, not the target.
void TzqIntScrollBar::DragThumb(int x, int y) {
  const ZqRect track = TrackRect();
  const ZqRect thumb = ThumbRect();
  std::int64_t d;
  int span;
  if (IsVertical()) {
    d = static_cast<std::int64_t>(y) - DragOffsetY - (static_cast<std::int64_t>(Top) + ButtonSize);
    span = track.Height() - thumb.Height();
  } else {
    d = static_cast<std::int64_t>(x) - DragOffsetX - (static_cast<std::int64_t>(Left) + ButtonSize);
    span = track.Width() - thumb.Width();
  }
  // No room to move along (the track shrank to nothing under the drag): there
  // is no position to map the pointer to.
  if (span <= 0) return;
  const int p = Rnd(static_cast<double>(d * Max) / span);
  if (p != Position && Owner)
    Owner->ScrollBy(this, Saturate(static_cast<std::int64_t>(p) - Position));
}

void TzqIntScrollBar::Paint(QPainter& p) {
  const SharedBitmaps& bmp = Bitmaps();
  const bool vertical = IsVertical();
  const int L = Left, T = Top, W = Width, H = Height, B = ButtonSize;

  // The brush origin is reset so the track's checker pattern lines up the same way whatever the
  // painter's earlier state; save/restore keeps that change local.
  p.save();
  p.setBrushOrigin(0, 0);

  // Edge line; the other parts start one pixel inside it.
  if (vertical)
    ZqLine(p, L, T, L, T + H, kSilver);
  else
    ZqLine(p, L, T, L + W, T, kSilver);

  auto paintButton = [&](const ZqRect& r, bool pressed, const QImage& glyph) {
    ZqFillRect(p, r, kSilver);
    int offset = 0;
    if (pressed) {
      // Outline on the rectangle's own edge pixels.
      ZqLine(p, r.Left, r.Top, r.Right - 1, r.Top, kGray);
      ZqLine(p, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, kGray);
      ZqLine(p, r.Right - 1, r.Bottom - 1, r.Left, r.Bottom - 1, kGray);
      ZqLine(p, r.Left, r.Bottom - 1, r.Left, r.Top, kGray);
      offset = 1;
    } else {
      DrawFrame(p, r, kFrameFlat);
    }
    // Glyphs are centred in an 8-pixel box across the bar and along the button, and shift one
    // pixel right and down while pressed.
    const int gx = r.Left + (vertical ? (W - 8) / 2 : (B - 8) / 2) + offset;
    const int gy = r.Top + (vertical ? (B - 8) / 2 : (H - 8) / 2) + offset;
    p.drawImage(gx, gy, glyph);
  };
  paintButton(FirstButtonRect(), State == kStateFirstButton, vertical ? bmp.up : bmp.left);
  paintButton(SecondButtonRect(), State == kStateSecondButton, vertical ? bmp.down : bmp.right);

  // The order matters: the track pattern first, then a pressed page area in gray over it, then the
  // thumb on top.
  ZqFillRect(p, TrackRect(), QBrush(bmp.track));

  if (State == kStatePageBefore) ZqFillRect(p, PageBeforeRect(), kGray);
  if (State == kStatePageAfter) ZqFillRect(p, PageAfterRect(), kGray);

  const ZqRect thumb = ThumbRect();
  if (thumb != ZqRect{}) {
    ZqFillRect(p, thumb, kSilver);
    DrawFrame(p, thumb, kFrameFlat);
  }
  p.restore();
}

}  // namespace divere
