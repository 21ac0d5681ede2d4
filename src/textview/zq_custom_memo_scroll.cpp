// The scroll model of the text view: keeping the caret in view, laying out
// and feeding the internal scroll bars, scrolling by bar and page, and the
// layout on resizing.

#include <QResizeEvent>

#include <algorithm>

#include "textview/zq_custom_memo.h"

namespace divere {

void TzqCustomMemo::MakeCaretVisible() {
  bool changed = false;
  if (CaretX < LeftCol) {
    LeftCol = std::max(CaretX - 2, 0);
    changed = true;
  }
  // Holding the caret needs a view at least one cell wide (or high);
  // otherwise the hold could never be satisfied.
  if (LastVisibleCol() < CaretX) {
    if (!HasHorzBar() && scrollMode_ == smStrict) {
      if (PageCols() > 0) SetCaretX(LastVisibleCol());
    } else {
      LeftCol = LeftCol + CaretX - LastVisibleCol() + 2;
      changed = true;
    }
  }
  if (CaretY < TopLine) {
    TopLine = std::max(CaretY, 0);
    changed = true;
  }
  if (LastVisibleLine() < CaretY) {
    if (!HasVertBar() && scrollMode_ == smStrict) {
      if (PageRows() > 0) SetCaretY(LastVisibleLine());
    } else {
      TopLine = TopLine + CaretY - LastVisibleLine();
      changed = true;
    }
  }
  if (changed) Invalidate();
}

void TzqCustomMemo::UpdateScrollBars() {
  using B = TzqIntScrollBar;
  const ZqRect tr = TextRect();
  const int count = Lines.Count();
  if (HasVertBar()) {
    TzqIntScrollBar& v = VertScrollBar;
    v.SetParam(B::kParamWidth, 16);
    v.SetParam(B::kParamHeight, tr.Height() + 1);
    v.SetParam(B::kParamLeft, tr.Right);
    v.SetParam(B::kParamTop, tr.Top);
    const int oldMax = v.Max;
    const int lastVisible = LastVisibleLine();
    int max = (count - 1) - (lastVisible - TopLine);
    int p = TopLine;
    if (TopLine > 0 && lastVisible > count - 1) {
      // The view reaches below the last line: pull it up.
      p = std::max(TopLine - (lastVisible - (count - 1)), 0);
      max = p;
    }
    if (max < 0) max = 0;
    v.SetParam(B::kParamMax, max);
    v.SetParam(B::kParamPosition, p);
    v.SetParam(B::kParamTotal, count);
    if (max != oldMax) {
      if (p != TopLine) {
        ScrollBy(&v, p - TopLine);
        Gutter.Invalidate();
      }
      InvalidateRect(v.BoundsRect());
    }
  }
  if (HasHorzBar()) {
    TzqIntScrollBar& h = HorzScrollBar;
    const int m = MaxLineLength();
    h.SetParam(B::kParamWidth, width() - 4 - (scrollBars_ == ssBoth ? VertScrollBar.Width : 0));
    h.SetParam(B::kParamHeight, 16);
    h.SetParam(B::kParamLeft, 2);
    h.SetParam(B::kParamTop, tr.Bottom);
    const int oldMax = h.Max;
    const int lastVisible = LastVisibleCol();
    const int extra = std::max(lastVisible - m, 2);
    const int max = std::max(m - (lastVisible - LeftCol) + extra, 0);
    h.SetParam(B::kParamMax, max);
    h.SetParam(B::kParamPosition, LeftCol);
    h.SetParam(B::kParamTotal, m);
    if (max != oldMax) {
      if (max == 0) {
        LeftCol = 0;
        InvalidateRect(TextRect());
        Gutter.Invalidate();
      }
      InvalidateRect(h.BoundsRect());
    }
  }
}

void TzqCustomMemo::ScrollTextArea(int dx, int dy) { MovePixels(TextRect(), dx, dy); }

// Moves the pixels of an area of the view instead of painting it again; the
// strip the move uncovers is repainted. Repaints already asked for inside the
// area, and the caret's pixels, move with it.
void TzqCustomMemo::MovePixels(const ZqRect& area, int dx, int dy) {
  if (area.IsEmpty()) return;
  if (painting_ || !isVisible() || std::abs(dx) >= area.Width() || std::abs(dy) >= area.Height()) {
    InvalidateRect(area);
    return;
  }
  const QRect a = area.ToQRect();
  QRegion pending = pendingDirty_;
  if (CaretShown) pending += caretRect_.ToQRect();
  const QRegion moved = pending.intersected(a).translated(dx, dy).intersected(a);
  scroll(dx, dy, a);
  pendingDirty_ += QRegion(a) - QRegion(a.translated(dx, dy));
  if (!moved.isEmpty()) {
    pendingDirty_ += moved;
    update(moved);
  }
}

void TzqCustomMemo::ScrollBy(TzqIntScrollBar* bar, int delta) {
  if (!bar) return;
  const bool shown = CaretShown;
  if (bar->Kind == TzqIntScrollBar::kVertical) {
    const int old = TopLine;
    long long top = static_cast<long long>(TopLine) + delta;
    if (top > bar->Max) top = bar->Max;
    if (top < 0) top = 0;
    TopLine = static_cast<int>(top);
    if (TopLine == old) return;
    if (shown) UpdateCaret(false);
    if (CaretY < TopLine) SetCaretY(TopLine);
    if (LastVisibleLine() < CaretY) SetCaretY(LastVisibleLine());
    ScrollTextArea(0, (old - TopLine) * CharHeight);
    InvalidateRect(bar->BoundsRect());
    Gutter.Invalidate();
  } else if (bar->Kind == TzqIntScrollBar::kHorizontal) {
    const int old = LeftCol;
    long long left = static_cast<long long>(LeftCol) + delta;
    if (left > bar->Max) left = bar->Max;
    if (left < 0) left = 0;
    LeftCol = static_cast<int>(left);
    if (LeftCol == old) return;
    if (shown) UpdateCaret(false);
    if (CaretX < LeftCol) SetCaretX(LeftCol);
    if (LastVisibleCol() < CaretX) SetCaretX(LastVisibleCol());
    ScrollTextArea((old - LeftCol) * CharWidth, 0);
    InvalidateRect(bar->BoundsRect());
  } else {
    return;
  }
  if (shown) UpdateCaret(true);
}

void TzqCustomMemo::ScrollPage(TzqIntScrollBar* bar, int pages) {
  if (!bar) return;
  if (bar->Kind == TzqIntScrollBar::kVertical)
    ScrollBy(bar, pages * PageRows());
  else if (bar->Kind == TzqIntScrollBar::kHorizontal)
    ScrollBy(bar, pages * PageCols());
}

void TzqCustomMemo::UpdateLayout() {
  UpdateScrollBars();
  Gutter.Height = TextRect().Height();
  MakeCaretVisible();
  Invalidate();
}

// --- Events ---

void TzqCustomMemo::resizeEvent(QResizeEvent*) {
  try {
    UpdateLayout();
  } catch (...) {
    // A failure while resizing leaves the layout for the next paint.
  }
}

}  // namespace divere
