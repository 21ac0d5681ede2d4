/*
 * Fixture methods for the window tests. SetUp points every QSettings path at a temporary folder,
 * builds the main form with fake dialogs and a protocol window, shows it and waits until it is
 * active. TearDown destroys the form. The helpers render the window, read cell pixels, set cells
 * through the model, send key events, and load a task as unmodified.
 */
#include "qt_env.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>

namespace divere {

void MainFormTest::UseTestSettings() {
  // Both formats and both scopes are redirected, so no settings read or write escapes the
  // temporary folder.
  for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(format, scope, settingsDir.path());
}

void MainFormTest::SetUp() {
  UseTestSettings();
  form = std::make_unique<TMainForm>(dialogs);
  protocol = new TProtocolWin(form.get());
  form->SetProtocolWin(protocol);
  form->show();
  form->activateWindow();
  // If the window never becomes active, SetUp stops here and the test does not run.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QApplication::processEvents();
}

void MainFormTest::TearDown() {
  form.reset();
  QApplication::processEvents();
}

QImage MainFormTest::Render() { return form->grab().toImage(); }

QColor MainFormTest::CellPixel(const QImage& grid, int col, int row, int dx, int dy) {
  const QRect r = form->ProgrGrid->CellRect(col, row);
  return grid.pixelColor(r.left() + dx, r.top() + dy);
}

void MainFormTest::SetCell(int col, int row, const std::string& text) {
  form->ProgrGrid->Model().SetCell(col, row, text);
}

void MainFormTest::Type(QWidget* w, const QString& text) {
  for (const uint ch : text.toUcs4()) {
    const QString s = QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch), 1);
    // Uppercasing ASCII gives Qt's letter key codes: 'a' becomes 65, Key_A, with text "a".
    // Non-ASCII characters send key 0 and rely on the text alone.
    const int key = ch < 128 ? QChar(ch).toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, s);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, s);
    QApplication::sendEvent(w, &release);
  }
}

void MainFormTest::Focus(QWidget* w) {
  w->setFocus();
  QApplication::processEvents();
}

void MainFormTest::Program(TableRows rows, const std::string& work) {
  form->ProgrGrid->Model().SetRows(std::move(rows));
  form->WorkEdit->SetBytes(work);
  // This is cleared after the rows and work string are set, since those calls themselves count as
  // changes.
  form->Document().ClearModified();
  Focus(form->ProgrGrid);
}

void MainFormTest::Press(int key, Qt::KeyboardModifiers m) {
  // If nothing has focus, the key goes to the form.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
  QTest::keyClick(target, static_cast<Qt::Key>(key), m);
}

}  // namespace divere
