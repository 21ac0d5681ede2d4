#pragma once
// Text that the text view puts on the clipboard: a copy of its CP1251 bytes,
// turned into Unicode only when a program asks for it. A million lines so
// cost the clipboard their own size, not the twice as much that UTF-16 takes,
// and the copy costs no conversion until someone pastes.

#include <QMimeData>

#include <string>

namespace divere {

class TzqClipboardText : public QMimeData {
 public:
  explicit TzqClipboardText(std::string cp1251) : bytes_(std::move(cp1251)) {}

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  std::string bytes_;  // lines joined by LF
};

// CP1251 bytes as a QString, by table, for long texts.
QString Cp1251ToQString(std::string_view bytes);

}  // namespace divere
