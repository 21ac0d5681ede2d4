#pragma once
// The text view's internal scroll bars: plain objects (not widgets) that the
// view lays out, paints on its own canvas and feeds with its mouse events.
//
// Coordinates are the owner's client pixels. Rectangles are ZqRect
// (zq_draw_frame.h): for painting and invalidation Right and Bottom are
// exclusive; for hit testing a point (X, Y) lies in a part when
// Left <= X <= Right and Top <= Y <= Bottom, so a point on the edge shared by
// two parts belongs to the part tested first.

#include <Qt>

#include "textview/zq_draw_frame.h"

class QImage;
class QPainter;
class QRect;

namespace divere {

class TzqIntScrollBar;

// What a bar needs of the control that owns it (the text view).
class TzqScrollBarOwner {
 public:
  virtual ~TzqScrollBarOwner() = default;
  // Scroll along the bar's direction by `delta` units (negative: towards the start).
  virtual void ScrollBy(TzqIntScrollBar* bar, int delta) = 0;
  // Scroll by whole pages; a bar passes -1 or +1.
  virtual void ScrollPage(TzqIntScrollBar* bar, int pages) = 0;
  // Repaint that part of the owner.
  virtual void InvalidateBarRect(const QRect& r) = 0;
};

// An object living inside the view that takes part in its mouse handling.
// Each handler returns true when the object took the event; the owner then
// does nothing else with it.
class TzqIntObject {
 public:
  virtual ~TzqIntObject() = default;
  virtual bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) = 0;
  virtual bool MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) = 0;
  virtual bool MouseMove(Qt::KeyboardModifiers shift, int x, int y) = 0;
};

class TzqIntScrollBar : public TzqIntObject {
 public:
  // Kind values.
  static constexpr int kHorizontal = 0;
  static constexpr int kVertical = 1;
  // State values: what the mouse holds.
  static constexpr int kStateNone = 0;
  static constexpr int kStateFirstButton = 1;   // up or left arrow
  static constexpr int kStateSecondButton = 2;  // down or right arrow
  static constexpr int kStatePageBefore = 3;    // page area before the thumb
  static constexpr int kStatePageAfter = 4;     // page area after the thumb
  static constexpr int kStateThumb = 5;         // thumb being dragged
  // SetParam selectors.
  static constexpr int kParamLeft = 0;
  static constexpr int kParamTop = 1;
  static constexpr int kParamWidth = 2;
  static constexpr int kParamHeight = 3;
  static constexpr int kParamTotal = 4;
  static constexpr int kParamMax = 5;
  static constexpr int kParamPosition = 6;

  // ButtonSize 16, State 0, every other number 0. `kind` is kVertical or
  // kHorizontal (anything but kVertical behaves as horizontal).
  TzqIntScrollBar(TzqScrollBarOwner* owner, int kind);

  int Kind;
  TzqScrollBarOwner* Owner;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int Total = 0;     // units (lines or columns) the owner can show
  int Max = 0;       // largest scroll position; Total - Max units are in view
  int Position = 0;  // current scroll position, 0..Max; written back by the owner
  int ButtonSize = 16;
  int State = kStateNone;
  int DragOffsetX = 0;  // pointer minus the thumb's top-left corner when a drag began
  int DragOffsetY = 0;

  // Stores `value` in Left, Top, Width, Height, Total, Max or Position
  // (which = 0..6); any other `which` is ignored. No clamping, no repaint.
  void SetParam(int which, int value);
  void SetState(int state) { State = state; }

  ZqRect BoundsRect() const;
  ZqRect FirstButtonRect() const;
  ZqRect SecondButtonRect() const;
  ZqRect TrackRect() const;
  // The thumb and the page areas on either side of it; all three are
  // (0, 0, 0, 0) when the bar has no thumb (Max <= 0, or the thumb would fill
  // the whole track). The empty rectangle is never hit.
  ZqRect ThumbRect() const;
  ZqRect PageBeforeRect() const;
  ZqRect PageAfterRect() const;

  // Paints the bar on the owner's canvas.
  void Paint(QPainter& p);

  // A bar whose Width or Height is 0 takes no mouse event. The bar never
  // changes Position itself: it asks the owner to scroll.
  bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  bool MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  bool MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;

  // Follows the pointer while the thumb is dragged: asks the owner to scroll
  // to the position under the thumb (not clamped; the owner clamps).
  void DragThumb(int x, int y);

 private:
  bool IsVertical() const { return Kind == kVertical; }
  int TrackLength() const;
  // Thumb length and offset from the bar's start; false when there is no thumb.
  bool ThumbGeometry(int* length, int* offset) const;
  ZqRect PartRect(int state) const;
  void Invalidate(const ZqRect& r);
};

// The five bitmaps shared by all bars, made once on first use.
enum class ZqBarBitmap { Track, UpArrow, DownArrow, LeftArrow, RightArrow };
const QImage& ZqScrollBarBitmap(ZqBarBitmap which);

}  // namespace divere
