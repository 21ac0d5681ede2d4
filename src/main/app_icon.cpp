#include "main/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace divere {

QImage AppIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal u = size / 16.0;  // drawn on a 16 × 16 grid
  const QColor navy(0, 0, 128);

  // The work string: a pale yellow card with a navy edge.
  const qreal edge = std::max<qreal>(1.0, u * 0.75);
  const QRectF card(edge / 2, edge / 2, size - edge, size - edge);
  p.setPen(QPen(navy, edge));
  p.setBrush(QColor(254, 254, 226));
  p.drawRoundedRect(card, 2.5 * u, 2.5 * u);

  // The row about to fire.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 255, 0));
  p.drawRect(QRectF(2.5 * u, 3 * u, 11 * u, 3.5 * u));

  // The arrow between pattern and replacement.
  QPainterPath arrow;
  arrow.moveTo(3 * u, 10 * u);
  arrow.lineTo(8.5 * u, 10 * u);
  arrow.lineTo(8.5 * u, 8 * u);
  arrow.lineTo(13 * u, 11 * u);
  arrow.lineTo(8.5 * u, 14 * u);
  arrow.lineTo(8.5 * u, 12 * u);
  arrow.lineTo(3 * u, 12 * u);
  arrow.closeSubpath();
  p.setBrush(navy);
  p.drawPath(arrow);
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
  return icon;
}

}  // namespace divere
