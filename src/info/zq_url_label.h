#pragma once
// A label that opens its caption as an address (mail, web, FTP or file)
// when clicked. It looks like a link: blue, underlined, the hand cursor.

#include <QLabel>
#include <QUrl>

#include <functional>

namespace divere {

enum class TInternetProtocol { ipMail, ipWWW, ipFTP, ipFILE };

// "mailto:", "http://", "ftp://" or "file:".
QString ProtocolPrefix(TInternetProtocol protocol);

// The address a caption stands for: the protocol's prefix in front of it,
// unless the caption already begins with that prefix (in any letter case;
// for a web link "https://" counts as its prefix too).
QString LinkAddress(TInternetProtocol protocol, const QString& caption);

// That address as a URL. A file link whose caption is a plain path names
// the local file, whatever the path's separators.
QUrl LinkUrl(TInternetProtocol protocol, const QString& caption);

class TzqURLLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TzqURLLabel(QWidget* parent = nullptr);

  TInternetProtocol Protocol = TInternetProtocol::ipWWW;
  // Runs on a click, before the address is opened.
  std::function<void()> OnClick;

  // A click: nothing when the label is disabled; otherwise OnClick, then
  // the system opens the address (its answer is not looked at).
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace divere
