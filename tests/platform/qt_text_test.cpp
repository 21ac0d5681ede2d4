/*
 * Checks the conversion between byte strings and QString: each of the 256 byte values becomes one
 * character and converts back unchanged, and a refused character is reported.
 */
#include "platform/qt_text.h"

#include <gtest/gtest.h>

using namespace divere;

TEST(QtText, RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const QString q = ToQString(all);
  ASSERT_EQ(q.size(), 256);
  EXPECT_EQ(q.at(0xC0), QChar(0x0410));
  EXPECT_EQ(q.at(0xB9), QChar(0x2116));
  EXPECT_EQ(FromQString(q), all);
}

TEST(QtText, NamesTheCharacterItRefuses) {
  QString bad;
  // The three Cyrillic letters convert, so the failure and the character put in `bad` come from
  // the final é.
  EXPECT_FALSE(FromQString(QStringLiteral("абв\u00e9"), &bad));
  EXPECT_EQ(bad, QStringLiteral("\u00e9"));
  EXPECT_FALSE(FromQString(QString::fromUtf8("x\xF0\x9F\x98\x80"), &bad));
  EXPECT_EQ(bad, QString::fromUtf8("\xF0\x9F\x98\x80"));  // the whole surrogate pair
}
