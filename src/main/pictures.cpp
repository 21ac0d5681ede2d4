#include "main/pictures.h"

#include <QBitmap>
#include <QFont>
#include <QPainter>

#include <algorithm>

namespace divere {

QImage ArrowImage(bool gray) {
  const QRgb body = gray ? qRgb(179, 179, 179) : qRgb(0, 0, 127);
  const QRgb edge = gray ? qRgb(233, 233, 233) : qRgb(151, 151, 203);
  QImage image(11, 9, QImage::Format_RGB888);
  image.fill(Qt::white);
  // The shaft: the middle three rows across the full width.
  for (int y = 3; y <= 5; ++y)
    for (int x = 0; x < 11; ++x) image.setPixel(x, y, body);
  // The head: three rows above and three below the shaft, from column 6,
  // narrowing away from the shaft, each row ending in a lighter edge pixel.
  for (int k = 0; k < 3; ++k) {
    const int width = k + 1;  // row 0 and 8: one pixel, rows 2 and 6: three
    for (const int y : {k, 8 - k}) {
      for (int x = 6; x < 6 + width; ++x) image.setPixel(x, y, body);
      image.setPixel(6 + width, y, edge);
    }
  }
  return image;
}

QPixmap TransparentArrow(const QImage& image) {
  QPixmap pixmap = QPixmap::fromImage(image);
  const QColor background = image.pixelColor(0, image.height() - 1);
  pixmap.setMask(pixmap.createMaskFromColor(background, Qt::MaskInColor));
  return pixmap;
}

void PaintRuler(QImage& bitmap, const QColor& buttonFace, long long scrolled) {
  if (bitmap.isNull()) return;
  const int W = bitmap.width();
  const int H = bitmap.height();
  bitmap.fill(buttonFace);
  QPainter p(&bitmap);
  const QColor navy(0, 0, 128);
  p.setPen(navy);
  QFont font(QStringLiteral("Courier New"));
  font.setPointSize(8);
  p.setFont(font);
  // A vertical line of pixels from y0 to the bottom.
  auto vline = [&](int x, int y0) { p.fillRect(QRect(x, y0, 1, H - y0), navy); };
  // From the decade whose ticks (and number) reach into the bitmap.
  scrolled = std::max(scrolled, 0LL);
  for (long long k = std::max(0LL, (scrolled - 110) / 110);; ++k) {
    const long long at = -3 + 110 * k - scrolled;
    if (at >= W) break;
    const int x = static_cast<int>(at);
    for (int i = 1; i <= 9; ++i) {
      const int tx = x + 11 * i;
      if (tx >= W) break;
      vline(tx, i == 5 ? H - 5 : H - 2);
    }
    const long long n = 10 * k;
    if (n > 0) {
      vline(x, H - 6);
      vline(x + 1, H - 6);
      p.drawText(QRect(x - 20, 0, 40, H - 5), Qt::AlignHCenter | Qt::AlignTop, QString::number(n));
    }
  }
}

}  // namespace divere
