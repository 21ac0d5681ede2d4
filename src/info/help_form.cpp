#include "info/help_form.h"

#include <QFile>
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

void THelpForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The designed size holds for the first showing; later the window keeps
  // the size the user gave it.
  CentreWhenShown(this, sized_ ? QSize() : kFormSize);
  sized_ = true;
}

}  // namespace divere
