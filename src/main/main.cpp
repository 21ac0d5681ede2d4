// The program entry: the application and its icon, Qt's Russian texts, the
// windows (the main window, the about box, the help window, the protocol
// window, in this order; only the main window is shown), and the task
// file named on the command line (or opened from the desktop, which names it
// the same way).

#include <QApplication>
#include <QStringList>

#include "info/about_box.h"
#include "info/help_form.h"
#include "main/app_icon.h"
#include "main/main_form.h"
#include "platform/qt_dialogs.h"
#include "protocol/protocol_win.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setWindowIcon(divere::AppIcon());
  // The desktop entry's name, so the window and its file ties find it.
  QGuiApplication::setDesktopFileName(QStringLiteral("divere"));
  divere::InstallQtRussianTranslation(app);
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
  const QStringList args = QCoreApplication::arguments();
  if (args.size() > 1) form.OpenTaskFile(divere::QStringToPath(args.at(1)));
  return app.exec();
}
