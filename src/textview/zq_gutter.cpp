/*
 * Paints the gutter strip beside the text area: two separator lines at its right edge, the rest
 * filled with Color, then one row per text line handed to the memo's OnGutterDraw callback. Its
 * size comes from the memo, and repaints go through the memo's InvalidateRect.
 */
#include "textview/zq_gutter.h"

#include <QPainter>

#include "textview/zq_custom_memo.h"

namespace divere {

TzqGutter::TzqGutter(TzqCustomMemo* memo) : Memo(memo) {}

void TzqGutter::SetGeometry(int index, int value) {
  switch (index) {
    case 0: Left = value; break;
    case 1: Top = value; break;
    case 2: Width = value; break;
    case 3: Height = value; break;
    default: break;
  }
}

void TzqGutter::Invalidate() { Memo->InvalidateRect(GetRect()); }

void TzqGutter::Paint(QPainter& p) {
  const int L = Left, T = Top, W = Width, H = Height;
  ZqLine(p, L + W - 1, T, L + W - 1, T + H, QColor(128, 128, 128));
  ZqLine(p, L + W - 2, T, L + W - 2, T + H, QColor(255, 255, 255));
  ZqFillRect(p, ZqRect{L, T, L + W - 2, T + H}, Color);
  if (!Memo->OnGutterDraw) return;
  int y = T;
  int i = Memo->TopLine;
  // Every row needs a measured font; without one there is nothing to draw into.
  if (Memo->CharHeight <= 0) return;
  // Rows start at TopLine and step by CharHeight; the loop ends once the strip is filled or the
  // last text line has been handed to the callback.
  while (y < T + H) {
    Memo->OnGutterDraw(Memo, p, i, ZqRect{L, y, L + W - 2, y + Memo->CharHeight});
    y += Memo->CharHeight;
    ++i;
    if (i >= Memo->Lines.Count()) break;
  }
}

}  // namespace divere
