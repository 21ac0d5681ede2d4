// One QApplication for a whole widget test program, on the offscreen
// platform unless the environment names another; made before the first test
// and kept to the end, since Qt allows only one per process. The offscreen
// screen is a desktop of 1280 x 1024, on which the windows' designed sizes
// and places fit (the platform's own is 800 x 800). Settings go to a
// temporary folder, never to the user's own.

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
      static QTemporaryDir config;
      const QString file = config.filePath(QStringLiteral("screen.json"));
      QFile json(file);
      if (json.open(QIODevice::WriteOnly) &&
          json.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1280, "height": 1024}]})") > 0) {
        json.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file));
      } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
      }
    }
    static int argc = 1;
    static char name[] = "divere_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    static QTemporaryDir settings;
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
      for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(format, scope, settings.path());
  }
};
[[maybe_unused]] ::testing::Environment* const kQtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}  // namespace
