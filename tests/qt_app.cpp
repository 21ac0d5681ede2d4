// One QApplication for a whole widget test program, on the offscreen
// platform unless the environment names another; made before the first test
// and kept to the end, since Qt allows only one per process. Settings go to a
// temporary folder, never to the user's own.

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
