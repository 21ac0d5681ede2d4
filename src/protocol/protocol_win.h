#pragma once
// The protocol window "Протокол замен": every replacement of a run, two lines
// per step, in a read-only text view that colours the rule line navy, the
// work line black and bold, and the matched and inserted words red.
//
// The engine's steps go into the protocol's record at once; the view shows
// them when ShowNewSteps is called, which the main window does at each of its
// event passes, so that a run at full speed does not repaint per step. Lines
// that scroll by unseen during a run are coloured only if they come into
// view: the colours of a step depend on that step alone.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/protocol_recorder.h"

namespace divere {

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

  // One record per recorded step, in step order.
  const TInfoList& InfoList() const { return record_->InfoList(); }
  ProtocolRecorder& Record() { return *record_; }
  const ProtocolRecorder& Record() const { return *record_; }

  // Empties the protocol; the view shows one empty line.
  void ClearProtocol();
  // Records one step; `workBefore` is the work string before it, `position`
  // where the step rewrites it (npos: in front). Shown at ShowNewSteps.
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position);
  // Takes back the last step (for a step back); the view shows it at once.
  void RemoveLastStep();
  // The view's OnGetLineAttrs handler.
  void MemoGetLineAttrs(TzqCustomMemo* sender, int lineNo, std::string& attrs);

  // Shows in the view what the protocol received since the last call, the
  // newest step in view, as appending lines through the view would.
  void ShowNewSteps();

  // The user closed the window with its close box (the window is hidden).
  std::function<void()> OnClose;

  // Before the view paints: the lines in view that were passed over
  // uncoloured get their colours in this paint.
  void BeforeMemoPaint();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  // Lines the view holds as coloured without colours (they were above its
  // top when it coloured them), as sorted, disjoint ranges [first, end).
  void NoteUnseen(int line);
  void ForgetUnseenFrom(int line);

  std::unique_ptr<ProtocolRecorder> record_;
  ProtocolStyles styles_;
  std::vector<std::pair<int, int>> unseen_;
};

}  // namespace divere
