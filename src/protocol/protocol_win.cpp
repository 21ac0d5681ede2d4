#include "protocol/protocol_win.h"

#include <QAction>
#include <QCloseEvent>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <exception>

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

// The window's view: a double click goes to the step it lands on.
class TProtocolMemo : public TzqSyntaxMemo {
 public:
  explicit TProtocolMemo(TProtocolWin* owner) : TzqSyntaxMemo(owner), owner_(owner) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    TzqSyntaxMemo::mouseDoubleClickEvent(e);  // the caret is on the line clicked
    if (e->button() == Qt::LeftButton) owner_->GoToLine(CaretY);
  }

 private:
  TProtocolWin* owner_;
};
}  // namespace

// The record's lines, as the view asks for them.
class TProtocolWin::Lines : public TzqLineProvider {
 public:
  Lines(const ProtocolRecorder& record, const ProtocolStyles& styles) : record_(record), styles_(styles) {}
  // A line the record cannot replay (it never should) shows empty rather
  // than failing the paint.
  int LineCount() const override { return record_.ViewLineCount(); }
  void GetLine(int index, std::string& text, std::string& attrs) override {
    try {
      record_.ViewLine(index, styles_, text, attrs);
    } catch (const std::exception&) {
      text.clear();
      attrs.clear();
    }
  }
  int MaxLineLength() const override { return record_.MaxLineLength(); }
  int LineLength(int index) override {
    try {
      return record_.ViewLineLength(index);
    } catch (const std::exception&) {
      return 0;
    }
  }
  void GetLinePart(int index, int from, int count, std::string& text, std::string& attrs) override {
    try {
      record_.ViewLinePart(index, from, count, styles_, text, attrs);
    } catch (const std::exception&) {
      text.clear();
      attrs.clear();
    }
  }

 private:
  const ProtocolRecorder& record_;
  const ProtocolStyles& styles_;
};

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
  Memo->OnKeyDown = [this](TzqCustomMemo*, int& key, Qt::KeyboardModifiers shift) {
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && shift == Qt::NoModifier) GoToLine(Memo->CaretY);
  };
  record_ = std::make_unique<ProtocolRecorder>();

  GoToStepMI = new QAction(QStringLiteral("Перейти к шагу…"), this);
  GoToStepMI->setObjectName(QStringLiteral("GoToStepMI"));
  GoToStepMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  GoToStepMI->setShortcutContext(Qt::WindowShortcut);
  addAction(GoToStepMI);
  connect(GoToStepMI, &QAction::triggered, this, [this] { GoToStepMIClick(); });
  AskStepNumber = [this](std::uint64_t last) -> std::optional<std::uint64_t> {
    const QString range = QStringLiteral("Номер шага, от 1 до %1:").arg(last);
    QString label = range;
    for (;;) {
      bool ok = false;
      const QString text =
          QInputDialog::getText(this, QStringLiteral("Перейти к шагу"), label, QLineEdit::Normal, {}, &ok).trimmed();
      if (!ok) return std::nullopt;
      bool number = false;
      const qulonglong n = text.toULongLong(&number);
      if (number && n >= 1 && n <= last) return n;
      label = QStringLiteral("«%1» — не номер шага.\n").arg(text) + range;
    }
  };

  FormCreate();
  lines_ = std::make_unique<Lines>(*record_, styles_);
  Memo->Lines.SetProvider(lines_.get());
}

TProtocolWin::~TProtocolWin() {
  // The view is destroyed after this part of the window: it must not ask for lines.
  Memo->Lines.SetProvider(nullptr);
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

void TProtocolWin::AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
                           bool continues) {
  record_->AddStep(row, s, workBefore, position, continues);
}

void TProtocolWin::RemoveLastStep() {
  record_->RemoveLastStep();
  ShowNewSteps();
}

void TProtocolWin::GoToLine(int line) {
  if (line < 0 || record_->IsStopLine(line) || static_cast<std::uint64_t>(line) >= 2 * record_->Recorded()) return;
  if (OnGoToStep) OnGoToStep(static_cast<std::uint64_t>(line) / 2);
}

void TProtocolWin::GoToStepMIClick() {
  const std::uint64_t last = record_->Recorded();
  if (last == 0 || !AskStepNumber) return;
  const std::optional<std::uint64_t> n = AskStepNumber(last);
  if (n && *n >= 1 && *n <= last && OnGoToStep) OnGoToStep(*n - 1);
}

void TProtocolWin::ShowNewSteps() {
  const int from = record_->TakeChangedFrom();
  if (from < 0) return;
  Memo->LinesChanged(from, -1);
  // The caret goes to the end of the last line and the view follows it. It
  // leaves its line from column 0, so that no line is lengthened on the way.
  // The lines saying that recording stopped are read from their start: the
  // caret stays at column 0 there, and the view at the left edge.
  const int last = Memo->Lines.Count() - 1;
  Memo->SetCaretX(0);
  Memo->SetCaretY(last);
  if (!record_->IsStopLine(last)) Memo->SetCaretX(Memo->Lines.Length(last));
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
