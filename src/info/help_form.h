#pragma once
// The help window: the built-in page on normal algorithms and on working
// with the program, shown modally. The page is loaded once, when the window
// is created; closing the window only hides it.

#include <QDialog>

namespace divere {

class TzqHideRichEdit;

class THelpForm : public QDialog {
  Q_OBJECT
 public:
  explicit THelpForm(QWidget* parent = nullptr);

  TzqHideRichEdit* zqHideRichEdit1;

  // Replaces the view's content with the rich-text page of a resource. A
  // page that cannot be read leaves the view empty.
  void LoadPage(const QString& resource);
  // Shows the page from a section on (an anchor of the page): at once when
  // the window is shown, else when it is shown next. Windows that help with
  // one thing open the help there.
  Q_INVOKABLE void ShowSection(const QString& anchor);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void ScrollToSection();

  bool sized_ = false;
  QString section_;  // to show when the window is shown
};

}  // namespace divere
