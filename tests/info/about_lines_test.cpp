// The about box's variable lines from the values a system reports.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "info/about_lines.h"

namespace divere {
namespace {

SystemValues Windows(long platform, unsigned long major, unsigned long minor, unsigned long build,
                     long suiteMask = 0, long productType = 1) {
  SystemValues v;
  v.PlatformId = platform;
  v.MajorVersion = major;
  v.MinorVersion = minor;
  v.BuildNumber = build;
  v.SuiteMask = suiteMask;
  v.ProductType = productType;
  return v;
}

TEST(AboutLines, SystemLineFromTheWindowsVersionRecord) {
  struct Case {
    SystemValues values;
    const char* line;
  };
  const Case cases[] = {
      // Versions the name table does not list: platform prefix and number.
      {Windows(2, 6, 1, 7601), "Windows NT 6.1 (Build 7601)"},
      {Windows(2, 10, 0, 19045), "Windows NT 10.0 (Build 19045)"},
      {Windows(1, 4, 3, 1111), "Windows 4.3 (Build 1111)"},
      {Windows(0, 3, 11, 0), "Win32s 3.11 (Build 0)"},
      {Windows(7, 6, 2, 9200), "6.2 (Build 9200)"},
      // A failed query keeps the initial values.
      {SystemValues{}, "0.0 (Build 0)"},
      // The name table.
      {Windows(2, 3, 51, 1057), "Windows NT 3.51 (Build 1057)"},
      {Windows(2, 4, 0, 1381), "Windows NT 4.0 (Build 1381)"},
      {Windows(1, 4, 0, 950), "Windows 95 (Build 950)"},
      {Windows(1, 4, 10, 2222), "Windows 98 (Build 2222)"},
      {Windows(1, 4, 90, 3000), "Windows Me (Build 3000)"},
      {Windows(2, 5, 0, 2195), "Windows 2000 (Build 2195)"},
      {Windows(2, 5, 1, 2600, 512), "Windows XP Home (Build 2600)"},
      {Windows(2, 5, 1, 2600, 768), "Windows XP Professional (Build 2600)"},
      {Windows(2, 5, 1, 2600, -1), "Windows XP Professional (Build 2600)"},
      {Windows(2, 5, 2, 3790), "Windows Server 2003 (Build 3790)"},
      {Windows(2, 6, 0, 6002, 0, 1), "Windows Vista (Build 6002)"},
      {Windows(2, 6, 0, 6001, 0, 3), "Windows Server 2008 (Build 6001)"},
      {Windows(2, 6, 0, 6001, 0, -1), "Windows Server 2008 (Build 6001)"},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemCaption(c.values), QString::fromUtf8(c.line)) << c.line;
}

TEST(AboutLines, SystemLineFromTheSystemsOwnNameAndBuild) {
  SystemValues own;
  own.OwnName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
  own.OwnBuild = QStringLiteral("6.1.0-18-amd64");
  EXPECT_EQ(SystemCaption(own), QStringLiteral("Debian GNU/Linux 12 (bookworm) (Build 6.1.0-18-amd64)"));
  // Its own name wins over anything in the version record.
  own.PlatformId = 2;
  own.MajorVersion = 6;
  own.MinorVersion = 1;
  EXPECT_EQ(SystemName(own), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
}

TEST(AboutLines, MemoryLineInWholeKibibytes) {
  struct Case {
    std::uint64_t bytes;
    const char* line;
  };
  constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
  const Case cases[] = {
      {0, "Свободная память 0Кбайт"},
      {1023, "Свободная память 0Кбайт"},
      {1024, "Свободная память 1Кбайт"},
      {2 * GiB - 1, "Свободная память 2097151Кбайт"},
      {2 * GiB, "Свободная память 2097152Кбайт"},
      {4 * GiB + 1023, "Свободная память 4194304Кбайт"},
      {64 * GiB, "Свободная память 67108864Кбайт"},
      {std::numeric_limits<std::uint64_t>::max(), "Свободная память 18014398509481983Кбайт"},
  };
  for (const Case& c : cases) EXPECT_EQ(MemoryCaption(c.bytes), QString::fromUtf8(c.line)) << c.bytes;
}

// The system line breaks at blanks only: a build such as the kernel's
// release, with hyphens in it, stays whole on the next line.
TEST(AboutLines, SystemLineBreaksOnlyAtBlanks) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const QFontMetrics fm(font);
  const QString line = QStringLiteral("Debian GNU/Linux 12 (bookworm) (Build 6.18.44-fc-v2771)");
  const auto width = [&](const char* s) { return fm.horizontalAdvance(QString::fromUtf8(s)); };
  const struct {
    int width;
    const char* broken;
  } cases[] = {
      {width("Debian GNU/Linux 12 (bookworm) (Build 6.18.44-fc-v2771)"),
       "Debian GNU/Linux 12 (bookworm) (Build 6.18.44-fc-v2771)"},
      // Room for a hyphenated piece of the build is not used.
      {width("Debian GNU/Linux 12 (bookworm) (Build 6.18.44-fc-"),
       "Debian GNU/Linux 12 (bookworm) (Build\n6.18.44-fc-v2771)"},
      {width("Debian GNU/Linux 12 ("), "Debian GNU/Linux 12\n(bookworm) (Build\n6.18.44-fc-v2771)"},
      // A word wider than the line has a line of its own.
      {width("Debi"), "Debian\nGNU/Linux\n12\n(bookworm)\n(Build\n6.18.44-fc-v2771)"},
  };
  for (const auto& c : cases) EXPECT_EQ(BreakAtSpaces(line, fm, c.width), QString::fromUtf8(c.broken)) << c.width;
  // Blanks other than the one a break replaces stay.
  EXPECT_EQ(BreakAtSpaces(QStringLiteral("a  b"), fm, width("a  b")), QStringLiteral("a  b"));
  EXPECT_EQ(BreakAtSpaces(QStringLiteral(""), fm, 10), QString());
}

TEST(AboutLines, VersionLine) { EXPECT_EQ(VersionCaption(QStringLiteral("1.0.0")), QStringLiteral("Версия 1.0.0")); }

// The running system answers: a name, a build and some available memory.
TEST(SystemValues, TheRunningSystemAnswers) {
  const SystemValues v = QuerySystemValues();
  EXPECT_FALSE(SystemName(v).isEmpty());
  EXPECT_GT(v.AvailablePhysicalMemory, 0u);
#ifndef _WIN32
  EXPECT_FALSE(v.OwnName.isEmpty());
  EXPECT_FALSE(v.OwnBuild.isEmpty());
#else
  EXPECT_GE(v.PlatformId, 0);
  EXPECT_GT(v.BuildNumber, 0u);
#endif
}

}  // namespace
}  // namespace divere
