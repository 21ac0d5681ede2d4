#pragma once
// The pictures the main window draws in code: the two arrow images of the
// program table and the ruler above the work string.

#include <QColor>
#include <QImage>
#include <QPixmap>

namespace divere {

// The 11 x 9 arrow images "ARR" (navy) and "ARRGRAY" (grey), 24-bit, on white.
QImage ArrowImage(bool gray);
// The same image with its white background (the colour of its bottom-left
// pixel) transparent, for drawing.
QPixmap TransparentArrow(const QImage& image);

// Draws the ruler into `bitmap` (its whole size): decade marks every 110
// pixels from x = -3 with their numbers, minor ticks every 11 pixels, for a
// work string scrolled `scrolled` pixels to the left, so that the marks
// follow the characters they count.
void PaintRuler(QImage& bitmap, const QColor& buttonFace, long long scrolled = 0);

}  // namespace divere
