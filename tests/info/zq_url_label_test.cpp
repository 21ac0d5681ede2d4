// The link label: its prefixes, its look, and what a click opens.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QTest>

#include <string>
#include <vector>

#include "info/zq_url_label.h"

namespace divere {

// Receives what the label asks the system to open, in place of a browser or
// a mail program.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  // Where open() appends; null until SetUp points it at the fixture's log, so the handlers must be
  // registered only after that.
  std::vector<std::string>* log = nullptr;
 public slots:
  // QDesktopServices finds this slot by the name "open"; the "open " prefix keeps its entries
  // apart from "OnClick" in the same log, so their order can be checked.
  void open(const QUrl& url) { log->push_back("open " + url.toString().toStdString()); }
};

namespace {

using P = TInternetProtocol;

// The scheme is added unless the caption already starts with the label's own prefix, in any letter
// case; any other scheme counts as part of the address.
TEST(ZqURLLabel, AddressPrefixes) {
  struct Case {
    P protocol;
    const char* caption;
    const char* address;
  };
  const Case cases[] = {
      {P::ipMail, "author@example.org", "mailto:author@example.org"},
      {P::ipWWW, "www.example.org", "http://www.example.org"},
      {P::ipFTP, "ftp.example.org/pub", "ftp://ftp.example.org/pub"},
      {P::ipFILE, "/home/user/task.nma", "file:/home/user/task.nma"},
      // A caption that already carries its prefix gets no second one.
      {P::ipMail, "mailto:author@example.org", "mailto:author@example.org"},
      {P::ipWWW, "http://www.example.org", "http://www.example.org"},
      {P::ipFTP, "ftp://ftp.example.org", "ftp://ftp.example.org"},
      {P::ipFILE, "file:///home/user/task.nma", "file:///home/user/task.nma"},
      {P::ipWWW, "HTTP://WWW.EXAMPLE.ORG", "HTTP://WWW.EXAMPLE.ORG"},
      {P::ipMail, "MailTo:author@example.org", "MailTo:author@example.org"},
      // A secure web address keeps its own scheme.
      {P::ipWWW, "https://www.example.org", "https://www.example.org"},
      // Only the label's own prefix counts.
      {P::ipMail, "http://www.example.org", "mailto:http://www.example.org"},
      {P::ipFTP, "https://example.org", "ftp://https://example.org"},
      {P::ipWWW, "", "http://"},
  };
  // The caption goes into the failure message, so a failing row names itself.
  for (const Case& c : cases)
    EXPECT_EQ(LinkAddress(c.protocol, QString::fromUtf8(c.caption)), QString::fromUtf8(c.address)) << c.caption;
}

TEST(ZqURLLabel, FileLinkToAPlainPathNamesTheLocalFile) {
  // A plain path becomes a local-file URL, while a web address is parsed, so the space in "a b"
  // comes out as "%20".
  EXPECT_EQ(LinkUrl(P::ipFILE, QStringLiteral("/tmp/a b.nma")), QUrl::fromLocalFile(QStringLiteral("/tmp/a b.nma")));
  EXPECT_EQ(LinkUrl(P::ipWWW, QStringLiteral("www.example.org/a b")), QUrl(QStringLiteral("http://www.example.org/a%20b")));
}

TEST(ZqURLLabel, NewLabelLooksLikeALink) {
  TzqURLLabel label;
  EXPECT_EQ(label.Protocol, P::ipWWW);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(label.font().underline());
}

// Each scheme the label can produce, https included, is sent to the receiver, so no browser or
// mail program starts.
class ZqURLLabelClick : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver.log = &log;
    for (const char* scheme : {"http", "https", "mailto", "ftp", "file"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &receiver, "open");
    // Sized so that (5, 5) falls inside the label and (500, 5) falls outside it.
    label.resize(200, 20);
    label.OnClick = [this] { log.push_back("OnClick"); };
  }
  void TearDown() override {
    // The handlers are process-wide and point at this fixture's receiver, so they are removed
    // before it goes.
    for (const char* scheme : {"http", "https", "mailto", "ftp", "file"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }

  std::vector<std::string> log;
  OpenedUrls receiver;
  TzqURLLabel label;
};

TEST_F(ZqURLLabelClick, ClickRunsOnClickThenOpensTheAddress) {
  label.Protocol = P::ipMail;
  label.setText(QStringLiteral("author@example.org"));
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(log, (std::vector<std::string>{"OnClick", "open mailto:author@example.org"}));

  log.clear();
  label.Protocol = P::ipWWW;
  label.setText(QStringLiteral("http://www.example.org"));
  // Click() takes the same path as a mouse click: OnClick first, then the address.
  label.Click();
  EXPECT_EQ(log, (std::vector<std::string>{"OnClick", "open http://www.example.org"}));
}

TEST_F(ZqURLLabelClick, NothingWhenDisabledOrNotAClick) {
  label.setText(QStringLiteral("www.example.org"));
  label.setEnabled(false);
  label.Click();
  EXPECT_TRUE(log.empty());

  label.setEnabled(true);
  // Pressed on the label, released outside it; the right button.
  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
  // A release outside the label does not count as a click, so nothing is logged.
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(500, 5));
  QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace divere

#include "zq_url_label_test.moc"
