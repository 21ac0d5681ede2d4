#pragma once
// The about box: the program's purpose, its version, the operating system
// with its build number, the free physical memory, and the author's mail
// and web links. Its variable lines are filled once, when it is created.

#include <QDialog>
#include <QFrame>

#include "platform/system_info.h"

class QLabel;
class QPushButton;

namespace divere {

class TShadowLabel;
class TzqURLLabel;

// A panel with a lowered outer and a raised inner bevel.
class TBevelPanel : public QFrame {
  Q_OBJECT
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  // ---- controls, named as their objectName
  TBevelPanel* Panel1;
  QLabel* ProgramIcon;
  TShadowLabel* RobotsLabel;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Licence;
  QFrame* Bevel2;
  QLabel* Label1;
  TzqURLLabel* zqURLLabel1;
  QLabel* Label2;
  TzqURLLabel* zqURLLabel2;
  QFrame* Bevel1;
  QLabel* OSLabel;
  QLabel* MemLabel;
  QPushButton* OKButton;

  // The help context number of the box; the program has no help file that
  // would use it.
  static constexpr int HelpContext = 10;

  // ---- what the variable lines show, read once
  QString VersionString;
  SystemValues System;

  // Reads the version and asks the system for its values.
  void CollectSystemInfo();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void FormCreate();
};

}  // namespace divere
