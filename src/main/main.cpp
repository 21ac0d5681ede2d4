// The program entry: the application and its icon, Russian for Qt's own
// texts whatever the system's locale, the windows (the main window, the
// about box, the help window, the protocol window, in this order; only the
// main window is shown), and the task file named on the command line (or
// opened from the desktop, which names it the same way).

#include <QApplication>

#include <filesystem>
#include <string>

#include "info/about_box.h"
#include "info/help_form.h"
#include "main/app_icon.h"
#include "main/main_form.h"
#include "platform/qt_dialogs.h"
#include "protocol/protocol_win.h"

int main(int argc, char** argv) {
  // Takes Qt's own options (-style, -platform, ...) out of argv.
  QApplication app(argc, argv);
  app.setWindowIcon(divere::AppIcon());
  // The desktop entry's name, so the window and its file ties find it.
  QGuiApplication::setDesktopFileName(QStringLiteral("divere"));
  divere::UseRussianForQtTexts(app);
  divere::QtDialogs dialogs;
  divere::TMainForm form(dialogs);
  dialogs.SetOwner(&form);
  divere::TAboutBox aboutBox(&form);
  divere::THelpForm helpForm(&form);
  divere::TProtocolWin protocolWin(&form);
  form.AboutBox = &aboutBox;
  form.HelpForm = &helpForm;
  form.SetProtocolWin(&protocolWin);
  form.show();
  // The file's name as its bytes: a name that is not UTF-8 (a task from a
  // CP1251 system) has no faithful QString form.
  if (argc > 1) form.OpenTaskFile(std::filesystem::path(std::string(argv[1])));
  return app.exec();
}
