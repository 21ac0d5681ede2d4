// The caret and the selection of the text view: placing the caret (which
// lengthens its line with spaces and trims the line it leaves), showing and
// blinking it, the selection's ends and text, and moving by columns, lines,
// words, pages and to line and text ends.

#include <QApplication>

#include <algorithm>
#include <climits>

#include "textview/zq_custom_memo.h"
#include "textview/zq_memo_text.h"

namespace divere {

using memo_text::TrimRight;

void TzqCustomMemo::TrimLine(int line) {
  if (Lines.Provider()) return;  // a provider's lines are never padded, nor changed
  const std::string_view s = Lines.Get(line);
  const int kept = static_cast<int>(TrimRight(s).size());
  if (kept != static_cast<int>(s.size())) ChangeText(kept, line, static_cast<int>(s.size()), line, TTextPiece());
}

void TzqCustomMemo::SetCaretX(int x) {
  if (x < 0) {
    if (CaretY <= 0) {
      x = 0;
    } else {
      SetCaretY(CaretY - 1);
      x = static_cast<int>(Lines.Get(CaretY).size());
    }
  }
  if (CaretY >= 0 && CaretY < Lines.Count()) {
    // A provider's line stays as it is: the caret may stand past its end.
    if (!Lines.Provider() && x > static_cast<int>(Lines.Get(CaretY).size())) {
      PadLine(CaretY, x);
      Lines.SetAttrsValid(CaretY, false);
      InvalidateLines(CaretY, CaretY);
    }
  }
  CaretX = x;
  bool shown = CaretShown;
  if (shown) UpdateCaret(false);
  MakeCaretVisible();
  UpdateScrollBars();
  StatusChanged();
  if (shown) UpdateCaret(true);
}

void TzqCustomMemo::SetCaretY(int y) {
  bool shown = CaretShown;
  if (shown) UpdateCaret(false);
  int old = CaretY;
  y = std::clamp(y, 0, std::max(Lines.Count() - 1, 0));
  CaretY = y;
  if (y != old && old >= 0 && old < Lines.Count()) TrimLine(old);
  SetCaretX(CaretX);
  MakeCaretVisible();
  UpdateScrollBars();
  StatusChanged();
  if (shown) UpdateCaret(true);
}

// After a record replayed its changes: a caret whose line was replaced is
// put in place directly; one whose line stayed leaves it the usual way, which
// trims it, from column 0 so that no line gains spaces on the way.
void TzqCustomMemo::PlaceCaret(int x, int y) {
  ClampPositions();
  y = std::clamp(y, 0, Lines.Count() - 1);
  if (caretLineReplaced_) {
    CaretY = y;
  } else {
    CaretX = 0;
    SetCaretY(y);
  }
  caretLineReplaced_ = false;
  SetCaretX(std::max(x, 0));
  ResetSelection();
}

// --- The caret on screen ---

ZqRect TzqCustomMemo::CaretRect() const {
  ZqRect cell = CellRect(CaretX - LeftCol, CaretY - TopLine);
  return ZqRect{cell.Left, cell.Top + 1, cell.Left + 2, cell.Bottom - 1};
}

void TzqCustomMemo::UpdateCaret(bool show) {
  if (CaretShown) InvalidateRect(caretRect_);
  CaretShown = false;
  if (!show) {
    blinkTimer_.stop();
    blinkOn_ = false;
    return;
  }
  if (hasFocus() && !hiddenCaret_) {
    if (CharHeight == 0) MeasureFont();
    caretRect_ = CaretRect();
    CaretShown = true;
    StartBlinking();
    InvalidateRect(caretRect_);
  } else {
    blinkTimer_.stop();
    blinkOn_ = false;
  }
}

// A caret that has just been placed is visible; it blinks at the platform's
// cursor flash time (a whole on-and-off cycle), or stays on when the platform
// asks for no blinking.
void TzqCustomMemo::StartBlinking() {
  blinkOn_ = true;
  const int period = QApplication::cursorFlashTime();
  if (period > 0)
    blinkTimer_.start(std::max(period / 2, 1));
  else
    blinkTimer_.stop();
}

void TzqCustomMemo::BlinkCaret() {
  if (!CaretShown) {
    blinkTimer_.stop();
    blinkOn_ = false;
    return;
  }
  blinkOn_ = !blinkOn_;
  InvalidateRect(caretRect_);
}

// --- Selection ---

void TzqCustomMemo::ResetSelection() {
  bool had = !SelectionEmpty();
  ZqRect r = LinesRect(SelStartY, SelEndY);
  SelStartX = SelEndX = LastCaretX = CaretX;
  SelStartY = SelEndY = LastCaretY = CaretY;
  if (had) {
    SelectionChanged();
    InvalidateRect(r);
  }
  if (OnMoveCursor) OnMoveCursor(this);
}

void TzqCustomMemo::ExtendSelection() {
  ZqRect r = LinesRect(LastCaretY, CaretY);
  SelEndX = LastCaretX = CaretX;
  SelEndY = LastCaretY = CaretY;
  SelectionChanged();
  InvalidateRect(r);
  if (OnMoveCursor) OnMoveCursor(this);
}

void TzqCustomMemo::SelectAll() {
  ClampPositions();
  const int last = Lines.Count() - 1;
  SetCaretY(last);
  SetCaretX(static_cast<int>(Lines.Get(last).size()));
  SelStartX = 0;
  SelStartY = 0;
  SelEndX = LastCaretX = CaretX;
  SelEndY = LastCaretY = CaretY;
  SelectionChanged();
  InvalidateRect(TextRect());
  if (OnMoveCursor) OnMoveCursor(this);
}

void TzqCustomMemo::SetSelection(int startX, int startY, int endX, int endY) {
  SelStartX = startX;
  SelStartY = startY;
  SelEndX = endX;
  SelEndY = endY;
}

void TzqCustomMemo::OrderPositions(int& x1, int& y1, int& x2, int& y2) {
  if (y2 < y1 || (y2 == y1 && x2 < x1)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
}

std::string TzqCustomMemo::GetSelText() const { return SelectedBytes("\r\n"); }

std::string TzqCustomMemo::SelectedBytes(std::string_view separator) const {
  if (SelectionEmpty() || Lines.Count() == 0) return {};
  int x1 = SelStartX, y1 = SelStartY, x2 = SelEndX, y2 = SelEndY;
  OrderPositions(x1, y1, x2, y2);
  const int last = Lines.Count() - 1;
  if (y1 > last) return {};
  y1 = std::max(y1, 0);
  if (y2 > last) {
    y2 = last;
    x2 = INT_MAX;
  }
  // Columns past a line's end give nothing.
  auto part = [&](int l) {
    const std::string_view s = Lines.Get(l);
    const int from = l == y1 ? std::clamp(x1, 0, static_cast<int>(s.size())) : 0;
    const int to = l == y2 ? std::clamp(x2, from, static_cast<int>(s.size())) : static_cast<int>(s.size());
    return s.substr(from, to - from);
  };
  std::size_t total = static_cast<std::size_t>(y2 - y1) * separator.size();
  for (int l = y1; l <= y2; ++l) total += part(l).size();
  std::string out;
  out.reserve(total);
  for (int l = y1; l <= y2; ++l) {
    if (l > y1) out += separator;
    out += part(l);
  }
  return out;
}

// --- Moving ---

// A Shift-move extends the selection only while the caret is still where
// the selection was last reset or extended.
bool TzqCustomMemo::ExtendsSelection(Qt::KeyboardModifiers shift) const {
  return (shift & Qt::ShiftModifier) && CaretX == LastCaretX && CaretY == LastCaretY;
}

void TzqCustomMemo::MoveCaret(int dx, int dy, Qt::KeyboardModifiers shift) {
  ClampPositions();
  const bool extend = ExtendsSelection(shift);
  if (shift & Qt::ControlModifier) {
    if (dx > 0) WordRight();
    if (dx < 0) WordLeft();
  } else {
    SetCaretY(CaretY + dy);
    SetCaretX(CaretX + dx);
  }
  if (extend)
    ExtendSelection();
  else
    ResetSelection();
}

void TzqCustomMemo::MovePage(int dir, Qt::KeyboardModifiers shift) {
  if (CharHeight == 0) return;
  ClampPositions();
  const bool extend = ExtendsSelection(shift);
  int rows = TextRect().Height() / CharHeight - 1;
  SetCaretY(CaretY + dir * rows);
  if (shift & Qt::ControlModifier) {
    if (dir <= 0) {
      SetCaretY(0);
      SetCaretX(0);
    } else {
      SetCaretY(Lines.Count() - 1);
      SetCaretX(static_cast<int>(Lines.Get(Lines.Count() - 1).size()));
    }
  }
  if (extend)
    ExtendSelection();
  else
    ResetSelection();
}

void TzqCustomMemo::MoveHome(Qt::KeyboardModifiers shift) {
  ClampPositions();
  const bool extend = ExtendsSelection(shift);
  SetCaretX(0);
  if (LeftCol != 0) {
    LeftCol = 0;
    UpdateScrollBars();
    Invalidate();
  }
  if (extend)
    ExtendSelection();
  else
    ResetSelection();
}

// Without Shift the caret goes to the end of the line's text and the spaces
// it had added go; with Shift the spaces before the caret stay, so the caret
// never moves left.
void TzqCustomMemo::MoveEnd(Qt::KeyboardModifiers shift) {
  ClampPositions();
  const bool extend = ExtendsSelection(shift);
  std::string_view t = Lines.Get(CaretY);
  if (!extend) t = TrimRight(t);
  std::string line(memo_text::Head(t, CaretX));
  line += TrimRight(memo_text::Tail(t, CaretX));
  if (line != Lines.Get(CaretY)) {
    SetLineText(CaretY, line);
    LineChanged(CaretY);
  }
  SetCaretX(static_cast<int>(line.size()));
  if (extend)
    ExtendSelection();
  else
    ResetSelection();
}

bool TzqCustomMemo::IsDelimiter(char ch) {
  static constexpr std::string_view kDelimiters = " .,;:/?!@#$%^&*(){}[]<>-+=|\\";
  return kDelimiters.find(ch) != std::string_view::npos;
}

// The caret stops where a delimiter and a word character meet, going left,
// or at column 0: at the start and at the end of every word.
void TzqCustomMemo::WordLeft() {
  SetCaretX(CaretX - 1);
  const std::string t(TrimRight(Lines.Get(CaretY)));
  auto delimiterAt = [&](int i) { return i < static_cast<int>(t.size()) && IsDelimiter(t[i]); };
  while (CaretX > 0 && delimiterAt(CaretX - 1) == delimiterAt(CaretX)) SetCaretX(CaretX - 1);
}

void TzqCustomMemo::WordRight() {
  const std::string t(TrimRight(Lines.Get(CaretY)));
  const int len = static_cast<int>(t.size());
  auto delimiterAt = [&](int i) { return i < len && IsDelimiter(t[i]); };
  SetCaretX(CaretX + 1);
  while (CaretX < len && delimiterAt(CaretX - 1) == delimiterAt(CaretX)) SetCaretX(CaretX + 1);
  if (CaretX > len && CaretY < Lines.Count() - 1) {
    CaretX = 0;  // so that the next line gains no spaces on the way
    SetCaretY(CaretY + 1);
    SetCaretX(0);
  }
}

namespace {
// The characters that end a word for a double click: space and the ASCII
// punctuation but underscore, grave accent and tilde.
bool IsWordBreak(unsigned char c) {
  return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || (c >= 123 && c <= 125);
}
}  // namespace

void TzqCustomMemo::SelectWordAt(int col, int line) {
  ClampPositions();
  SetCaretX(col);
  SetCaretY(line);
  if (CaretX != col || CaretY != line) return;
  const std::string_view s = Lines.Get(line);
  const int len = static_cast<int>(s.size());
  // Past the line's end there is nothing but the spaces the caret added.
  auto at = [&](int i) -> unsigned char { return i >= 0 && i < len ? s[i] : ' '; };
  if (at(col) == ' ') return;
  int start = col;
  while (start >= 0 && !IsWordBreak(at(start))) --start;
  int end = col;
  while (end < len && !IsWordBreak(at(end))) ++end;
  SelStartX = start + 1;
  SelStartY = line;
  SelEndX = end;
  SelEndY = line;
  if (SelStartX != SelEndX) {
    SkipMouseDown = true;
    InvalidateRect(LinesRect(CaretY, CaretY));
    SelectionChanged();
  }
}

}  // namespace divere
