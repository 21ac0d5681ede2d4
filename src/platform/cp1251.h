#pragma once
// Windows-1251 <-> Unicode. The system keeps all of its text as CP1251 bytes;
// conversion happens only where text meets Qt, the terminal or a UTF-8 file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace divere::cp1251 {

// The Unicode character of a CP1251 byte. The one unassigned byte, 0x98, maps
// to U+0098 (as Windows maps it), so that no byte is ever lost in a round trip.
char32_t ToUnicode(unsigned char byte);

// The CP1251 byte of a Unicode character, or nothing when CP1251 cannot hold it.
std::optional<unsigned char> FromUnicode(char32_t ch);

// Appends the UTF-8 form of a Unicode character.
void AppendUtf8(std::string& out, char32_t ch);

// CP1251 bytes as UTF-8.
std::string ToUtf8(std::string_view text);

struct Utf8Error {
  std::size_t offset = 0;  // byte offset in the UTF-8 input
  char32_t character = 0;  // the character CP1251 cannot hold; 0 for malformed UTF-8
};

// UTF-8 as CP1251 bytes. Fails on malformed UTF-8 or on a character that
// CP1251 cannot hold; `error`, when given, says where and what.
std::optional<std::string> FromUtf8(std::string_view utf8, Utf8Error* error = nullptr);

// True when `bytes` is well-formed UTF-8 containing at least one multi-byte sequence.
bool LooksLikeUtf8(std::string_view bytes);

}  // namespace divere::cp1251
