#include "info/help_form.h"

#include <QFile>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/window_place.h"
#include "info/zq_rich_edit.h"

namespace divere {

namespace {
// The window's size including its frame.
constexpr QSize kFormSize(772, 496);
}  // namespace

THelpForm::THelpForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral("Справка: нормальные алгорифмы Дивере"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(kFormSize);

  zqHideRichEdit1 = new TzqHideRichEdit(this);
  zqHideRichEdit1->setObjectName(QStringLiteral("zqHideRichEdit1"));
  zqHideRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(zqHideRichEdit1);

  FormCreate();
}

void THelpForm::FormCreate() { LoadPage(QStringLiteral(":/RHELP")); }

void THelpForm::LoadPage(const QString& resource) {
  zqHideRichEdit1->clear();
  QFile page(resource);
  if (!page.open(QIODevice::ReadOnly)) return;
  // Trimmed: white space after the last paragraph would end up in it.
  zqHideRichEdit1->setHtml(QString::fromUtf8(page.readAll()).trimmed());
}

void THelpForm::ShowSection(const QString& anchor) {
  section_ = anchor;
  if (isVisible()) ScrollToSection();
}

void THelpForm::ScrollToSection() {
  if (section_.isEmpty()) return;
  zqHideRichEdit1->scrollToAnchor(section_);
  section_.clear();
}

void THelpForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The designed size holds for the first showing; later the window keeps
  // the size the user gave it.
  CentreWhenShown(this, sized_ ? QSize() : kFormSize);
  sized_ = true;
  // Once the view has its size: where a heading stands depends on the width.
  if (!section_.isEmpty()) QTimer::singleShot(0, this, [this] { ScrollToSection(); });
}

}  // namespace divere
