#pragma once
// The protocol window "Протокол замен": every replacement of a run, two lines
// per step, in a read-only text view that colours the rule line navy, the
// work line black and bold, and the matched and inserted words red.
//
// The engine's steps go into the protocol's record at once; the view shows
// them when ShowNewSteps is called, which the main window does at each of its
// event passes, so that a run at full speed does not repaint per step. The
// view holds none of the lines: it asks the record for those it shows, text
// and colours, when it shows them.

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/protocol_recorder.h"

class QAction;

namespace divere {

class Dialogs;
class TzqCustomMemo;
class TzqSyntaxMemo;

class TProtocolWin : public QWidget {
  Q_OBJECT
 public:
  // `owner`: the main window, which the protocol window stays above.
  explicit TProtocolWin(QWidget* owner = nullptr);
  ~TProtocolWin() override;

  // ---- controls, named as their objectName
  TzqSyntaxMemo* Memo;

  // The styles the window appended to the view's style list.
  int WorkLineStyle = 0;
  int RuleLineStyle = 0;
  int ChangeStyle = 0;

  ProtocolRecorder& Record() { return *record_; }
  const ProtocolRecorder& Record() const { return *record_; }

  // Empties the protocol; the view shows one empty line.
  void ClearProtocol();
  // Records one step; `workBefore` is the work string before it, `position`
  // where the step rewrites it (npos: in front); `continues`: the word and
  // the table are as the previous step left them. Shown at ShowNewSteps.
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
               bool continues = true);
  // Takes back the last step (for a step back); the view shows it at once.
  void RemoveLastStep();
  // Shows in the view what the protocol received since the last call, the
  // newest step in view, as appending lines through the view would.
  void ShowNewSteps();

  // The user closed the window with its close box (the window is hidden).
  std::function<void()> OnClose;
  // The user asked to see step `step` (0-based) in the main window: a double
  // click or Enter on one of its two lines.
  std::function<void(std::uint64_t step)> OnGoToStep;
  // Asks for the step whose lines hold `line`; nothing for the lines saying
  // that recording stopped, or for an empty protocol.
  void GoToLine(int line);
  // "Перейти к шагу…" (Ctrl+G): asks for a step's number and goes to it.
  QAction* GoToStepMI;
  void GoToStepMIClick();
  // Asks for a step's number from 1 to `last`; nothing when the user
  // cancels. Tests answer in its place.
  std::function<std::optional<std::uint64_t>(std::uint64_t last)> AskStepNumber;

  // "Найти…" (Ctrl+F): asks for a text or a row's number and selects the
  // first step from the current one on whose word before or after holds
  // the text, or at which the row fired. F3 finds the next such step,
  // Shift+F3 the previous one.
  QAction* FindMI;
  QAction* FindNextMI;
  QAction* FindPrevMI;
  void FindMIClick();
  void FindNextMIClick() { FindAgain(true); }
  void FindPrevMIClick() { FindAgain(false); }
  // Asks what to find, starting from the last query; nothing when the user
  // cancels. Tests answer in its place.
  std::function<std::optional<ProtocolQuery>(const ProtocolQuery& last)> AskQuery;
  // "Сохранить протокол…" (Ctrl+S): asks for a file and a form and writes
  // the protocol's lines there as they are shown, with a progress bar.
  QAction* SaveMI;
  void SaveMIClick();
  // The forms of a saved protocol, in the order of the save dialog's filters.
  enum class SaveForm { Utf8Text = 1, Cp1251Text = 2, Html = 3 };
  // Writes the lines to `path`, one at a time from the record, in a new file
  // that replaces `path` only when all is written. `keepGoing` is asked before
  // each line with the number of lines written and their total; false
  // cancels, and `path` stays as it was. False when cancelled; a failure
  // throws, `path` as it was.
  bool SaveProtocol(const std::filesystem::path& path, SaveForm form,
                    const std::function<bool(int done, int total)>& keepGoing = {});

  // The boxes the window shows (the main window's); none: no box.
  void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FindAgain(bool forward);
  // Looks for query_ from step `from` on, or back from it, and selects what it finds.
  void Find(std::uint64_t from, bool forward);
  void SelectStep(std::uint64_t step);
  // The caret at the end of the newest line, unless that line says recording stopped.
  void CaretToEnd();
  std::uint64_t CurrentStep() const;
  void Tell(const std::string& text, bool error);
  std::string NotFoundText(bool forward) const;

  class Lines;
  std::unique_ptr<ProtocolRecorder> record_;
  std::unique_ptr<Lines> lines_;  // the record's lines as the view asks for them
  ProtocolStyles styles_;
  Dialogs* dialogs_ = nullptr;
  std::optional<ProtocolQuery> query_;  // what Ctrl+F asked for last
  // The caret waits at the start of the newest line for the window to show
  // (ShowNewSteps while hidden).
  bool caretToEnd_ = false;
};

}  // namespace divere
