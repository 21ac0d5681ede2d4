// The main window's teaching aids, in the menu "Отладка": step back,
// breakpoints on rows, the loop check, and checking the program on a set of
// words. Every one of them is off or empty until the user turns to it.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <system_error>

#include "main/check_set_file.h"
#include "main/check_set_win.h"
#include "main/main_form.h"
#include "main/program_grid.h"
#include "protocol/protocol_recorder.h"
#include "protocol/protocol_win.h"

namespace divere {

namespace fs = std::filesystem;

// Builds the "Отладка" menu and registers each action by objectName. Step back and Clear
// breakpoints start disabled until UpdateDebugCommands finds something for them to act on.
void TMainForm::CreateDebugMenu() {
  DebugMenu = menuBar()->addMenu(QStringLiteral("Отладка"));
  DebugMenu->setObjectName(QStringLiteral("DebugMenu"));
  DebugMenu->setToolTipsVisible(true);
  // Makes one menu action. An empty key sequence leaves the action without a shortcut. The handler
  // is a pointer to a member, called on this window when the action fires.
  auto item = [this](const char* name, const QString& caption, const QKeySequence& key, const QString& hint,
                     void (TMainForm::*handler)()) {
    QAction* a = DebugMenu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  auto separator = [this](const char* name) {
    QAction* a = DebugMenu->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  StepBackMI = item("StepBackMI", QStringLiteral("Шаг назад"), QKeySequence(Qt::SHIFT | Qt::Key_F8),
                    QStringLiteral("Отменить последний выполненный шаг (Shift+F8)"), &TMainForm::StepBackMIClick);
  StepBackMI->setEnabled(false);
  BreakpointMI = item("BreakpointMI", QStringLiteral("Точка останова"), QKeySequence(Qt::Key_F5),
                      QStringLiteral("Поставить или снять точку останова в текущей строке (F5)"),
                      &TMainForm::BreakpointMIClick);
  ClearBreakpointsMI = item("ClearBreakpointsMI", QStringLiteral("Снять все точки останова"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5),
                            QStringLiteral("Снять все точки останова (Ctrl+Shift+F5)"),
                            &TMainForm::ClearBreakpointsMIClick);
  ClearBreakpointsMI->setEnabled(false);
  N10 = separator("N10");
  LoopCheckMI = item("LoopCheckMI", QStringLiteral("Обнаруживать зацикливание"), {},
                     QStringLiteral("Останавливать выполнение, когда рабочая строка повторяется"),
                     &TMainForm::LoopCheckMIClick);
  // The checked state of these two actions is the option itself. Their handlers read isChecked()
  // after Qt has already toggled it.
  LoopCheckMI->setCheckable(true);
  ShowMatchMI = item("ShowMatchMI", QStringLiteral("Показывать замену в рабочей строке"), {},
                     QStringLiteral("Выделять в рабочей строке буквы, которые будут заменены, и только что вставленные"),
                     &TMainForm::ShowMatchMIClick);
  ShowMatchMI->setCheckable(true);
  N11 = separator("N11");
  CheckSetMI = item("CheckSetMI", QStringLiteral("Проверить на наборе слов…"), QKeySequence(Qt::CTRL | Qt::Key_F9),
                    QStringLiteral("Проверить программу на наборе входных слов (Ctrl+F9)"), &TMainForm::CheckSetMIClick);
  // What a run or an edit changed shows when the menu opens, too.
  connect(DebugMenu, &QMenu::aboutToShow, this, [this] { UpdateDebugCommands(); });
}

// Returns early until CreateDebugMenu has made the actions. Step back is enabled only while the
// run button shows, no run loop is active and the runner still holds a step to undo.
void TMainForm::UpdateDebugCommands() {
  if (!StepBackMI) return;
  StepBackMI->setEnabled(runner_.Controls().RunBtnVisible && !runner_.LoopActive() && runner_.CanStepBack());
  ClearBreakpointsMI->setEnabled(!runner_.Breakpoints().Empty());
}

void TMainForm::BreakpointsChanged() {
  ProgrGrid->RepaintNumbers();
  UpdateDebugCommands();
}

// Clearing the breakpoints goes through BreakpointsChanged, so the row numbers repaint and Clear
// breakpoints disables.
void TMainForm::ProgramReplaced() {
  runner_.Breakpoints().Clear();
  BreakpointsChanged();
  // The results describe the old program; a check of it under way ends.
  if (CheckSetWin) {
    // A check under way is stopped rather than having its results cleared beneath it.
    if (CheckSetWin->Running())
      CheckSetWin->StopBtnClick();
    else
      CheckSetWin->ClearResults();
  }
}

void TMainForm::DebugCommandUsed() {
  // Tests whether the option is present, not whether it is on. A stored "0" (the user hid the
  // line) also returns here, so the line never reappears uninvited.
  if (ReadOption("StatusLine")) return;  // shown once already, or hidden by the user since
  WriteOption("StatusLine", true);
  StatusLineMI->setChecked(true);
  StatusLine->show();
  UpdateStatusLine();
}

// A missing or empty value gives nullopt. Any other string except "0" reads as on, so "1" gives
// true and "0" gives false.
std::optional<bool> TMainForm::ReadOption(const char* name) const {
  const std::optional<std::string> value = registry_.ReadString(std::string(kSettingsKey) + "\\Options", name);
  if (!value || value->empty()) return std::nullopt;
  return *value != "0";
}

void TMainForm::WriteOption(const char* name, bool on) {
  registry_.WriteString(std::string(kSettingsKey) + "\\Options", name, on ? "1" : "0");
}

// While a protocol window is set, its record is used. Otherwise a record of the window's own is
// made on first use; it is mutable so this const accessor can create it.
ProtocolRecorder& TMainForm::StepsRecord() const {
  if (ProtocolWin) return ProtocolWin->Record();
  if (!ownRecord_) ownRecord_ = std::make_unique<ProtocolRecorder>();
  return *ownRecord_;
}

void TMainForm::StepBackMIClick() {
  DebugCommandUsed();
  // During an active run loop nothing is undone. DebugCommandUsed has still run, so the status
  // line may appear.
  if (runner_.LoopActive()) return;
  // A cell still being edited is closed first, as for a step.
  ProgrGrid->HideEditor();
  // Shows whatever a full-speed run left deferred before the step back changes the word and the
  // current row.
  FlushRunView();
  SetStopReason({});
  runner_.StepBackBtnClick();
  AfterRunCommand();
}

void TMainForm::GoToStep(std::uint64_t step) {
  // Steps beyond the record are ignored silently. The message counts from 1, so step 4 is reported
  // as "Шаг 5".
  if (runner_.LoopActive() || step >= runner_.StepCount()) return;
  if (!runner_.CanGoBackTo(step)) {
    ShowInfo("Шаг " + std::to_string(step + 1) +
             " уже нельзя показать: перейти можно к шагам, которые ещё отменяет команда «Шаг назад».");
    return;
  }
  ProgrGrid->HideEditor();
  FlushRunView();
  SetStopReason({});
  // The views show the step once, where the run ends up.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // While this is set, DeferViewChanges is true, so the views are not updated at each step undone.
  // The FlushRunView after the flag is cleared shows only where GoBackTo ended.
  goingToStep_ = true;
  runner_.GoBackTo(step);
  goingToStep_ = false;
  QApplication::restoreOverrideCursor();
  FlushRunView();
  AfterRunCommand();
}

// Goes through the same path as a click on the current row's number.
void TMainForm::BreakpointMIClick() { ProgrGridFixedCellClick(CurrentRow); }

void TMainForm::ClearBreakpointsMIClick() {
  DebugCommandUsed();
  runner_.Breakpoints().Clear();
  BreakpointsChanged();
}

void TMainForm::LoopCheckMIClick() {
  DebugCommandUsed();
  // The runner gets the new setting at once, and the setting is also kept for the next start.
  runner_.SetLoopDetection(LoopCheckMI->isChecked());
  WriteOption("LoopCheck", LoopCheckMI->isChecked());
}

void TMainForm::ShowMatchMIClick() {
  DebugCommandUsed();
  WriteOption("ShowMatch", ShowMatchMI->isChecked());
  UpdateWorkMark();
}

// Does not count as a debug command. It writes the option, so a later DebugCommandUsed finds it
// set and leaves the user's choice alone.
void TMainForm::StatusLineMIClick() {
  WriteOption("StatusLine", StatusLineMI->isChecked());
  StatusLine->setVisible(StatusLineMI->isChecked());
  UpdateStatusLine();
}

// Made on first use. The QPointer becomes null if the window is destroyed, and the next call then
// makes a fresh one. When a check finishes, solved tasks are recorded first, then a pending close
// is carried out.
TCheckSetWin& TMainForm::CheckSet() {
  if (!CheckSetWin) {
    auto* win = new TCheckSetWin(dialogs_, this);
    win->OnGetProgram = [this] { return ProgrGrid->Model().Rows(); };
    win->OnUseInput = [this](const std::string& word) { UseInputWord(word); };
    win->OnGetTaskFile = [this] { return zqFileMan1.FileName(); };
    win->OnCheckFinished = [this] {
      RecordSolvedTask();
      CloseWhenIdle();
    };
    AddHelpKey(win, QStringLiteral("check"));
    CheckSetWin = win;
  }
  return *CheckSetWin;
}

void TMainForm::CheckSetMIClick() {
  DebugCommandUsed();
  TCheckSetWin& win = CheckSet();
  win.show();
  win.raise();
  win.activateWindow();
}

void TMainForm::UseInputWord(const std::string& word) {
  // Pending run output is shown first, so the word set next is not overwritten by an older
  // deferred one.
  FlushRunView();
  // A change of the field: it goes through WorkEditChange as typing does.
  WorkEdit->SetBytes(word);
}

void TMainForm::LoadCasesOfTask(const fs::path& taskFile) {
  const fs::path cases = CasesFileOf(taskFile);
  std::error_code ec;
  // A task without a cases file creates no check window. The error_code keeps a failing file query
  // from throwing.
  if (cases.empty() || !fs::is_regular_file(cases, ec)) return;
  TCheckSetWin& win = CheckSet();
  // A running check, or a Cancel to replacing edited cases, keeps the cases the window has.
  if (win.Running() || !win.MayReplaceCases()) return;
  win.LoadCases(cases);
}

void TMainForm::CloseWhenIdle() {
  // Only closes when a close was requested and neither a run loop nor a check is still active. The
  // flag is cleared first, so the request is used once.
  if (!closePending_ || runner_.LoopActive() || (CheckSetWin && CheckSetWin->Running())) return;
  closePending_ = false;
  close();
}

}  // namespace divere
