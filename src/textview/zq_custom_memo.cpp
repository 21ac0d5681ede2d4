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
  setAttribute(Qt::WA_InputMethodEnabled);
  setAttribute(Qt::WA_KeyCompression, false);
  setMouseTracking(true);
  setCursor(Qt::IBeamCursor);
  QObject::connect(&blinkTimer_, &QTimer::timeout, this, [this] { BlinkCaret(); });
  dragTimer_.setInterval(50);
  QObject::connect(&dragTimer_, &QTimer::timeout, this, [this] { DragStep(); });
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
  glyphTables_ = {};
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
// inside it, whatever was assigned: lines and columns alike, so that the next
// edit acts where the caret is shown.
void TzqCustomMemo::AfterAssign() {
  if (Lines.Count() == 0) Lines.RawAdd("");
  const int last = Lines.Count() - 1;
  auto clamp = [&](int& x, int& y) {
    y = std::clamp(y, 0, last);
    x = std::clamp(x, 0, static_cast<int>(Lines.Get(y).size()));
  };
  clamp(CaretX, CaretY);
  clamp(SelStartX, SelStartY);
  clamp(SelEndX, SelEndY);
  clamp(LastCaretX, LastCaretY);
  LinesChanged(0, -1);
  SelectionChanged();
  Invalidate();
}

void TzqCustomMemo::ClampPositions() {
  if (Lines.Count() == 0) Lines.RawAdd("");
  const int last = Lines.Count() - 1;
  CaretY = std::clamp(CaretY, 0, last);
  CaretX = std::max(CaretX, 0);
  for (int* y : {&SelStartY, &SelEndY, &LastCaretY}) *y = std::clamp(*y, 0, last);
  for (int* x : {&SelStartX, &SelEndX, &LastCaretX}) *x = std::max(*x, 0);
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

void TzqCustomMemo::PaintPending() {
  if (!isVisible()) return;
  for (int pass = 0; pass < 3 && !pendingDirty_.isEmpty(); ++pass) repaint(pendingDirty_);
}

// A `last` below `first` stands for the end of the text, and so the rows
// down to the bottom of the text area are painted too: the text may have
// become shorter, and the rows of the lines that went away show nothing now.
void TzqCustomMemo::InvalidateLines(int first, int last) {
  const bool toEnd = last < first;
  if (toEnd) last = Lines.Count() - 1;
  ZqRect r = LinesRect(first, std::max(first, last));
  if (toEnd) r.Bottom = std::max(r.Bottom, TextRect().Bottom);
  if (gutterWidth_ > 2) r.Left = Gutter.Left;
  InvalidateRect(r);
}

void TzqCustomMemo::LinesChanged(int first, int last) {
  const int count = Lines.Count();
  const bool toEnd = last < first;
  if (toEnd) last = count - 1;
  if (count > 0) {
    int from = std::max(first, 0);
    if (last >= count - 1)
      Lines.MarkStaleFrom(from);
    else
      for (int i = from; i <= last; ++i) Lines.SetAttrsValid(i, false);
  }
  InvalidateLines(first, toEnd ? -1 : last);
  if (OnChange) OnChange(this);
}

// After an edit that changed lines changedFirst..changedLast and moved the
// lines below it by `delta` lines: the attributes from changedFirst on are
// stale, as LinesChanged(changedFirst, -1) makes them, but on screen only the
// changed lines are painted again; the moved lines' pixels move with them,
// unless the view scrolled meanwhile (from oldTop, oldLeft). The line above
// the change is coloured again as well: lines that came in or moved up carry
// no state, or the state of a line that went, and that line hands them the
// state its own text ends with.
void TzqCustomMemo::LinesMoved(int changedFirst, int changedLast, int delta, int oldTop, int oldLeft) {
  if (Lines.Count() > 0) Lines.MarkStaleFrom(std::max(changedFirst - 1, 0));
  if (TopLine != oldTop || LeftCol != oldLeft) {
    Invalidate();
  } else {
    if (delta != 0) {
      const ZqRect tr = TextRect();
      const int from = changedLast + 1;  // the first moved line, where it is now
      const int top = std::max(LineRect(std::min(from, from - delta)).Top, tr.Top);
      MovePixels(ZqRect{tr.Left, top, tr.Right, tr.Bottom}, 0, delta * CharHeight);
      if (gutterWidth_ > 2 && OnGutterDraw) Gutter.Invalidate();
    }
    if (changedLast >= changedFirst) InvalidateLines(changedFirst, changedLast);
  }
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

// --- Undo ---
//
// A record replays itself exactly (zq_undo.h): it swaps the lines the edit
// changed with their snapshot and puts the caret where the edit began or
// ended. The list is locked meanwhile, so that nothing a replay does is
// recorded.

namespace {
struct UndoLock {
  explicit UndoLock(TzqUndoList& l) : list(l) { list.Locked = true; }
  ~UndoLock() { list.Locked = false; }
  TzqUndoList& list;
};
}  // namespace

void TzqCustomMemo::Undo() {
  if (!CanUndo()) return;
  ClampPositions();
  TUndo* rec = UndoList.Items(UndoList.RedoCount);
  {
    UndoLock lock(UndoList);
    rec->Undo();
  }
  ++UndoList.RedoCount;
  UndoChanged();
}

void TzqCustomMemo::Redo() {
  if (!CanRedo()) return;
  ClampPositions();
  TUndo* rec = UndoList.Items(UndoList.RedoCount - 1);
  {
    UndoLock lock(UndoList);
    rec->Redo();
  }
  --UndoList.RedoCount;
  UndoChanged();
}

void TzqCustomMemo::ClearUndo() { UndoList.Clear(); }

void TzqCustomMemo::UndoChanged() {
  if (destroying_) return;
  if (OnUndoChange) OnUndoChange(this, CanUndo(), CanRedo());
}

}  // namespace divere
