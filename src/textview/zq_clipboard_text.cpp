/*
 * Serves the view's CP1251 bytes to the clipboard as plain text, the only format offered, and
 * turns them into a QString through a 256-entry table only when a program retrieves the data.
 */
#include "textview/zq_clipboard_text.h"

#include <array>

#include "platform/cp1251.h"

namespace divere {

namespace {
const QString kTextPlain = QStringLiteral("text/plain");
}  // namespace

QString Cp1251ToQString(std::string_view bytes) {
  // Built once on first use; each byte maps to one UTF-16 unit, so the output has as many units as
  // there are input bytes.
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(b)));
    return t;
  }();
  // Sized in advance and filled through the raw buffer.
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  for (char c : bytes) *d++ = table[static_cast<unsigned char>(c)];
  return out;
}

QStringList TzqClipboardText::formats() const { return {kTextPlain}; }

bool TzqClipboardText::hasFormat(const QString& mimeType) const { return mimeType == kTextPlain; }

// Asked for bytes, Qt turns the string into UTF-8 itself.
QVariant TzqClipboardText::retrieveData(const QString& mimeType, QMetaType) const {
  // Any other MIME type gets an empty QVariant.
  if (mimeType != kTextPlain) return {};
  return Cp1251ToQString(bytes_);
}

}  // namespace divere
