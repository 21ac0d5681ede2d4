/*
 * Builds the about box by hand as fixed-position Qt widgets inside a bevelled panel. The
 * constructor creates the controls first and then fills the variable lines. That order is needed
 * because the system line is wrapped to the width of a label that must already have its geometry.
 * The version, system and memory texts come from about_lines and are computed only once.
 */
#include "info/about_box.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "info/about_lines.h"
#include "info/build_settings.h"
#include "info/program_icon.h"
#include "info/shadow_label.h"
#include "platform/window_place.h"
#include "info/zq_url_label.h"

namespace divere {

namespace {

// The panel at (8, 8) is 405 x 327, so the dialog has 8-pixel margins on both sides: 8 + 405 + 8 =
// 421, 8 + 327 + 8 = 343.
constexpr int kClientWidth = 421;
constexpr int kClientHeight = 343;

// Sized in pixels rather than points, like the fixed pixel geometry of every control.
QFont PixelFont(const QString& family, int pixels, bool bold = false) {
  QFont f(family);
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption, const QRect& place, bool wordWrap = false) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(wordWrap);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The geometry is fixed and there is no layout, so the caption must fit the given rectangle.
  label->setGeometry(place);
  return label;
}

QFrame* HorizontalBevel(QWidget* parent, const char* name, int x, int y, int width) {
  auto* line = new QFrame(parent);
  line->setObjectName(QString::fromLatin1(name));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  // Two pixels high: a sunken horizontal line.
  line->setGeometry(x, y, width, 2);
  return line;
}

TzqURLLabel* Link(QWidget* parent, const char* name, TInternetProtocol protocol, const QString& address,
                  const QString& hint, QPoint place) {
  auto* link = new TzqURLLabel(parent);
  link->setObjectName(QString::fromLatin1(name));
  link->Protocol = protocol;
  link->setText(address);
  link->setToolTip(hint);
  link->move(place);
  // Only the top-left corner is given; the size comes from the address text, so it must be set
  // before this call.
  link->adjustSize();
  return link;
}

// The glyph of an OK button: a green check mark.
QIcon CheckGlyph() {
  // The pixmap starts transparent, so only the three-point tick shows on the button.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor(0, 128, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  const QPointF tick[] = {{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}};
  p.drawPolyline(tick, 3);
  return QIcon(pm);
}

}  // namespace

void TBevelPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor light = pal.color(QPalette::Light);
  const QColor shadow = pal.color(QPalette::Dark);
  auto bevel = [&](QRect r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
  };
  // QRect's right and bottom edges are inclusive, so the lines fall on the widget's last pixel row
  // and column.
  const QRect outer = rect();
  // Dark top-left and light bottom-right edges make the outer frame look sunk in; the inner frame
  // reverses the colours to look raised.
  bevel(outer, shadow, light);                          // lowered
  bevel(outer.adjusted(1, 1, -1, -1), light, shadow);  // raised
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("О программе"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 13));
  // Together with the fixed-size hint, this stops the user from resizing the hand-placed controls.
  setFixedSize(kClientWidth, kClientHeight);
  CreateControls();
  FormCreate();
}

void TAboutBox::CreateControls() {
  Panel1 = new TBevelPanel(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 405, 327);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(10, 10, 32, 32);
  const QIcon appIcon = QApplication::windowIcon();
  // The application's own icon is preferred; the drawn picture is used only when no window icon is
  // set.
  ProgramIcon->setPixmap(appIcon.isNull() ? ProgramPicture() : appIcon.pixmap(32, 32));

  RobotsLabel = new TShadowLabel(QStringLiteral("Нормальные алгорифмы \r\nА.А. Дивере"), Panel1);
  RobotsLabel->setObjectName(QStringLiteral("RobotsLabel"));
  RobotsLabel->setFont(PixelFont(QStringLiteral("Arial"), 24, true));
  QPalette navy = RobotsLabel->palette();
  // WindowText is the role a label paints its text with, so this palette change colours the
  // caption navy.
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  RobotsLabel->setPalette(navy);
  RobotsLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  RobotsLabel->setGeometry(44, 12, 317, 60);

  ProductName = Label(Panel1, "ProductName",
                      QStringLiteral("Программа-тренажер для  изучения универсального исполнителя."),
                      QRect(12, 84, 381, 32), true);
  // Left empty here; FormCreate fills it.
  Version = Label(Panel1, "Version", QString(), QRect(12, 120, 381, 16));
  Licence = Label(Panel1, "Licence", QString(), QRect(12, 140, 381, 16), true);
  Bevel2 = HorizontalBevel(Panel1, "Bevel2", 12, 164, 381);

  Label1 = Label(Panel1, "Label1", QStringLiteral("E-mail:"), QRect(12, 176, 50, 16));
  zqURLLabel1 = Link(Panel1, "zqURLLabel1", TInternetProtocol::ipMail, QString::fromUtf8(kAuthorMail),
                     QStringLiteral("Написать письмо автору"), QPoint(64, 176));
  Label2 = Label(Panel1, "Label2", QStringLiteral("Web:"), QRect(12, 198, 50, 16));
  zqURLLabel2 = Link(Panel1, "zqURLLabel2", TInternetProtocol::ipWWW, QString::fromUtf8(kAuthorWeb),
                     QStringLiteral("Сайт автора"), QPoint(64, 198));
  Bevel1 = HorizontalBevel(Panel1, "Bevel1", 12, 222, 381);

  // A system's own name and build can be long: two lines, broken at a blank.
  OSLabel = Label(Panel1, "OSLabel", QString(), QRect(12, 234, 381, 32));
  MemLabel = Label(Panel1, "MemLabel", QString(), QRect(12, 268, 381, 16));

  OKButton = new QPushButton(CheckGlyph(), QStringLiteral("ОК"), Panel1);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(165, 292, 75, 25);
  // As the default button, Enter closes the box with accept.
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::CollectSystemInfo() {
  VersionString = QString::fromUtf8(kProgramVersion);
  System = QuerySystemValues();
}

void TAboutBox::FormCreate() {
  CollectSystemInfo();
  Version->setText(VersionCaption(VersionString));
  // The label's width is read here, which works because CreateControls has already placed the
  // label.
  OSLabel->setText(BreakAtSpaces(SystemCaption(System), OSLabel->fontMetrics(), OSLabel->contentsRect().width()));
  // The memory figure comes from the values read by CollectSystemInfo.
  MemLabel->setText(MemoryCaption(System.AvailablePhysicalMemory));
}

void TAboutBox::showEvent(QShowEvent* event) {
  // The base handler runs first, so the window is centred after Qt's own show handling.
  QDialog::showEvent(event);
  CentreWhenShown(this);
}

}  // namespace divere
