#include "info/zq_url_label.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace divere {

QString ProtocolPrefix(TInternetProtocol protocol) {
  switch (protocol) {
    case TInternetProtocol::ipMail: return QStringLiteral("mailto:");
    case TInternetProtocol::ipWWW: return QStringLiteral("http://");
    case TInternetProtocol::ipFTP: return QStringLiteral("ftp://");
    case TInternetProtocol::ipFILE: return QStringLiteral("file:");
  }
  return {};
}

namespace {

bool HasOwnPrefix(TInternetProtocol protocol, const QString& caption) {
  if (caption.startsWith(ProtocolPrefix(protocol), Qt::CaseInsensitive)) return true;
  // A secure web address already names its scheme; "http://" in front of
  // it would make an address no browser opens.
  return protocol == TInternetProtocol::ipWWW && caption.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

}  // namespace

QString LinkAddress(TInternetProtocol protocol, const QString& caption) {
  return HasOwnPrefix(protocol, caption) ? caption : ProtocolPrefix(protocol) + caption;
}

QUrl LinkUrl(TInternetProtocol protocol, const QString& caption) {
  if (protocol == TInternetProtocol::ipFILE && !HasOwnPrefix(protocol, caption)) return QUrl::fromLocalFile(caption);
  return QUrl(LinkAddress(protocol, caption), QUrl::TolerantMode);
}

TzqURLLabel::TzqURLLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  // Only the colour and the underline are the label's own; the rest comes
  // from the window it sits in.
  QPalette blue;
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(blue);
  QFont underlined;
  underlined.setUnderline(true);
  setFont(underlined);
}

void TzqURLLabel::Click() {
  if (!isEnabled()) return;
  if (OnClick) OnClick();
  QDesktopServices::openUrl(LinkUrl(Protocol, text()));
}

void TzqURLLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void TzqURLLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) Click();
}

}  // namespace divere
