/*
 * Paints a label's caption twice: first a copy shifted one pixel up and to the left in a shadow
 * colour, then the caption itself in the window-text colour on top. The shadow colour is the first
 * of the palette's Light, Mid, Dark and Shadow colours that contrasts enough with the window
 * colour. When none does, it falls back to grey or white.
 */
#include "info/shadow_label.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace divere {

namespace {

// Relative luminance of a colour, 0 (black) to 1 (white), and the contrast
// of two colours, 1 (none) to 21.
double Luminance(const QColor& c) {
  // Turns a 0–1 channel into linear light. The three weights below add up to 1, so white gives 1
  // and black gives 0.
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // Example: white against black gives (1 + 0.05) / (0 + 0.05) = 21, and any colour against itself
  // gives 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Below this a one-pixel shadow cannot be told from the window.
constexpr double kVisible = 1.2;

}  // namespace

QColor TShadowLabel::ShadowColour(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  // Roles are tried from light to dark, so the lightest one that shows wins. On a light window
  // where Light is too close to the window colour, Mid or a darker role is taken.
  for (const QPalette::ColorRole role : {QPalette::Light, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
    if (Contrast(palette.color(role), window) >= kVisible) return palette.color(role);
  // No role stands out: grey on a light window, white on a dark one.
  return window.lightness() > 127 ? QColor(128, 128, 128) : QColor(255, 255, 255);
}

void TShadowLabel::paintEvent(QPaintEvent*) {
  QString caption = text();
  // Each CR LF becomes a single LF, which drawText takes as one line break.
  caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QRect box = contentsRect();
  const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
  QPainter p(this);
  p.setFont(font());
  p.setPen(ShadowColour(palette()));
  // The shadow goes first, so the caption drawn next covers it except for its upper-left edge.
  p.drawText(box.translated(-1, -1), flags, caption);
  // A disabled label takes the Disabled group's text colour. The shadow colour comes from the
  // palette's current group either way.
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(box, flags, caption);
}

}  // namespace divere
