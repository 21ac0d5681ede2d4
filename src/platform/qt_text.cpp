/*
 * Converts between CP1251 byte strings and QString one character at a time through the cp1251
 * codec, and words the message shown for a character that CP1251 cannot hold.
 */
#include "platform/qt_text.h"

#include <QList>

#include "platform/cp1251.h"

namespace divere {

QString ToQString(std::string_view cp1251) {
  QString out;
  out.reserve(static_cast<qsizetype>(cp1251.size()));
  for (char c : cp1251)
    out.append(QChar(static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(c)))));
  return out;
}

// Stops at the first character that has no CP1251 byte. Surrogates always fail, and a high
// surrogate with a following unit is reported as the pair, so bad holds one whole character.
std::optional<std::string> FromQString(const QString& text, QString* bad) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    std::optional<unsigned char> b;
    if (!ch.isSurrogate()) b = cp1251::FromUnicode(ch.unicode());
    if (!b) {
      if (bad) {
        const bool pair = ch.isHighSurrogate() && i + 1 < text.size();
        *bad = pair ? text.mid(i, 2) : QString(ch);
      }
      return std::nullopt;
    }
    out += static_cast<char>(*b);
  }
  return out;
}

QString RefusedCharacterMessage(const QString& character) {
  QString code;
  // Each code point is written as U+ with at least four upper-case hex digits, for example
  // U+1F600.
  for (const uint ch : character.toUcs4())
    code += QStringLiteral("U+") + QStringLiteral("%1").arg(ch, 4, 16, QChar('0')).toUpper();
  return QStringLiteral("Символ «%1» (%2) не входит в кодировку Windows-1251 и не может быть введён.")
      .arg(character, code);
}

}  // namespace divere
