#include "protocol/protocol_win.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QResizeEvent>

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
}  // namespace

TProtocolWin::TProtocolWin(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setObjectName(QStringLiteral("ProtocolWin"));
  setWindowTitle(QStringLiteral("Протокол замен"));
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 13));
  setGeometry(kFrame);

  // The view fills the client area from the start, so that it follows the
  // steps at its real size also before the window is first shown.
  Memo = new TzqSyntaxMemo(this);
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
  try {
    record_->LineAttrs(lineNo, styles_, attrs);
  } catch (...) {
    attrs.clear();  // a line that is not there has nothing to colour
  }
}

void TProtocolWin::ShowNewSteps() {
  const int from = record_->TakeChangedFrom();
  if (from < 0) return;
  Memo->LinesChanged(from, -1);
  // The caret goes to the end of the last line and the view follows it. It
  // leaves its line from column 0, so that no line is lengthened on the way.
  const int last = Memo->Lines.Count() - 1;
  Memo->SetCaretX(0);
  Memo->SetCaretY(last);
  Memo->SetCaretX(static_cast<int>(Memo->Lines.Get(last).size()));
  Memo->ResetSelection();
}

void TProtocolWin::PlaceAsDesigned() {
  // The designed size and place are those of the frame; where the window
  // system adds one, the client area is smaller by it.
  const QSize frame = frameGeometry().size() - geometry().size();
  resize(kFrame.size() - frame);
  move(kFrame.topLeft());
}

void TProtocolWin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ShowNewSteps();
  if (placed_) return;
  placed_ = true;
  // The frame is known once the window system has shown the window.
  PlaceAsDesigned();
  QTimer::singleShot(0, this, [w = QPointer<TProtocolWin>(this)] {
    if (w && w->isVisible()) w->PlaceAsDesigned();
  });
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
