#pragma once
// Input fields that accept only what CP1251 can hold. A refused character
// leaves the field's text as it was and is reported to the owner, which says
// so to the user.

#include <QPlainTextEdit>
#include <QValidator>

#include <functional>

#include "platform/qt_text.h"

namespace divere {

// For QLineEdit: an edit whose result holds a character outside CP1251 is refused.
class Cp1251Validator : public QValidator {
  Q_OBJECT
 public:
  explicit Cp1251Validator(QObject* parent, std::function<void(const QString&)> onRefused)
      : QValidator(parent), onRefused_(std::move(onRefused)) {}
  State validate(QString& input, int& pos) const override;

 private:
  std::function<void(const QString&)> onRefused_;
};

// The multi-line condition field: typing, pasting, dropping and input-method
// text are refused whole when they hold a character outside CP1251.
class Cp1251PlainTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit Cp1251PlainTextEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
  std::function<void(const QString&)> OnRefusedCharacter;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool Refuse(const QString& text);
};

}  // namespace divere
