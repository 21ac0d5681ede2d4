// The main window's run commands and its side of the run loop (RunHost):
// what a run shows, and how often a run at full speed takes user input.
//
// At full speed a step only notes what changed (the work string, the rows
// to repaint, the current row, the protocol's new lines); each pass of event
// processing, about every 15 ms, first shows what was noted. So a step costs
// the same whether the protocol window is shown or not, and the windows are
// painted once per pass rather than once per step.
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <thread>

#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/dialogs.h"
#include "platform/qt_text.h"

namespace divere {

namespace {
// Full-speed runs show their progress and take user input this often.
constexpr qint64 kPassIntervalNs = 15'000'000;
// Between passes the clock is read about this often, not at every step,
// and at least once per this many bytes of the word times steps.
constexpr qint64 kClockEveryNs = 250'000;
constexpr qint64 kClockBytes = 4 << 20;
constexpr qint64 kMaxClockCalls = 4096;
}  // namespace

void TMainForm::RunBtnClick() {
  // A cell still being edited is closed first: its closing report counts as
  // an edit, which would otherwise stop the new run at its first highlight.
  const bool starts = !runner_.LoopActive();
  if (starts) {
    ProgrGrid->HideEditor();
    // The new run's steps may cost anything: the clock is read at its first.
    callsSinceClock_ = 0;
    callsToClock_ = 1;
    SetStopReason({});
  }
  runner_.RunBtnClick();
  // A run that returns with a row highlighted has paused: at a breakpoint,
  // or because the user asked.
  const RunState& st = runner_.State();
  if (starts && stopReason_.isEmpty() && st.Paused && st.HighlightedRow >= 1)
    SetStopReason(runner_.Breakpoints().Has(st.HighlightedRow)
                      ? QStringLiteral("точка останова в строке %1").arg(st.HighlightedRow)
                      : QStringLiteral("пауза"));
  AfterRunCommand();
}

void TMainForm::StepBtnClick() {
  if (!runner_.LoopActive()) {
    ProgrGrid->HideEditor();
    SetStopReason({});
  }
  runner_.StepBtnClick();
  AfterRunCommand();
}

void TMainForm::PauseBtnClick() { runner_.PauseBtnClick(); }

void TMainForm::StopBtnClick() {
  // A run says so in its end box; a step sequence ends silently.
  const bool sequence = !runner_.LoopActive() && runner_.State().HighlightedRow >= 1;
  runner_.StopBtnClick();
  if (sequence) {
    SetStopReason(QStringLiteral("остановлено пользователем"));
    UpdateWorkMark();
  }
}

void TMainForm::RunTimerTimer() {
  RunTimer->stop();
  runner_.RunTimerTimer();
}

void TMainForm::VMinMIClick(QAction* item) {
  item->setChecked(true);
  runner_.SetRunInterval(item->data().toInt());
}

void TMainForm::AfterRunCommand() {
  if (runner_.LoopActive()) return;  // a command ignored inside a run
  FlushRunView();
  UpdateDebugCommands();
  CloseWhenIdle();
}

const RuleSource& TMainForm::Rules() { return ProgrGrid->Model(); }


void TMainForm::WorkStringChanged() {
  workShown_ = false;
  if (!DeferViewChanges()) FlushRunView();
}

void TMainForm::RepaintRow(int row) {
  if (!DeferViewChanges()) {
    ProgrGrid->RepaintRow(row);
    return;
  }
  for (int pending : pendingRepaints_)
    if (pending == row) return;
  pendingRepaints_.push_back(row);
}

void TMainForm::MakeCurrentRow(int row) {
  // The row has just been highlighted: the place its pattern stands is
  // known for the word and the table as they are now.
  highlightRevision_ = workRevision_;
  if (DeferViewChanges()) {
    // The table's revision is read when the row is shown: nothing can edit
    // the table before that pass.
    pendingCurrentRow_ = row;
    return;
  }
  highlightTable_ = ProgrGrid->Model().Revision();
  pendingCurrentRow_ = -1;
  ProgrGrid->SetCurrentCell(ProgrGrid->Col(), row);
}

void TMainForm::FlushRunView() {
  if (!workShown_) {
    // The field shows work_ itself: telling it costs nothing, whatever the length.
    WorkEdit->TextReplaced();
    workShown_ = true;
  }
  if (pendingCurrentRow_ >= 0) {
    highlightTable_ = ProgrGrid->Model().Revision();
    const int row = pendingCurrentRow_;
    pendingCurrentRow_ = -1;
    ProgrGrid->SetCurrentCell(ProgrGrid->Col(), row);
  }
  if (!pendingRepaints_.empty()) {
    for (int row : pendingRepaints_) ProgrGrid->RepaintRow(row);
    pendingRepaints_.clear();
  }
  if (ProtocolWin) ProtocolWin->ShowNewSteps();
  UpdateWorkMark();
  UpdateStatusLine();
}

void TMainForm::UpdateWorkMark() {
  std::optional<TWorkEdit::Mark> match, inserted;
  if (ShowMatchMI && ShowMatchMI->isChecked()) {
    const RunState& st = runner_.State();
    if (st.HighlightedRow >= 1 && highlightRevision_ == workRevision_ &&
        highlightTable_ == ProgrGrid->Model().Revision()) {
      const std::size_t at = st.HighlightedAt == std::string::npos ? 0 : st.HighlightedAt;
      match = TWorkEdit::Mark{at, at + st.HighlightedLength, kHighlightColor};
    }
    const std::optional<RecordedStep> last = runner_.LastStep();
    if (last && stepRevision_ == workRevision_) {
      const std::size_t at = last->Position == std::string::npos ? 0 : last->Position;
      inserted = TWorkEdit::Mark{at, at + last->Rule->Replacement.size(), kInsertedColor};
    }
  }
  WorkEdit->SetMarks(match, inserted);
}

QString TMainForm::StatusText() const {
  const RunState& st = runner_.State();
  QStringList parts{QStringLiteral("Шаг %1").arg(runner_.StepCount())};
  if (st.HighlightedRow >= 1)
    parts << QStringLiteral("выделена строка %1").arg(st.HighlightedRow);
  else if (const std::optional<RecordedStep> last = runner_.LastStep())
    parts << QStringLiteral("сработала строка %1").arg(last->Row);
  if (!stopReason_.isEmpty()) parts << stopReason_;
  return parts.join(QStringLiteral(" · "));
}

void TMainForm::UpdateStatusLine() {
  if (StatusLine->isVisible()) StatusLine->setText(StatusText());
}

void TMainForm::SetStopReason(const QString& reason) {
  stopReason_ = reason;
  UpdateStatusLine();
}

void TMainForm::ClearProtocol() {
  if (ProtocolWin)
    ProtocolWin->ClearProtocol();
  else
    StepsRecord().ClearProtocol();
}

void TMainForm::AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) {
  stepRevision_ = workRevision_;  // the word the step's letters go into
  // The protocol window shows the step at the next FlushRunView.
  const std::uint64_t work = workRevision_, table = ProgrGrid->Model().Revision();
  StepsRecord().AddStep(row, s, workBefore, position, work == protocolWork_ && table == protocolTable_);
  protocolWork_ = work;
  protocolTable_ = table;
}

void TMainForm::RemoveLastStep() {
  // Inside a run's pass the window shows it with the rest at the next flush.
  if (ProtocolWin && !DeferViewChanges())
    ProtocolWin->RemoveLastStep();
  else
    StepsRecord().RemoveLastStep();
}

void TMainForm::StartTimer(int intervalMs) {
  // A paced run shows the row about to fire now, not after the first poll.
  FlushRunView();
  RunTimer->start(intervalMs);
}

void TMainForm::Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// At full speed most calls only count: the clock is read every so many
// calls, as many as take about kClockEveryNs at the pace of the steps seen
// since the last reading. The count starts at 1 after every pass (an edit
// may have changed what a step costs), at most doubles per reading, and is
// held down by the length of the word, since a step may move the whole word
// (a rewrite near its start) where the steps before it did not.
//
// Input waits for the gap and for the pass that ends it, so the next pass
// is due that much sooner than kPassIntervalNs as the last pass took.
void TMainForm::ProcessMessages(bool mayDefer) {
  qint64 passStart = -1;
  if (mayDefer) {
    if (++callsSinceClock_ < callsToClock_) return;
    const qint64 now = sincePass_.nsecsElapsed();
    if (now < passDueNs_) {
      const qint64 perCall = std::max<qint64>((now - lastClockNs_) / callsSinceClock_, 1);
      const qint64 byWord = std::max<qint64>(kClockBytes / static_cast<qint64>(work_.size() + 1), 1);
      const qint64 toPass = (passDueNs_ - now) / perCall + 1;
      callsToClock_ = std::clamp<qint64>(
          std::min({kClockEveryNs / perCall, 2 * callsSinceClock_, byWord, toPass}), 1, kMaxClockCalls);
      callsSinceClock_ = 0;
      lastClockNs_ = now;
      return;
    }
    passStart = now;
  }
  FlushRunView();
  ++passDepth_;
  ++eventPasses_;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --passDepth_;
  const qint64 pass = passStart >= 0 ? sincePass_.nsecsElapsed() - passStart : 0;
  lastPassNs_ = pass;
  passDueNs_ = std::clamp(kPassIntervalNs - pass, kPassIntervalNs / 3, kPassIntervalNs);
  sincePass_.restart();
  lastClockNs_ = 0;
  callsSinceClock_ = 0;
  callsToClock_ = 1;
}

// The calls ProcessMessages would only count before it next reads the
// clock: the run takes them as steps without a call, counted here.
std::uint64_t TMainForm::QuietSteps() {
  const qint64 quiet = std::max<qint64>(callsToClock_ - callsSinceClock_ - 1, 0);
  callsSinceClock_ += quiet;
  return static_cast<std::uint64_t>(quiet);
}

void TMainForm::ShowInfo(const std::string& text) {
  if (const std::optional<LoopProof>& loop = runner_.LastLoop())
    stopReason_ = QStringLiteral("зацикливание: шаг %1 повторяет %2")
                      .arg(loop->Step)
                      .arg(loop->RepeatOf == 0 ? QStringLiteral("исходное слово")
                                               : QStringLiteral("шаг %1").arg(loop->RepeatOf));
  else if (text == kRunFinishedMessage)
    stopReason_ = QStringLiteral("алгорифм завершён");
  else if (text == kRunStoppedMessage)
    stopReason_ = QStringLiteral("остановлено пользователем");
  FlushRunView();
  ++passDepth_;
  // The end of a run or a step sequence: the count of its steps beneath the message.
  dialogs_.MessageBox(MessageKind::Information, text, MessageButtons::Ok, DialogButton::Ok,
                      StepCountText(runner_.StepCount()));
  --passDepth_;
}

void TMainForm::ShowError(const std::string& text) {
  stopReason_ = QStringLiteral("ошибка выполнения");
  FlushRunView();
  ++passDepth_;
  dialogs_.MessageBox(MessageKind::Error, text);
  --passDepth_;
}

void TMainForm::ControlsChanged(const RunControls& c) {
  RunBtn->setVisible(c.RunBtnVisible);
  StopBtn->setVisible(c.StopBtnVisible);
  StopMI->setEnabled(c.StopMIEnabled);
  PauseMI->setEnabled(c.PauseMIEnabled);
  PauseBtn->setEnabled(c.PauseBtnEnabled);
  UpdateDebugCommands();
}

}  // namespace divere
