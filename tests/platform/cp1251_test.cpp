#include "platform/cp1251.h"

#include <gtest/gtest.h>

#include <string>

using namespace divere;

namespace {
// The upper half of CP1251, 0x80..0xFF, written out as UTF-8 text; 0x98 stands as U+0098.
const char* const kUpperHalfUtf8 =
    "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\u0098™љ›њќћџ\u00a0ЎўЈ¤Ґ¦§Ё©Є«¬\u00ad®Ї°±Ііґµ¶·ё№є»јЅѕї"
    "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}
}  // namespace

TEST(Cp1251, WholeTableAgainstTheStandard) {
  std::string expected;
  for (int b = 0; b < 0x80; ++b) expected += static_cast<char>(b);
  expected += kUpperHalfUtf8;
  EXPECT_EQ(cp1251::ToUtf8(AllBytes()), expected);
}

TEST(Cp1251, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const char32_t u = cp1251::ToUnicode(static_cast<unsigned char>(b));
    ASSERT_EQ(cp1251::FromUnicode(u), std::optional<unsigned char>(b)) << "byte " << b;
  }
  EXPECT_EQ(cp1251::FromUtf8(cp1251::ToUtf8(AllBytes())), AllBytes());
}

TEST(Cp1251, RefusesWhatItCannotHold) {
  struct Case {
    const char* utf8;
    std::size_t offset;
    char32_t character;
  } cases[] = {
      {"ab\u00e9", 2, 0xE9},       // é: Latin-1, not in CP1251
      {"\u4e2d", 0, 0x4E2D},       // a CJK character
      {"x\U0001F600", 1, 0x1F600},  // beyond the BMP
      {"a\xff", 1, 0},             // malformed UTF-8
      {"\xc3", 0, 0},              // truncated sequence
      {"\xc0\xaf", 0, 0},          // overlong encoding
      {"\xed\xa0\x80", 0, 0},      // a surrogate
  };
  for (const Case& c : cases) {
    cp1251::Utf8Error error;
    EXPECT_FALSE(cp1251::FromUtf8(c.utf8, &error)) << c.utf8;
    EXPECT_EQ(error.offset, c.offset) << c.utf8;
    EXPECT_EQ(error.character, c.character) << c.utf8;
  }
  EXPECT_EQ(cp1251::FromUnicode(0x0098), std::optional<unsigned char>(0x98));
}

TEST(Cp1251, RecognisesUtf8Text) {
  EXPECT_TRUE(cp1251::LooksLikeUtf8("аб -> в"));
  EXPECT_FALSE(cp1251::LooksLikeUtf8("plain ascii"));       // nothing to convert
  EXPECT_FALSE(cp1251::LooksLikeUtf8("\xe0\xe1 -> \xe2"));  // CP1251 Cyrillic bytes
}
