#pragma once
// The about box's variable lines, formatted from what was read at start.

#include <QFontMetrics>
#include <QString>

#include <cstdint>

#include "platform/system_info.h"

namespace divere {

// "Версия " followed by the version string.
QString VersionCaption(const QString& version);

// The system's name: its own name where it gives one, otherwise the name
// the Windows version record stands for.
QString SystemName(const SystemValues& system);

// The system line: name + " (Build " + build + ")".
QString SystemCaption(const SystemValues& system);

// The free memory line: "Свободная память " + whole KiB + "Кбайт".
QString MemoryCaption(std::uint64_t availableBytes);

// The text in lines no wider than `width` pixels, broken only at blanks
// (each break takes the place of one blank): a build number such as
// "6.18.44-fc-v2771" stays whole. A word wider than `width` has a line of its
// own.
QString BreakAtSpaces(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace divere
