/*
 * Converts between CP1251 bytes and Unicode. Single bytes map through ToUnicode and FromUnicode,
 * and whole strings go to or from UTF-8 through the strict DecodeUtf8 and AppendUtf8. FromUtf8
 * stops at the first malformed sequence or unmappable character. LooksLikeUtf8 uses the same
 * decoder to judge unlabelled bytes.
 */
#include "platform/cp1251.h"

#include <array>

namespace divere::cp1251 {
namespace {

// Unicode characters of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<char16_t, 64> kUpper = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Decodes one UTF-8 sequence at `pos`; returns its length, or 0 when malformed.
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t len;
  char32_t c;
  char32_t min;
  // The lead byte sets the length, its payload bits and the least code point that length may
  // carry.
  if (b0 < 0x80) {
    out = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is malformed rather than read past the end.
  if (pos + len > s.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, values above U+10FFFF and surrogates; for example C0 80 decodes to 0,
  // below the minimum 0x80, so it returns 0.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return len;
}

}  // namespace

// Performs no validity check, so the caller must pass a scalar value; anything from U+10000 up
// takes four bytes.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t ToUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  // The upper half is contiguous Cyrillic, for example 0xC1 maps to 0x0411.
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kUpper[byte - 0x80];
}

std::optional<unsigned char> FromUnicode(char32_t ch) {
  if (ch < 0x80) return static_cast<unsigned char>(ch);
  if (ch >= 0x0410 && ch <= 0x044F) return static_cast<unsigned char>(0xC0 + (ch - 0x0410));
  // Linear search over the 64 table entries, which only runs for characters outside ASCII and the
  // contiguous block.
  for (std::size_t i = 0; i < kUpper.size(); ++i)
    if (kUpper[i] == ch) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> FromUtf8(std::string_view utf8, Utf8Error* error) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = 0;
    const std::size_t len = DecodeUtf8(utf8, pos, c);
    std::optional<unsigned char> b;
    if (len != 0) b = FromUnicode(c);
    if (!b) {
      // The reported code point is 0 when the sequence was malformed and the decoded value when it
      // only lacks a CP1251 form.
      if (error) *error = Utf8Error{pos, len != 0 ? c : 0};
      return std::nullopt;
    }
    out += static_cast<char>(*b);
    pos += len;
  }
  return out;
}

bool LooksLikeUtf8(std::string_view bytes) {
  bool multiByte = false;
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t c = 0;
    const std::size_t len = DecodeUtf8(bytes, pos, c);
    if (len == 0) return false;
    multiByte |= len > 1;
    pos += len;
  }
  // Pure ASCII is valid UTF-8 but returns false, because only a multi-byte sequence is evidence of
  // UTF-8.
  return multiByte;
}

}  // namespace divere::cp1251
