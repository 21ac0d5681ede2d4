// The mouse and the focus of the text view: a click places the caret, Shift
// extends the selection, a drag selects (scrolling while the pointer is
// outside the text), a double click selects a word, a click in the gutter is
// reported, the wheel scrolls; the caret exists while the view has the focus.

#include <QFocusEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

#include "textview/zq_custom_memo.h"

namespace divere {

namespace {
constexpr Qt::KeyboardModifiers kShiftCtrlAlt = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Floor division, so that a point a little above or left of the text lies in
// the row or column before it.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

bool TzqCustomMemo::InTextRect(int x, int y) const {
  const ZqRect tr = TextRect();
  return tr.Left <= x && x <= tr.Right && tr.Top <= y && y <= tr.Bottom;
}

// --- Focus ---

void TzqCustomMemo::focusInEvent(QFocusEvent*) {
  if (CharHeight == 0) MeasureFont();
  UpdateCaret(true);
  if (OnEnter) OnEnter(this);
}

void TzqCustomMemo::focusOutEvent(QFocusEvent*) {
  UpdateCaret(false);
  if (OnExit) OnExit(this);
}

// --- Qt's mouse events ---

void TzqCustomMemo::mousePressEvent(QMouseEvent* e) {
  pressed_ = true;
  const QPoint p = e->position().toPoint();
  try {
    MouseDown(e->button(), e->modifiers() & kShiftCtrlAlt, p.x(), p.y());
  } catch (const std::exception& err) {
    qWarning("TzqCustomMemo: %s", err.what());
  }
}

void TzqCustomMemo::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  setCursor(InTextRect(p.x(), p.y()) ? Qt::IBeamCursor : Qt::ArrowCursor);
  try {
    MouseMove(e->buttons(), e->modifiers() & kShiftCtrlAlt, p.x(), p.y());
  } catch (const std::exception& err) {
    qWarning("TzqCustomMemo: %s", err.what());
  }
}

void TzqCustomMemo::mouseReleaseEvent(QMouseEvent* e) {
  pressed_ = false;
  const QPoint p = e->position().toPoint();
  try {
    MouseUp(e->button(), e->modifiers() & kShiftCtrlAlt, p.x(), p.y());
  } catch (const std::exception& err) {
    qWarning("TzqCustomMemo: %s", err.what());
  }
}

// The word goes first, then the mouse-down of the second click, which the
// selected word swallows. Where the platform has delivered that press
// already (it may send it before the double click), it is not repeated.
void TzqCustomMemo::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const bool pressDelivered = pressed_;
  pressed_ = true;
  try {
    if (e->button() == Qt::LeftButton) DblClick();
    if (pressDelivered)
      SkipMouseDown = false;
    else
      MouseDown(e->button(), e->modifiers() & kShiftCtrlAlt, p.x(), p.y());
  } catch (const std::exception& err) {
    qWarning("TzqCustomMemo: %s", err.what());
  }
}

// --- The control's handlers ---

void TzqCustomMemo::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if (SkipMouseDown) {
    SkipMouseDown = false;
    return;
  }
  if (button != Qt::LeftButton) return;
  // A bar that is not shown takes no event.
  if (HasVertBar() && VertScrollBar.MouseDown(button, shift, x, y)) return;
  if (HasHorzBar() && HorzScrollBar.MouseDown(button, shift, x, y)) return;
  if (InTextRect(x, y)) {
    ClampPositions();
    UpdateCaret(false);
    const TCell c = PointToCell(x, y);
    SetCaretY(TopLine + c.Row);
    SetCaretX(LeftCol + c.Col);
    if (OnMoveCursor) OnMoveCursor(this);
    if (shift & Qt::ShiftModifier)
      ExtendSelection();
    else
      ResetSelection();
    Dragging = true;
  }
  const ZqRect g = Gutter.GetRect();
  if (OnGutterClick && gutterWidth_ > 0 && g.Left <= x && x <= g.Right && g.Top <= y && y <= g.Bottom) {
    const int line = PointToPos(x, y).Line;
    if (line < Lines.Count()) OnGutterClick(this, line);
  }
}

void TzqCustomMemo::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, buttons, shift, x, y);
  if (HasVertBar() && VertScrollBar.MouseMove(shift, x, y)) return;
  if (HasHorzBar() && HorzScrollBar.MouseMove(shift, x, y)) return;
  if (!(buttons & Qt::LeftButton) || !Dragging) {
    dragTimer_.stop();
    return;
  }
  if (InTextRect(x, y)) {
    dragTimer_.stop();
    const TCell c = PointToCell(x, y);
    SetCaretY(TopLine + c.Row);
    SetCaretX(LeftCol + c.Col);
    ExtendSelection();
    return;
  }
  // Outside the text the selection follows the pointer one line (three
  // columns) at a time, and goes on while the pointer stays there.
  dragPoint_ = QPoint(x, y);
  DragStep();
  if (!dragTimer_.isActive()) dragTimer_.start();
}

void TzqCustomMemo::DragStep() {
  if (!Dragging || CharWidth == 0 || CharHeight == 0) {
    dragTimer_.stop();
    return;
  }
  ClampPositions();
  const ZqRect tr = TextRect();
  const int x = dragPoint_.x(), y = dragPoint_.y();
  int col;
  if (x < tr.Left)
    col = LeftCol - 1;
  else if (x > tr.Right)
    col = LastVisibleCol() + 1;
  else
    col = LeftCol + FloorDiv(x - tr.Left, CharWidth);
  int line;
  if (y < tr.Top)
    line = TopLine - 1;
  else if (y > tr.Bottom)
    line = LastVisibleLine() + 1;
  else
    line = TopLine + FloorDiv(y - tr.Top, CharHeight);
  SetCaretY(std::clamp(line, 0, Lines.Count() - 1));
  SetCaretX(std::max(col, 0));
  ExtendSelection();
}

void TzqCustomMemo::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
  dragTimer_.stop();
  if (HasVertBar() && VertScrollBar.MouseUp(button, shift, x, y)) return;
  if (HasHorzBar() && HorzScrollBar.MouseUp(button, shift, x, y)) return;
  if (button == Qt::LeftButton) UpdateCaret(true);
  Dragging = false;
  LastClick = QPoint(x, y);
  if (button == Qt::LeftButton && OnClick) OnClick(this);
}

void TzqCustomMemo::DblClick() {
  if (InTextRect(LastClick.x(), LastClick.y())) {
    const TCell c = PointToCell(LastClick.x(), LastClick.y());
    SelectWordAt(LeftCol + c.Col, TopLine + c.Row);
  }
  if (OnDblClick) OnDblClick(this);
}

// --- Wheel ---

void TzqCustomMemo::wheelEvent(QWheelEvent* e) {
  // Positive rotation (away from the user) scrolls towards the start.
  int delta = WheelDelta + e->angleDelta().y();
  const int lines = WheelScrollLines();
  try {
    while (std::abs(delta) >= 120) {
      if (delta < 0) {
        ScrollBy(&VertScrollBar, lines);
        delta += 120;
      } else {
        ScrollBy(&VertScrollBar, -lines);
        delta -= 120;
      }
    }
  } catch (const std::exception& err) {
    qWarning("TzqCustomMemo: %s", err.what());
  }
  WheelDelta = static_cast<std::int16_t>(delta);
  e->accept();
}

}  // namespace divere
