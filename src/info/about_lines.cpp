/*
 * Formats the about box's version, system and memory lines from values read once. The system name
 * is taken from the system itself when it supplies one. Otherwise it is derived from the version
 * record's fields.
 */
#include "info/about_lines.h"

#include <QStringList>

namespace divere {

namespace {

// Names of the versions the record distinguishes; any other version is
// named by its platform and number.
QString WindowsName(const SystemValues& s) {
  const unsigned long major = s.MajorVersion;
  const unsigned long minor = s.MinorVersion;
  // Major and minor versions are matched exactly; any pair not listed falls through to the generic
  // name below.
  if (major == 3 && minor == 51) return QStringLiteral("Windows NT 3.51");
  if (major == 4 && minor == 0)
    return s.PlatformId == 2 ? QStringLiteral("Windows NT 4.0") : QStringLiteral("Windows 95");
  if (major == 4 && minor == 10) return QStringLiteral("Windows 98");
  if (major == 4 && minor == 90) return QStringLiteral("Windows Me");
  if (major == 5 && minor == 0) return QStringLiteral("Windows 2000");
  if (major == 5 && minor == 1)
    return s.SuiteMask == 512 ? QStringLiteral("Windows XP Home") : QStringLiteral("Windows XP Professional");
  if (major == 5 && minor == 2) return QStringLiteral("Windows Server 2003");
  // ProductType 1 gives Vista; any other value gives Server 2008.
  if (major == 6 && minor == 0)
    return s.ProductType == 1 ? QStringLiteral("Windows Vista") : QStringLiteral("Windows Server 2008");

  QString prefix;
  switch (s.PlatformId) {
    case 0: prefix = QStringLiteral("Win32s "); break;
    case 1: prefix = QStringLiteral("Windows "); break;
    case 2: prefix = QStringLiteral("Windows NT "); break;
    default: break;
  }
  // An unknown PlatformId gives no prefix: major 10, minor 0 with platform 2 gives "Windows NT
  // 10.0", but with platform 7 gives just "10.0".
  return prefix + QString::number(major) + u'.' + QString::number(minor);
}

}  // namespace

QString VersionCaption(const QString& version) { return QStringLiteral("Версия ") + version; }

QString SystemName(const SystemValues& system) {
  return system.OwnName.isEmpty() ? WindowsName(system) : system.OwnName;
}

QString SystemCaption(const SystemValues& system) {
  // A system with its own name supplies its own build text; otherwise the numeric build is used,
  // e.g. "Windows 2000 (Build 2195)".
  const QString build = system.OwnName.isEmpty() ? QString::number(system.BuildNumber) : system.OwnBuild;
  return SystemName(system) + QStringLiteral(" (Build ") + build + u')';
}

QString BreakAtSpaces(const QString& text, const QFontMetrics& metrics, int width) {
  QString out, line;
  bool first = true;
  for (const QString& word : text.split(u' ')) {
    const QString longer = first ? word : line + u' ' + word;
    // Greedy fit: when "Linux 6.1 (Build" is too wide but "Linux 6.1" fits, the line ends before
    // "(Build". An empty line is never broken off.
    if (!first && !line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      out += line + u'\n';
      line = word;
    } else {
      line = longer;
    }
    first = false;
  }
  return out + line;
}

QString MemoryCaption(std::uint64_t availableBytes) {
  // Integer division truncates: 1,048,575 bytes shows as 1023, followed by "Кбайт" with no blank
  // before it.
  return QStringLiteral("Свободная память ") + QString::number(availableBytes / 1024) + QStringLiteral("Кбайт");
}

}  // namespace divere
