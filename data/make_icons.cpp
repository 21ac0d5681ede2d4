// Writes the program's icon for the desktop's icon theme:
// <folder>/hicolor/<n>x<n>/apps/divere.png for every size the theme knows.
// Usage: divere-make-icons FOLDER

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

#include "main/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: divere-make-icons FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
    if (!QDir().mkpath(folder) || !divere::AppIconImage(size).save(folder + QStringLiteral("/divere.png"))) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(folder));
      return 1;
    }
  }
  return 0;
}
