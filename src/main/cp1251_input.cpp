/*
 * Each text a field would take is first converted by FromQString; when that fails, the characters
 * it set aside go to the owner's callback and the text is dropped whole.
 */
#include "main/cp1251_input.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "platform/qt_text.h"

namespace divere {

QValidator::State Cp1251Validator::validate(QString& input, int&) const {
  QString bad;
  // Invalid makes QLineEdit discard the edit, so the field keeps its previous text.
  if (FromQString(input, &bad)) return Acceptable;
  if (onRefused_) onRefused_(bad);
  return Invalid;
}

// Returns true when the text was refused, so callers accept the event and stop it.
bool Cp1251PlainTextEdit::Refuse(const QString& text) {
  QString bad;
  if (FromQString(text, &bad)) return false;
  if (OnRefusedCharacter) OnRefusedCharacter(bad);
  return true;
}

void Cp1251PlainTextEdit::keyPressEvent(QKeyEvent* event) {
  // Keys without text, such as arrows or Delete, pass through unchecked.
  if (!event->text().isEmpty() && Refuse(event->text())) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void Cp1251PlainTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (Refuse(event->commitString())) {
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

// Any text is accepted here, so a refused drop reaches insertFromMimeData and is reported.
bool Cp1251PlainTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasText();
}

void Cp1251PlainTextEdit::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText() || Refuse(source->text())) return;
  QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace divere
