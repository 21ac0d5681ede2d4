#include "info/shadow_label.h"

#include <QPainter>

namespace divere {

void TShadowLabel::paintEvent(QPaintEvent*) {
  QString caption = text();
  caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QRect box = contentsRect();
  const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::Light));
  p.drawText(box.translated(-1, -1), flags, caption);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(box, flags, caption);
}

}  // namespace divere
