#pragma once
// The application object and a shown main window for the window tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>

#include <QTemporaryDir>
#include <QTimer>

#include "main/cp1251_input.h"
#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/fake_dialogs.h"

namespace divere {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Points the settings at settingsDir; SetUp does it before the window is made.
  void UseTestSettings();
  void TearDown() override;

  // Renders the whole window.
  QImage Render();
  // The colour of a pixel of the table's cell (col, row) at (dx, dy) from its top left.
  QColor CellPixel(const QImage& grid, int col, int row, int dx, int dy);
  // Sets a cell as if typed, without the editor.
  void SetCell(int col, int row, const std::string& text);
  // Types text of any characters into a widget, one key event per character.
  static void Type(QWidget* w, const QString& text);
  // Puts the keyboard focus on a widget.
  void Focus(QWidget* w);
  // A new task in the window: its table and work string, unchanged, the
  // focus in the table.
  void Program(TableRows rows, const std::string& work);
  // A key as the user presses it, to whatever has the focus.
  void Press(int key, Qt::KeyboardModifiers m = Qt::NoModifier);

  // Where the window's settings go during one test (the recent files list).
  QTemporaryDir settingsDir;
  FakeDialogs dialogs;
  std::unique_ptr<TMainForm> form;
  // Made after the window, as the program makes it, hidden; the window owns it.
  QPointer<TProtocolWin> protocol;
};

}  // namespace divere
