#include "protocol/protocol_win.h"

#include <QCloseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <climits>

#include "platform/window_place.h"
#include "textview/zq_syntax_memo.h"

namespace divere {

namespace {
// The window as designed: its frame's size and place.
constexpr QRect kFrame(641, 190, 551, 351);
constexpr TRgb kRed{255, 0, 0};

QFont PixelFont(const QString& family, int pixels) {
  QFont f(family);
  f.setPixelSize(pixels);
  return f;
}

// The window's view: a TzqSyntaxMemo that tells the window before it paints.
class TProtocolMemo : public TzqSyntaxMemo {
 public:
  explicit TProtocolMemo(TProtocolWin* owner) : TzqSyntaxMemo(owner), owner_(owner) {}

 protected:
  void Paint(QPainter& p, const QRegion& region) override {
    owner_->BeforeMemoPaint();
    TzqSyntaxMemo::Paint(p, region);
  }

 private:
  TProtocolWin* owner_;
};
}  // namespace

TProtocolWin::TProtocolWin(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setObjectName(QStringLiteral("ProtocolWin"));
  setWindowTitle(QStringLiteral("Протокол замен"));
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 13));
  setGeometry(kFrame);
  // The designed size and place are the frame's, within the screen.
  PlaceWindow(this, WindowDesign{kFrame.size(), kFrame.topLeft(), false});

  // The view fills the client area from the start, so that it follows the
  // steps at its real size also before the window is first shown.
  Memo = new TProtocolMemo(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setGeometry(rect());

  Memo->SetReadOnly(true);
  Memo->SetHiddenCaret(true);
  Memo->SetGutterWidth(0);
  Memo->SetGutterColor(palette().color(QPalette::Button));
  Memo->SetFont(PixelFont(QStringLiteral("Courier New"), 13));
  Memo->SetBkColor(QColor(255, 255, 255));
  Memo->SetSelColor(QColor(255, 255, 255));
  Memo->SetSelBkColor(QColor(0, 0, 128));
  Memo->SetTabSize(4);
  Memo->SetUndoLimit(100);
  Memo->SetAutoIndent(true);
  Memo->SetDelErase(false);
  Memo->SetCaseSensitive(false);
  Memo->setCursor(Qt::IBeamCursor);
  Memo->setFocusPolicy(Qt::StrongFocus);
  // The view's own styles, which the window's colouring takes the place of.
  Memo->SetDelimiterStyle(TCharStyle{TRgb{0, 0, 255}, clWhite, 0});
  Memo->SetCommentStyle(TCharStyle{clSilver, clWhite, fsItalic});
  Memo->SetNumberStyle(TCharStyle{clNavy, clWhite, fsBold});
  Memo->OnGetLineAttrs = [this](TzqCustomMemo* sender, int lineNo, std::string& attrs) {
    MemoGetLineAttrs(sender, lineNo, attrs);
  };
  record_ = std::make_unique<ProtocolRecorder>(Memo->Lines);

  FormCreate();
}

TProtocolWin::~TProtocolWin() {
  // The view is destroyed after this part of the window: it must not call back.
  Memo->OnGetLineAttrs = nullptr;
}

void TProtocolWin::FormCreate() {
  WorkLineStyle = Memo->Styles.AddStyle(clBlack, clWhite, fsBold);
  RuleLineStyle = Memo->Styles.AddStyle(clNavy, clWhite, 0);
  ChangeStyle = Memo->Styles.AddStyle(kRed, clWhite, fsBold);
  styles_ = ProtocolStyles{static_cast<char>(WorkLineStyle), static_cast<char>(RuleLineStyle),
                           static_cast<char>(ChangeStyle)};
}

void TProtocolWin::ClearProtocol() {
  record_->ClearProtocol();
  Memo->ClearUndo();
  ShowNewSteps();
}

void TProtocolWin::AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) {
  record_->AddStep(row, s, workBefore, position);
}

void TProtocolWin::RemoveLastStep() {
  record_->RemoveLastStep();
  ShowNewSteps();
}

void TProtocolWin::MemoGetLineAttrs(TzqCustomMemo*, int lineNo, std::string& attrs) {
  // The view colours in line order down to the last line in view; a line
  // above its top is not on the screen and is left without colours until
  // it comes into view. During a run at full speed that is most of them.
  if (lineNo < Memo->TopLine) {
    attrs.clear();
    NoteUnseen(lineNo);
    return;
  }
  try {
    record_->LineAttrs(lineNo, styles_, attrs);
  } catch (...) {
    attrs.clear();  // a line that is not there has nothing to colour
  }
}

void TProtocolWin::NoteUnseen(int line) {
  auto it = std::upper_bound(unseen_.begin(), unseen_.end(), std::make_pair(line, INT_MAX));
  if (it != unseen_.begin() && std::prev(it)->second >= line) {
    auto& before = *std::prev(it);
    before.second = std::max(before.second, line + 1);
    if (it != unseen_.end() && it->first <= before.second) {
      before.second = std::max(before.second, it->second);
      unseen_.erase(it);
    }
    return;
  }
  if (it != unseen_.end() && it->first == line + 1) {
    it->first = line;
    return;
  }
  unseen_.insert(it, {line, line + 1});
}

void TProtocolWin::ForgetUnseenFrom(int line) {
  while (!unseen_.empty() && unseen_.back().first >= line) unseen_.pop_back();
  if (!unseen_.empty()) unseen_.back().second = std::min(unseen_.back().second, line);
}

void TProtocolWin::BeforeMemoPaint() {
  if (unseen_.empty()) return;
  // A page above the top as well: the paint may still pull the view up by
  // as much when it lies below the last line.
  const int first = std::max(Memo->TopLine - Memo->PageRows(), 0);
  const int last = std::min(Memo->LastVisibleLine() + 1, Memo->Lines.Count() - 1);
  std::vector<std::pair<int, int>> left;
  for (const auto& [from, end] : unseen_) {
    const int a = std::max(from, first), b = std::min(end, last + 1);
    if (a >= b) {
      left.emplace_back(from, end);
      continue;
    }
    for (int i = a; i < b; ++i) Memo->Lines.SetAttrsValid(i, false);
    if (from < a) left.emplace_back(from, a);
    if (b < end) left.emplace_back(b, end);
  }
  unseen_.swap(left);
}

void TProtocolWin::ShowNewSteps() {
  const int from = record_->TakeChangedFrom();
  if (from < 0) return;
  // The lines from `from` on are coloured afresh: nothing there is unseen.
  ForgetUnseenFrom(from);
  Memo->LinesChanged(from, -1);
  // The caret goes to the end of the last line and the view follows it. It
  // leaves its line from column 0, so that no line is lengthened on the way.
  // The lines saying that recording stopped are read from their start: the
  // caret stays at column 0 there, and the view at the left edge.
  const int last = Memo->Lines.Count() - 1;
  Memo->SetCaretX(0);
  Memo->SetCaretY(last);
  if (!record_->IsStopLine(last)) Memo->SetCaretX(static_cast<int>(Memo->Lines.Get(last).size()));
  Memo->ResetSelection();
}

void TProtocolWin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ShowNewSteps();
}

void TProtocolWin::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Memo->setGeometry(rect());
}

void TProtocolWin::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && OnClose) OnClose();
}

}  // namespace divere
