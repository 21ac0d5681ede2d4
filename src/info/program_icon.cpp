#include "info/program_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace divere {

QPixmap ProgramPicture() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor navy(0, 0, 128);

  // The tape: the work string's pale yellow with a navy frame.
  p.setPen(QPen(navy, 2));
  p.setBrush(QColor(254, 254, 226));
  p.drawRoundedRect(QRectF(2, 2, 28, 28), 4, 4);

  // A substitution: "a", the blue arrow of the help page, "b".
  QFont f(QStringLiteral("Courier New"));
  f.setPixelSize(14);
  f.setBold(true);
  p.setFont(f);
  p.setPen(navy);
  p.drawText(QRectF(3, 4, 10, 24), Qt::AlignCenter, QStringLiteral("a"));
  p.drawText(QRectF(20, 4, 10, 24), Qt::AlignCenter, QStringLiteral("b"));
  QPainterPath arrow;
  arrow.moveTo(12.5, 14.5);
  arrow.lineTo(16, 14.5);
  arrow.lineTo(16, 12);
  arrow.lineTo(20, 16);
  arrow.lineTo(16, 20);
  arrow.lineTo(16, 17.5);
  arrow.lineTo(12.5, 17.5);
  arrow.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 255));
  p.drawPath(arrow);
  return pm;
}

}  // namespace divere
