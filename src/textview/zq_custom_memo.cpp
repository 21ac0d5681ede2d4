#include "textview/zq_custom_memo.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include <algorithm>

#include "textview/model/zq_errors.h"

namespace divere {

namespace {

TRgb ToRgb(const QColor& c) {
  return TRgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
              static_cast<std::uint8_t>(c.blue())};
}

TFontStyles StylesOf(const QFont& f) {
  TFontStyles s = 0;
  if (f.bold()) s |= fsBold;
  if (f.italic()) s |= fsItalic;
  if (f.underline()) s |= fsUnderline;
  if (f.strikeOut()) s |= fsStrikeOut;
  return s;
}

// The line without its trailing characters of codes 0 to 32.
std::string_view TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
  return s.substr(0, n);
}

}  // namespace

int WheelScrollLines() {
  int lines = QApplication::wheelScrollLines();
  return (lines < 0 || lines > 100) ? 3 : lines;
}

TzqCustomMemo::TzqCustomMemo(QWidget* parent)
    : TzqScrollableObject(parent),
      Gutter(this),
      VertScrollBar(this, TzqIntScrollBar::kVertical),
      HorzScrollBar(this, TzqIntScrollBar::kHorizontal),
      font_(QStringLiteral("Courier New"), 10) {
  setObjectName(QStringLiteral("TzqCustomMemo"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setCursor(Qt::IBeamCursor);
  resize(100, 40);
  VertScrollBar.SetParam(TzqIntScrollBar::kParamWidth, ScrollBarSize);
  HorzScrollBar.SetParam(TzqIntScrollBar::kParamHeight, ScrollBarSize);
  Gutter.Color = QApplication::palette().color(QPalette::Button);
  Styles.AddStyle(clBlack, clWhite, 0);
  Lines.Memo = this;
  Lines.RawAdd("");
  UndoList.Memo = this;
}

TzqCustomMemo::~TzqCustomMemo() {
  destroying_ = true;
  UndoList.Memo = nullptr;
  Lines.Memo = nullptr;
}

// --- Properties ---

void TzqCustomMemo::MeasureFont() { SetFont(font_); }

void TzqCustomMemo::SetFont(const QFont& font) {
  // Only the typeface decides: the new name at the current size and style.
  QFont test = font_;
  test.setFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
  QFontMetrics tm(test);
  if (tm.horizontalAdvance(QLatin1Char('W')) != tm.horizontalAdvance(QLatin1Char('i')))
    throw EAbort("Monospace font required");
  font_ = font;
  QFontMetrics fm(font_);
  CharWidth = fm.horizontalAdvance(QLatin1Char('W'));
  CharHeight = fm.height() + 1;
  fontAscent_ = fm.ascent();
  styleFonts_ = {};
  if (CaretShown) {
    UpdateCaret(false);
    UpdateCaret(true);
  }
  Styles.SetTextColor(0, ToRgb(fontColor_));
  Styles.SetStyle(0, StylesOf(font_));
  InvalidateRect(TextRect());
}

void TzqCustomMemo::SetFontColor(const QColor& c) {
  fontColor_ = c;
  Styles.SetTextColor(0, ToRgb(c));
  InvalidateRect(TextRect());
}

void TzqCustomMemo::SetBkColor(const QColor& c) {
  if (c.rgb() == bkColor_.rgb()) return;
  bkColor_ = c;
  Styles.SetBkColor(0, ToRgb(c));
  InvalidateRect(TextRect());
}

void TzqCustomMemo::SetSelColor(const QColor& c) {
  if (c.rgb() == selColor_.rgb()) return;
  selColor_ = c;
  InvalidateRect(TextRect());
}

void TzqCustomMemo::SetSelBkColor(const QColor& c) {
  if (c.rgb() == selBkColor_.rgb()) return;
  selBkColor_ = c;
  InvalidateRect(TextRect());
}

void TzqCustomMemo::SetScrollBars(TScrollStyle v) {
  if (v == scrollBars_) return;
  scrollBars_ = v;
  UpdateLayout();
}

void TzqCustomMemo::SetGutterWidth(int v) {
  gutterWidth_ = v;
  Gutter.Width = v;
  UpdateLayout();
}

void TzqCustomMemo::SetGutterColor(const QColor& c) {
  if (c.rgb() == Gutter.Color.rgb()) return;
  Gutter.Color = c;
  Gutter.Invalidate();
}

void TzqCustomMemo::SetUndoLimit(int v) {
  if (v == undoLimit_) return;
  if (v <= 0) v = 1;
  if (v > 100) v = 100;
  undoLimit_ = v;
  UndoList.SetLimit(v);
}

void TzqCustomMemo::SetHiddenCaret(bool v) {
  if (v == hiddenCaret_) return;
  hiddenCaret_ = v;
  if (hasFocus() && hiddenCaret_ == CaretShown) UpdateCaret(!hiddenCaret_);
}

void TzqCustomMemo::SetLines(const std::vector<std::string>& lines) {
  Lines.Assign(lines);
  AfterAssign();
}

void TzqCustomMemo::SetLines(const TzqMemoStrings& lines) {
  Lines.Assign(lines);
  AfterAssign();
}

// The text keeps at least one line, and the caret and the selection stay
// inside it, whatever was assigned.
void TzqCustomMemo::AfterAssign() {
  if (Lines.Count() == 0) Lines.RawAdd("");
  int last = Lines.Count() - 1;
  CaretY = std::min(CaretY, last);
  SelStartY = std::min(SelStartY, last);
  SelEndY = std::min(SelEndY, last);
  LastCaretY = std::min(LastCaretY, last);
  LinesChanged(0, -1);
  SelectionChanged();
  Invalidate();
}

void TzqCustomMemo::SetLineAttrs(int line, std::string_view attrs) {
  Lines.SetLineAttrs(line, attrs);
  if (IsLineVisible(line)) LineChanged(line);
}

// --- Geometry ---

ZqRect TzqCustomMemo::TextRect() const {
  ZqRect r;
  r.Left = 2 + (gutterWidth_ > 2 ? gutterWidth_ : 0) + LeftMargin;
  r.Top = 2;
  r.Right = width() - 2 - (HasVertBar() ? ScrollBarSize : 0);
  r.Bottom = height() - 2 - (HasHorzBar() ? ScrollBarSize : 0);
  return r;
}

TCell TzqCustomMemo::PointToCell(int x, int y) {
  if (CharHeight == 0) MeasureFont();
  if (CharWidth == 0 || CharHeight == 0) return {};
  ZqRect r = TextRect();
  return TCell{(x - r.Left) / CharWidth, (y - r.Top) / CharHeight};
}

TTextPos TzqCustomMemo::PointToPos(int x, int y) {
  TCell c = PointToCell(x, y);
  if (CharWidth == 0 || CharHeight == 0) return TTextPos{1, 1};
  return TTextPos{c.Row + TopLine, c.Col + LeftCol};
}

ZqRect TzqCustomMemo::CellRect(int col, int row) const {
  ZqRect r = TextRect();
  return ZqRect{r.Left + col * CharWidth, r.Top + row * CharHeight, r.Left + (col + 1) * CharWidth,
                r.Top + (row + 1) * CharHeight};
}

ZqRect TzqCustomMemo::LineRect(int line) const {
  ZqRect r = TextRect();
  // Lines far from the view stay far outside it without overflowing.
  long long top = r.Top + static_cast<long long>(line - TopLine) * CharHeight;
  top = std::clamp<long long>(top, -(1 << 28), 1 << 28);
  return ZqRect{r.Left, static_cast<int>(top), r.Right, static_cast<int>(top) + CharHeight};
}

ZqRect TzqCustomMemo::LinesRect(int line1, int line2) const {
  ZqRect a = LineRect(line1), b = LineRect(line2);
  return ZqRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                std::max(a.Bottom, b.Bottom)};
}

int TzqCustomMemo::PageCols() {
  if (CharWidth == 0) MeasureFont();
  if (CharWidth == 0) return 0;
  return (TextRect().Width() - 1) / CharWidth;
}

int TzqCustomMemo::PageRows() {
  if (CharHeight == 0) MeasureFont();
  if (CharHeight == 0) return 0;
  return (TextRect().Height() - 1) / CharHeight;
}

bool TzqCustomMemo::IsLineVisible(int line) {
  if (CharHeight == 0) MeasureFont();
  return TopLine <= line && line <= LastVisibleLine() + 1;
}

// --- Invalidation and notifications ---

void TzqCustomMemo::InvalidateRect(const ZqRect& r) {
  QRect q = r.ToQRect().intersected(rect());
  if (q.isEmpty()) return;
  pendingDirty_ += q;
  update(q);
}

void TzqCustomMemo::Invalidate() { InvalidateRect(ZqRect{0, 0, width(), height()}); }

void TzqCustomMemo::InvalidateLines(int first, int last) {
  if (last < first) last = Lines.Count() - 1;
  ZqRect r = LinesRect(first, last);
  if (gutterWidth_ > 2) r.Left = Gutter.Left;
  InvalidateRect(r);
}

void TzqCustomMemo::LinesChanged(int first, int last) {
  int count = Lines.Count();
  if (last < first) last = count - 1;
  if (count > 0) {
    int from = std::max(first, 0);
    if (last >= count - 1)
      Lines.MarkStaleFrom(from);
    else
      for (int i = from; i <= last; ++i) Lines.SetAttrsValid(i, false);
  }
  InvalidateLines(first, last);
  if (OnChange) OnChange(this);
}

void TzqCustomMemo::LineChanged(int line) {
  Lines.SetAttrsValid(line, false);
  InvalidateLines(line, line);
}

void TzqCustomMemo::SelectionChanged() {
  if (OnSelectionChange) OnSelectionChange(this);
}

void TzqCustomMemo::StatusChanged() {
  if (OnStatusChange) OnStatusChange(this);
}

// --- Caret and selection ---

void TzqCustomMemo::TrimLine(int line) {
  std::string_view s = Lines.Get(line);
  std::string_view t = TrimRight(s);
  if (t.size() != s.size()) Lines.Put(line, std::string(t));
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
    std::string_view line = Lines.Get(CaretY);
    if (x > static_cast<int>(line.size())) {
      std::string filled(line);
      filled.append(x - line.size(), ' ');
      Lines.Put(CaretY, filled);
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

ZqRect TzqCustomMemo::CaretRect() const {
  ZqRect cell = CellRect(CaretX - LeftCol, CaretY - TopLine);
  return ZqRect{cell.Left, cell.Top + 1, cell.Left + 2, cell.Bottom - 1};
}

void TzqCustomMemo::UpdateCaret(bool show) {
  if (CaretShown) InvalidateRect(caretRect_);
  CaretShown = false;
  if (!show) return;
  if (hasFocus() && !hiddenCaret_) {
    if (CharHeight == 0) MeasureFont();
    caretRect_ = CaretRect();
    CaretShown = true;
    InvalidateRect(caretRect_);
  }
}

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

std::string TzqCustomMemo::GetSelText() const {
  if (SelectionEmpty()) return {};
  int x1 = SelStartX, y1 = SelStartY, x2 = SelEndX, y2 = SelEndY;
  OrderPositions(x1, y1, x2, y2);
  auto part = [](std::string_view s, int from, int to) -> std::string_view {
    from = std::clamp(from, 0, static_cast<int>(s.size()));
    to = std::clamp(to, from, static_cast<int>(s.size()));
    return s.substr(from, to - from);
  };
  if (y1 == y2) return std::string(part(Lines.Get(y1), x1, x2));
  std::string out(part(Lines.Get(y1), x1, INT_MAX));
  for (int l = y1 + 1; l < y2; ++l) {
    out += "\r\n";
    out += Lines.Get(l);
  }
  out += "\r\n";
  out += part(Lines.Get(y2), 0, x2);
  return out;
}

void TzqCustomMemo::MoveCaret(int dx, int dy, Qt::KeyboardModifiers shift) {
  bool extend = (shift & Qt::ShiftModifier) && CaretX == LastCaretX && CaretY == LastCaretY;
  SetCaretY(CaretY + dy);
  SetCaretX(CaretX + dx);
  if (extend)
    ExtendSelection();
  else
    ResetSelection();
}

void TzqCustomMemo::MovePage(int dir, Qt::KeyboardModifiers shift) {
  if (CharHeight == 0) return;
  bool extend = (shift & Qt::ShiftModifier) && CaretX == LastCaretX && CaretY == LastCaretY;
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
  bool extend = (shift & Qt::ShiftModifier) && CaretX == LastCaretX && CaretY == LastCaretY;
  SetCaretX(0);
  LeftCol = 0;
  if (extend)
    ExtendSelection();
  else
    ResetSelection();
}

// --- Undo ---

namespace {
// Keeps the undo list locked while a record replays, also when it fails.
struct UndoLock {
  explicit UndoLock(TzqUndoList& l) : list(l) { list.Locked = true; }
  ~UndoLock() { list.Locked = false; }
  TzqUndoList& list;
};
}  // namespace

void TzqCustomMemo::Undo() {
  if (!CanUndo()) return;
  TUndo* rec = UndoList.Items(UndoList.RedoCount);
  {
    UndoLock lock(UndoList);
    SetCaretX(0);
    SetCaretY(rec->EndY);
    SetCaretX(rec->EndX);
    ResetSelection();
    rec->Undo();
  }
  ++UndoList.RedoCount;
  UndoChanged();
}

void TzqCustomMemo::Redo() {
  if (!CanRedo()) return;
  --UndoList.RedoCount;
  TUndo* rec = UndoList.Items(UndoList.RedoCount);
  {
    UndoLock lock(UndoList);
    SetCaretX(0);
    SetCaretY(rec->StartY);
    SetCaretX(rec->StartX);
    ResetSelection();
    rec->Redo();
  }
  UndoChanged();
}

void TzqCustomMemo::ClearUndo() { UndoList.Clear(); }

void TzqCustomMemo::UndoChanged() {
  if (destroying_) return;
  if (OnUndoChange) OnUndoChange(this, CanUndo(), CanRedo());
}

}  // namespace divere
