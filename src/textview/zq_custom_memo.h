#pragma once
// The text view: a self-drawn, multi-line, monospace text view and editor.
//
// It keeps its text in a TzqMemoStrings line store (Lines), paints every
// character in one of the styles of its TStyleList (Styles) as the line's
// attribute string says, and paints everything itself: a sunken frame, an
// optional gutter, a white margin, the text rows, the caret (a 2-pixel bar)
// and two internal scroll bars.
//
// Positions are 0-based (column, line) pairs; every character, tab and space
// alike, occupies one cell of CharWidth x CharHeight pixels. The caret may
// stand beyond the end of its line: the line is then lengthened with spaces up
// to the caret, and the trailing blanks are cut off when the caret leaves it.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textview/model/zq_memo_editor.h"
#include "textview/model/zq_memo_strings.h"
#include "textview/model/zq_style_list.h"
#include "textview/model/zq_undo.h"
#include "textview/zq_draw_frame.h"
#include "textview/zq_gutter.h"
#include "textview/zq_int_scroll_bar.h"
#include "textview/zq_scrollable_object.h"

class QPainter;

namespace divere {

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TScrollMode { smAuto, smStrict };

class TzqCustomMemo;

using TNotifyEvent = std::function<void(TzqCustomMemo* sender)>;
using TGutterClickEvent = std::function<void(TzqCustomMemo* sender, int lineNo)>;
using TGutterDrawEvent =
    std::function<void(TzqCustomMemo* sender, QPainter& canvas, int lineNo, const ZqRect& rct)>;
using TGetLineAttrsEvent = std::function<void(TzqCustomMemo* sender, int lineNo, std::string& attrs)>;
using TUndoChangeEvent = std::function<void(TzqCustomMemo* sender, bool canUndo, bool canRedo)>;

// Wheel rotation received but not yet turned into scrolling, in units of 120
// per notch; shared by every text view.
inline std::int16_t WheelDelta = 0;
// Lines scrolled per wheel notch: the platform's setting, 3 when it is below
// 0 or above 100.
int WheelScrollLines();

// A character cell relative to the view (Col, Row) and an absolute text
// position (Line, Col).
struct TCell {
  int Col = 0;
  int Row = 0;
};
struct TTextPos {
  int Line = 0;
  int Col = 0;
};

class TzqCustomMemo : public TzqScrollableObject, public TzqMemoEditor {
 public:
  explicit TzqCustomMemo(QWidget* parent = nullptr);
  ~TzqCustomMemo() override;

  // --- Fields ---
  int LeftMargin = 2;     // pixels between the gutter and the first text column
  bool CaretShown = false;
  int CharWidth = 0;      // 0 until the font is measured
  int CharHeight = 0;
  int CaretX = 0;
  int CaretY = 0;
  int LeftCol = 0;        // first visible column
  int TopLine = 0;        // first visible line
  TzqMemoStrings Lines;
  int SelStartX = 0, SelStartY = 0;  // selection anchor
  int SelEndX = 0, SelEndY = 0;      // moving end of the selection
  int LastCaretX = 0, LastCaretY = 0;
  int ScrollBarSize = 16;
  TzqGutter Gutter;
  TzqIntScrollBar VertScrollBar;
  TzqIntScrollBar HorzScrollBar;
  TStyleList Styles;
  bool Dragging = false;
  TzqUndoList UndoList;
  QPoint LastClick;
  bool SkipMouseDown = false;

  // --- Events (an unassigned event is skipped) ---
  TNotifyEvent OnMoveCursor;
  TNotifyEvent OnChange;
  TNotifyEvent OnStatusChange;
  TNotifyEvent OnSelectionChange;
  TGutterDrawEvent OnGutterDraw;
  TGutterClickEvent OnGutterClick;
  TGetLineAttrsEvent OnGetLineAttrs;
  TUndoChangeEvent OnUndoChange;

  // --- Properties ---
  bool AutoIndent() const { return autoIndent_; }
  void SetAutoIndent(bool v) { autoIndent_ = v; }
  bool HiddenCaret() const { return hiddenCaret_; }
  void SetHiddenCaret(bool v);
  int TabSize() const { return tabSize_; }
  void SetTabSize(int v) { tabSize_ = v; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool DelErase() const { return delErase_; }
  void SetDelErase(bool v) { delErase_ = v; }
  // The text font. A font whose "W" and "i" differ in width is refused with
  // EAbort "Monospace font required", changing nothing.
  const QFont& Font() const { return font_; }
  void SetFont(const QFont& font);
  // The font's colour: the text colour of style 0.
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor& c);
  QColor BkColor() const { return bkColor_; }
  void SetBkColor(const QColor& c);
  QColor SelColor() const { return selColor_; }
  void SetSelColor(const QColor& c);
  QColor SelBkColor() const { return selBkColor_; }
  void SetSelBkColor(const QColor& c);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle v);
  TScrollMode ScrollMode() const { return scrollMode_; }
  void SetScrollMode(TScrollMode v) { scrollMode_ = v; }
  int GutterWidth() const { return gutterWidth_; }
  void SetGutterWidth(int v);
  QColor GutterColor() const { return Gutter.Color; }
  void SetGutterColor(const QColor& c);
  int UndoLimit() const { return undoLimit_; }
  void SetUndoLimit(int v);
  // Replaces the text (directly, no undo) by the given lines.
  void SetLines(const std::vector<std::string>& lines);
  void SetLines(const TzqMemoStrings& lines);

  // Per-line properties, forwarded to Lines. Writing LineAttrs of a line on
  // screen repaints it.
  bool AttrsValid(int line) const { return Lines.AttrsValid(line); }
  void SetAttrsValid(int line, bool v) { Lines.SetAttrsValid(line, v); }
  std::string_view LineAttrs(int line) const { return Lines.LineAttrs(line); }
  void SetLineAttrs(int line, std::string_view attrs);
  bool InComment(int line) const { return Lines.InComment(line); }
  void SetInComment(int line, bool v) { Lines.SetInComment(line, v); }
  int OpenBracket(int line) const { return Lines.OpenBracket(line); }
  void SetOpenBracket(int line, int v) { Lines.SetOpenBracket(line, v); }

  // --- Geometry (client pixels; Right and Bottom exclusive) ---
  ZqRect TextRect() const;
  TCell PointToCell(int x, int y);
  TTextPos PointToPos(int x, int y);
  ZqRect CellRect(int col, int row) const;
  ZqRect LineRect(int line) const;
  ZqRect LinesRect(int line1, int line2) const;
  int PageCols();
  int PageRows();
  int LastVisibleCol() { return LeftCol + PageCols() - 1; }
  int LastVisibleLine() { return TopLine + PageRows() - 1; }
  bool IsLineVisible(int line);
  int MaxLineLength() const { return Lines.MaxLineLength(); }

  // --- Invalidation and notifications ---
  void InvalidateLines(int first, int last);
  // Marks the attributes of lines first..last stale (last < first: to the
  // last line), repaints them and fires OnChange.
  virtual void LinesChanged(int first, int last);
  virtual void LineChanged(int line);
  virtual void SelectionChanged();
  virtual void StatusChanged();
  // Repaints a rectangle of the control.
  void InvalidateRect(const ZqRect& r);

  // --- Caret and selection ---
  void SetCaretX(int x) override;
  void SetCaretY(int y) override;
  void UpdateCaret(bool show);
  void ResetSelection() override;
  void ExtendSelection();
  std::string GetSelText() const;
  bool SelectionEmpty() const { return SelStartX == SelEndX && SelStartY == SelEndY; }
  static void OrderPositions(int& x1, int& y1, int& x2, int& y2);
  void MoveCaret(int dx, int dy, Qt::KeyboardModifiers shift);
  void MovePage(int dir, Qt::KeyboardModifiers shift);
  void MoveHome(Qt::KeyboardModifiers shift);

  // --- Editing ---
  void InsertChar(char ch) override;
  void NewLine() override;
  void BackSpace() override;
  void DeleteChar(int fromX, int fromY) override;
  void DeleteLine(int line, int startX, int startY, int endX, int endY, bool withUndo) override;
  void DeleteSelection(bool repaint) override;
  void InsertText(const std::string& s) override;
  int AddLine(const std::string& s) override;
  void InsertLine(int index, const std::string& s) override;
  std::string GetIndent() const;

  // --- Undo ---
  bool CanUndo() const { return UndoList.RedoCount < UndoList.Count(); }
  bool CanRedo() const { return UndoList.RedoCount > 0; }
  void Undo();
  void Redo();
  void ClearUndo() override;

  // --- Scrolling ---
  void MakeCaretVisible();
  void UpdateScrollBars();
  void ScrollBy(TzqIntScrollBar* bar, int delta) override;
  void ScrollPage(TzqIntScrollBar* bar, int pages) override;
  void UpdateLayout();
  void InvalidateBarRect(const QRect& r) override { InvalidateRect(ZqRect::FromQRect(r)); }

  // --- What the line store and the undo records use ---
  bool HasParentWindow() const override { return parentWidget() != nullptr; }
  void Invalidate() override;
  int GetCaretX() const override { return CaretX; }
  int GetCaretY() const override { return CaretY; }
  const TzqMemoStrings& GetLines() const override { return Lines; }
  void SetSelection(int startX, int startY, int endX, int endY) override;
  void UndoChanged() override;

 protected:
  // Paints the control; a descendant that prepares its styles first calls it.
  virtual void Paint(QPainter& p, const QRect& clip);

  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  bool HasVertBar() const { return scrollBars_ == ssVertical || scrollBars_ == ssBoth; }
  bool HasHorzBar() const { return scrollBars_ == ssHorizontal || scrollBars_ == ssBoth; }
  void MeasureFont();
  void RefreshLineAttrs();
  void PaintLine(QPainter& p, int line);
  void PaintRuns(QPainter& p, std::string_view piece, int pos, std::string_view attrs, bool selected,
                 int& x, int top);
  const QFont& StyleFont(TFontStyles style);
  void ScrollTextArea(int dx, int dy);
  ZqRect CaretRect() const;
  void TrimLine(int line);
  void AfterAssign();

  bool autoIndent_ = true;
  bool hiddenCaret_ = false;
  int tabSize_ = 4;
  QFont font_;
  QColor fontColor_ = QColor(0, 0, 0);
  QColor bkColor_ = QColor(255, 255, 255);
  QColor selColor_ = QColor(255, 255, 255);
  QColor selBkColor_ = QColor(0, 0, 128);
  bool readOnly_ = false;
  bool delErase_ = false;
  TScrollStyle scrollBars_ = ssBoth;
  TScrollMode scrollMode_ = smAuto;
  int gutterWidth_ = 0;
  int undoLimit_ = 100;

  bool destroying_ = false;
  bool painting_ = false;
  ZqRect caretRect_;           // where the caret bar was last drawn
  QRegion pendingDirty_;       // requested repaints not yet painted
  std::array<std::optional<QFont>, 16> styleFonts_;  // the font per style flags
  int fontAscent_ = 0;
};

}  // namespace divere
