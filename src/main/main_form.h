#pragma once
// The main window: the task condition, the work string with its ruler, the
// program table, the menus and tool buttons, and the run commands, which it
// drives through the engine's RunController as its RunHost.

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dead_rows.h"
#include "engine/run_controller.h"
#include "engine/run_host.h"
#include "files/task_file.h"
#include "files/zq_file_history.h"
#include "files/zq_file_man.h"
#include "main/work_edit.h"
#include "platform/qt_menu_items.h"
#include "platform/qt_settings_store.h"
#include "protocol/protocol_win.h"

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;

namespace divere {

// Where the window keeps its settings (the recent files, the options).
inline constexpr const char* kSettingsKey = "\\Software\\Keldo\\Divere\\1.0";

// The folder the file dialogs first open: the program's own where it can be
// written (a copy unpacked into a folder of the user's), else the user's
// documents (an installed program), or the home folder without those.
std::filesystem::path FirstDialogFolder(const std::filesystem::path& programDir,
                                        const std::filesystem::path& documents, const std::filesystem::path& home);

class Dialogs;
class Cp1251PlainTextEdit;
class TProgrGrid;
class TCheckSetWin;
class TTaskBookWin;
struct BookTask;
struct LoadedTask;

// A paint box: its painting is its owner's business.
class PaintBox : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  std::function<void(QPainter&)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TMainForm : public QMainWindow, public RunHost {
  Q_OBJECT
 public:
  explicit TMainForm(Dialogs& dialogs, QWidget* parent = nullptr);
  ~TMainForm() override;

  // ---- controls, named as their objectName
  QWidget* TopPanel;
  QToolButton *NewBtn, *OpenBtn, *SaveBtn, *StoreBtn, *RestoreBtn, *RunBtn, *PauseBtn, *StepBtn, *StopBtn;
  QWidget* Panel1;
  QLabel* Label1;
  Cp1251PlainTextEdit* Memo;
  QSplitter* Splitter1;
  QWidget* Panel2;
  QWidget* LentaPanel;
  QLabel* Label2;
  PaintBox* NumPB;
  TWorkEdit* WorkEdit;
  QWidget* Panel5;
  QToolButton* ProtocolBtn;
  QLabel* Panel3;
  QWidget* Panel4;
  QToolButton *InsUpBtn, *InsDownBtn, *DelLineBtn, *UpBtn, *DownBtn;
  TProgrGrid* ProgrGrid;
  // Under the table: the step, the row and why the run stands; hidden until
  // the user first turns to "Отладка", then as "Строка состояния" says.
  QLabel* StatusLine;
  QTimer* RunTimer;

  QMenu *FileMenu, *N4, *N9, *DebugMenu, *N3, *N5;
  QAction *NewMI, *OpenMI, *SaveMI, *SaveAsMI, *N7, *ImportMI, *ExportMI, *N1, *FileMenu1, *N21, *N31, *N41,
      *N51, *N2, *ExitMI;
  QAction *RunMI, *StepMI, *PauseMI, *StopMI;
  QActionGroup* SpeedGroup;
  QAction *VMaxMI, *VFastMI, *VMediumMI, *VSlowMI, *VMinMI;
  // "Отладка": the teaching aids, all off or empty until the user reaches for them.
  QAction *StepBackMI = nullptr, *BreakpointMI = nullptr, *ClearBreakpointsMI = nullptr, *N10 = nullptr,
          *LoopCheckMI = nullptr, *ShowMatchMI = nullptr, *N11 = nullptr, *CheckSetMI = nullptr;
  QAction* ProtocolMI;
  QAction* StatusLineMI = nullptr;  // "Строка состояния" in "Окна"
  QAction *HelpMI, *AboutMI;
  QAction *N20 = nullptr, *TaskBookMI = nullptr;  // "Задачник…" in "Файл"

  // The help window, the about box and the protocol window, made by the
  // program entry after this window.
  QDialog* HelpForm = nullptr;
  QDialog* AboutBox = nullptr;
  QPointer<TProtocolWin> ProtocolWin;
  // Makes `win` the protocol of the runs, shown and hidden by ProtocolBtnClick.
  void SetProtocolWin(TProtocolWin* win);
  // The window "Проверка на наборе слов", made when it is first needed.
  QPointer<TCheckSetWin> CheckSetWin;
  TCheckSetWin& CheckSet();
  // The window "Задачник", made when it is first needed, over the exercises
  // in TasksFolder (found beside the program when empty then).
  QPointer<TTaskBookWin> TaskBookWin;
  std::filesystem::path TasksFolder;
  TTaskBookWin& TaskBook();
  // Starts an exercise as a new task (unsaved changes are asked about
  // first): its condition and work string, an empty table, its cases in the
  // check window. False when the task at hand stays.
  bool OpenBookTask(const BookTask& task);
  // Shows the help modally from a section (an anchor of its page) on, and
  // makes F1 in `window` do so.
  void ShowHelpAt(const QString& section);
  void AddHelpKey(QWidget* window, const QString& section);

  // ---- window state
  std::string StoredWorkString;
  std::filesystem::path CaptionFileName;
  std::filesystem::path LastFileName;
  QImage RulerBitmap;
  QImage ArrowBitmap, GrayArrowBitmap;
  int CurrentRow = 0;
  bool EnterPressed = false;
  bool ArrowColumnAllowed = false;

  // ---- task files
  TzqFileMan zqFileMan1;
  // The task has been read from or written to disk since the start or the last New.
  bool FileOnDisk = false;
  std::unique_ptr<TzqFileHistory> FileHistory;
  FileDialogRequest ImportDialog;
  FileDialogRequest ExportDialog;

  RunController& Runner() { return runner_; }
  TzqFileMan& Document() { return zqFileMan1; }
  // The protocol's record (the protocol window must be set).
  const ProtocolRecorder& Protocol() const { return StepsRecord(); }
  // The work string as the run sees it (CP1251); the field may show it a
  // moment later during a run at full speed.
  std::string_view WorkText() const { return work_.view(); }
  // How many passes of event processing the runs have made so far.
  long long EventPasses() const { return eventPasses_; }
  // How long the last pass of a run at full speed took, in nanoseconds.
  qint64 LastPassNs() const { return lastPassNs_; }

  // ---- commands and events
  void NewBtnClick();
  void OpenBtnClick();
  void SaveBtnClick();
  void SaveAsMIClick();
  void ImportMIClick();
  void ExportMIClick();
  void N51Click(QAction* item);
  void ExitMIClick();
  void RunBtnClick();
  void StepBtnClick();
  void PauseBtnClick();
  void StopBtnClick();
  void RunTimerTimer();
  void VMinMIClick(QAction* item);
  void ProtocolBtnClick();
  void StepBackMIClick();
  // Shows step `step` (0-based) of the record as a step back to it would:
  // the word before it, its row highlighted; Step and Step back go on from
  // there. Any step the protocol holds can be reached while the word and the
  // table are as the last step left them; otherwise a box says no.
  void GoToStep(std::uint64_t step);
  void BreakpointMIClick();
  void ClearBreakpointsMIClick();
  void LoopCheckMIClick();
  void ShowMatchMIClick();
  void StatusLineMIClick();
  void CheckSetMIClick();
  void TaskBookMIClick();
  void HelpMIClick();
  void AboutMIClick();
  void StoreBtnClick();
  void RestoreBtnClick();
  void MemoChange();
  void WorkEditChange();
  void SetTaskModified();
  void UpdateCaption();
  void FormResize();
  // Draws the ruler into RulerBitmap for the work string as it is scrolled
  // now, and shows it.
  void RedrawRuler();
  void NumPBPaint(QPainter& painter);
  bool FormCloseQuery();

  // The file manager's callbacks.
  void zqFileMan1ReadyCreate(std::string& fileName);
  bool zqFileMan1ReadyOpen(const std::filesystem::path& fileName);
  bool zqFileMan1ReadySave(const std::filesystem::path& fileName);
  void zqFileMan1NameChanged();

  // The program table (its events and row commands).
  void ProgrGridDrawCell(QPainter& painter, int col, int row, const QRect& rect, bool fixed);
  bool ProgrGridSelectCell(int col, int row);
  void ProgrGridSetEditText(int col, int row, const std::string& value);
  void ProgrGridKeyDown(int key, Qt::KeyboardModifiers shift);
  void SelectRow(int row);
  // A click on a row's number: toggles its breakpoint.
  void ProgrGridFixedCellClick(int row);
  // The hint of a row's number: why the row can never fire, how often it fired.
  QString ProgrGridFixedCellHint(int row);
  void InsUpBtnClick();
  void InsDownBtnClick();
  void DelLineBtnClick();
  void UpBtnClick();
  void DownBtnClick();

  // Opens a task file named on the command line or dropped onto the window,
  // as Open does with a chosen file (the unsaved-changes question first):
  // everything or, when the file cannot be read, nothing (an error box says
  // so). True when it was loaded.
  bool OpenTaskFile(const std::filesystem::path& path);
  // The task as the window holds it, as a task file stores it.
  Task CurrentTask() const;
  // Puts a loaded task into the window at once; from an rvalue, a long work
  // string is moved into the field rather than copied.
  void ApplyTask(const LoadedTask& task);
  void ApplyTask(LoadedTask&& task);

  // The rows no work string can make fire, as the table reads now.
  const std::vector<DeadRow>& DeadRows();
  bool RowIsDead(int row);
  // The cells of such a row.
  static inline const QColor kDeadRowBackground{224, 224, 224};
  // The row about to fire and, in the work string, the letters it replaces.
  static inline const QColor kHighlightColor{0, 255, 0};
  // The letters a step inserted, as the protocol shows them.
  static inline const QColor kInsertedColor{255, 0, 0};
  // Puts a word into the work string as the user's own edit would.
  void UseInputWord(const std::string& word);

  // The text of the status line as it stands.
  QString StatusText() const;

  // Shows a refused character's message at the given field.
  void RefuseCharacter(QWidget* field, const QString& character);
  const QString& LastRefusal() const { return lastRefusal_; }

  // ---- RunHost
  const RuleSource& Rules() override;
  divere::WorkText* WorkBuffer() override { return &work_; }
  void WorkStringChanged() override;
  std::uint64_t WorkStringRevision() const override { return workRevision_; }
  void RepaintRow(int row) override;
  void MakeCurrentRow(int row) override;
  void ClearProtocol() override;
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) override;
  void RemoveLastStep() override;
  RunRecord* Record() override { return &StepsRecord(); }
  void StartTimer(int intervalMs) override;
  void Sleep(int ms) override;
  void ProcessMessages(bool mayDefer) override;
  std::uint64_t QuietSteps() override;
  void ShowInfo(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ControlsChanged(const RunControls& controls) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void CreateControls();
  void CreateMenus();
  void CreateDebugMenu();
  // Enables the aids' commands as the run state and the record allow.
  void UpdateDebugCommands();
  // The record of the run: the protocol window's, shown or not, or, for a
  // window made without one, its own.
  ProtocolRecorder& StepsRecord() const;
  mutable std::unique_ptr<ProtocolRecorder> ownRecord_;
  // A command of "Отладка" was used: the status line appears the first time.
  void DebugCommandUsed();
  // The options of the menus, remembered in the settings.
  std::optional<bool> ReadOption(const char* name) const;
  void WriteOption(const char* name, bool on);
  // The letters the highlighted row is about to replace, or those the last
  // step inserted, marked in the work string.
  void UpdateWorkMark();
  // The status line shows the run as it stands; `reason` why it stopped, if it did.
  void UpdateStatusLine();
  void SetStopReason(const QString& reason);
  // The breakpoints changed: the row numbers show it.
  void BreakpointsChanged();
  // A new program (New, Open, Import): its breakpoints start empty.
  void ProgramReplaced();
  // After a task has been opened: its cases ("NAME.cases" beside it), if any.
  void LoadCasesOfTask(const std::filesystem::path& taskFile);
  // After a check: when every case passed, the task book marks the tasks solved.
  void RecordSolvedTask();
  // Closes the window when a close was asked for while a run or a check was active.
  void CloseWhenIdle();
  void FormCreate();
  void UpdateLastColumnWidth();
  // The file commands' part of FormCreate: the file manager, the dialogs,
  // the recent files list, and opening files dropped onto the window.
  void FileFormCreate();
  // After the table's rows have been replaced: the current row and the row buttons.
  void TableRowsReplaced();
  // Shows what a run at full speed left for the next pass: the work string,
  // the current row, the rows to repaint and the new protocol lines.
  void FlushRunView();
  // After a run or step command returns: show its state, then close when a
  // close was asked for during the run.
  void AfterRunCommand();
  void SetWorkEditText(const std::string& text);
  bool DeferViewChanges() const { return (runner_.LoopActive() && passDepth_ == 0) || goingToStep_; }
  bool goingToStep_ = false;  // GoToStep goes back: the views show where it ends

  Dialogs& dialogs_;
  RunController runner_;
  QtSettingsStore registry_;
  std::unique_ptr<QtMenu> fileMenu_;  // FileMenu as the recent files list sees it
  QObject* fileDrop_ = nullptr;       // opens task files dropped onto the window
  QPixmap arrow_, grayArrow_;

  // The work string (CP1251), which WorkEdit shows and edits, with room at
  // both ends: a run's rewrites at either end cost what they change.
  divere::WorkText work_;
  std::uint64_t workRevision_ = 0; // counts changes of work_ other than the run's rewrites
  // The word's and the table's revisions at the protocol's last step: a step
  // under others begins a new stretch of the protocol's record.
  std::uint64_t protocolWork_ = 0, protocolTable_ = 0;
  bool workShown_ = true;          // WorkEdit shows work_
  int pendingCurrentRow_ = -1;     // a current-row change left for the next pass
  // Rows to repaint at the next pass: a run repaints the same one or two
  // rows at every step, so a short list that is searched beats a set.
  std::vector<int> pendingRepaints_;
  int passDepth_ = 0;              // inside a pass of event processing
  QElapsedTimer sincePass_;
  qint64 callsSinceClock_ = 0;     // deferrable calls since the clock was last read
  qint64 callsToClock_ = 1;        // calls from one reading to the next
  qint64 lastClockNs_ = 0;         // sincePass_ at the last reading
  qint64 passDueNs_ = 15'000'000;  // the next pass is due when sincePass_ reaches this
  long long eventPasses_ = 0;
  qint64 lastPassNs_ = 0;
  bool closePending_ = false;
  // The dead rows of the table at revision deadRevision_, and by row the
  // index of a row's entry in deadRows_ (-1: the row can fire).
  std::vector<DeadRow> deadRows_;
  std::vector<int> deadIndex_;
  std::uint64_t deadRevision_ = 0;
  bool deadKnown_ = false;
  QString lastRefusal_;
  // What the marks in the work string stand for: the word and the table as
  // they were when the row was highlighted, and the word of the last step.
  std::uint64_t highlightRevision_ = 0;
  std::uint64_t highlightTable_ = 0;
  std::uint64_t stepRevision_ = 0;
  QString stopReason_;  // why the run stopped or paused, for the status line
};

}  // namespace divere
