#pragma once
// The Qt boundary of the CP1251 codec: every QString that enters or leaves the
// system's CP1251 strings passes through these two functions.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace divere {

QString ToQString(std::string_view cp1251);

// The CP1251 bytes of `text`, or nothing when a character of it has no CP1251
// byte; `bad`, when given, receives the first such character.
std::optional<std::string> FromQString(const QString& text, QString* bad = nullptr);

// The message shown when an input refuses a character that CP1251 cannot hold.
QString RefusedCharacterMessage(const QString& character);

}  // namespace divere
