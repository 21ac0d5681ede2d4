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
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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
// The usual input events of a control. A key handler may change the key
// (0 then matches nothing); a character is its CP1251 code, 0 to 255.
using TKeyEvent = std::function<void(TzqCustomMemo* sender, int& key, Qt::KeyboardModifiers shift)>;
using TKeyPressEvent = std::function<void(TzqCustomMemo* sender, int& key)>;
using TMouseEvent = std::function<void(TzqCustomMemo* sender, Qt::MouseButton button,
                                       Qt::KeyboardModifiers shift, int x, int y)>;
using TMouseMoveEvent =
    std::function<void(TzqCustomMemo* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y)>;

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
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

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
  // Replaces the text (directly, no undo) by the given lines. The caret and
  // the selection are brought inside the new text, columns included.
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
  // Lines first..last changed and the lines below moved by `delta`.
  void LinesMoved(int changedFirst, int changedLast, int delta, int oldTop, int oldLeft);
  virtual void SelectionChanged();
  virtual void StatusChanged();
  // Repaints a rectangle of the control.
  void InvalidateRect(const ZqRect& r);
  // Paints now what the view has asked to repaint (and what that paint asks
  // for in turn), instead of at a later pass of the event loop.
  void PaintPending();

  // --- Caret and selection ---
  void SetCaretX(int x) override;
  void SetCaretY(int y) override;
  // Hides the caret, or shows it at the caret cell when the view has the
  // focus and HiddenCaret is off. A shown caret blinks at the platform's
  // cursor flash time.
  void UpdateCaret(bool show);
  // True while a shown caret is in the visible half of its blink.
  bool CaretBlinkOn() const { return blinkOn_; }
  // One blink: the caret's visible half ends or begins.
  void BlinkCaret();
  void ResetSelection() override;
  void ExtendSelection();
  // Selects the whole text; the caret goes to the end of the last line.
  void SelectAll();
  std::string GetSelText() const;
  bool SelectionEmpty() const { return SelStartX == SelEndX && SelStartY == SelEndY; }
  static void OrderPositions(int& x1, int& y1, int& x2, int& y2);
  void MoveCaret(int dx, int dy, Qt::KeyboardModifiers shift);
  void MovePage(int dir, Qt::KeyboardModifiers shift);
  void MoveHome(Qt::KeyboardModifiers shift);
  void MoveEnd(Qt::KeyboardModifiers shift);
  void WordLeft();
  void WordRight();
  // One of the 28 characters that end a word for Ctrl+Left and Ctrl+Right.
  static bool IsDelimiter(char ch);
  // Selects the word at a position, as a double click does.
  void SelectWordAt(int col, int line);

  // --- Input (the control's handlers; the Qt events call them) ---
  // `key` is a Qt key code.
  void KeyDown(int key, Qt::KeyboardModifiers shift);
  // `key` is a CP1251 character code, 0 to 255.
  void KeyPress(int key);
  void KeyCommand(int code, Qt::KeyboardModifiers shift);
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void DblClick();
  // The message of the last character refused because CP1251 cannot hold it.
  const QString& LastRefusal() const { return lastRefusal_; }

  // --- Editing ---
  void InsertChar(char ch);
  void NewLine();
  void BackSpace();
  void DeleteChar(int fromX, int fromY);
  void DeleteWordLeft();
  void DeleteLine(int line, int startX, int startY, int endX, int endY, bool withUndo) override;
  void DeleteAllLines() override;
  void DeleteSelection(bool repaint);
  void InsertText(const std::string& s);
  int AddLine(const std::string& s) override;
  void InsertLine(int index, const std::string& s) override;
  std::string GetIndent() const;

  // --- Clipboard (text in Unicode outside, CP1251 inside) ---
  void CopyToClipboard();
  void CutToClipboard();
  // Text that CP1251 cannot hold is refused whole, with a message.
  void PasteFromClipboard();
  // The selected text, its lines joined by `separator` (GetSelText: CR LF).
  std::string SelectedBytes(std::string_view separator) const;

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
  // Writes the selection's anchor and moving end directly, without events.
  void SetSelection(int startX, int startY, int endX, int endY);
  void ReplayChange(int x, int y, const TTextPiece& out, const TTextPiece& in) override;
  void PlaceCaret(int x, int y) override;
  void UndoChanged() override;

 protected:
  // Paints what `region` covers of the control; a descendant that prepares
  // its styles first calls it.
  virtual void Paint(QPainter& p, const QRegion& region);

  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  bool HasVertBar() const { return scrollBars_ == ssVertical || scrollBars_ == ssBoth; }
  bool HasHorzBar() const { return scrollBars_ == ssHorizontal || scrollBars_ == ssBoth; }
  bool InTextRect(int x, int y) const;
  void MeasureFont();
  // Brings the stale attribute strings up to date, in line order, as far as
  // `lastLine`; the paint that follows covers `painted`.
  void RefreshLineAttrs(int lastLine, const QRegion& painted);
  // The handler's buffer, kept from paint to paint while the text has lines
  // as long as it: a fresh buffer for a line of many megabytes costs more
  // than colouring it.
  std::string attrBuffer_;
  void PaintLine(QPainter& p, int line);
  void PaintRuns(QPainter& p, std::string_view piece, int pos, std::string_view attrs, bool selected,
                 int& x, int top);
  const QFont& StyleFont(TFontStyles style);
  void ScrollTextArea(int dx, int dy);
  void MovePixels(const ZqRect& area, int dx, int dy);
  ZqRect CaretRect() const;
  void TrimLine(int line);
  void AfterAssign();
  // Brings the caret and the selection inside the text, so that no
  // operation reads a line that is not there.
  void ClampPositions();
  bool ExtendsSelection(Qt::KeyboardModifiers shift) const;
  void StartBlinking();
  // Editing internals. While an edit runs (an EditScope is open), every
  // change of the text is noted; the edit's record takes the changes noted.
  class EditScope {
   public:
    explicit EditScope(TzqCustomMemo& memo);
    ~EditScope();
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

   private:
    TzqCustomMemo& memo_;
  };
  // Replaces the text from (x1, y1) to (x2, y2) by `text` (Lines.Replace);
  // true when an edit running noted the change.
  bool ChangeText(int x1, int y1, int x2, int y2, TTextPiece text);
  // Lengthens a line with spaces up to column x.
  void PadLine(int line, int x);
  // Gives a line the text `s`, changing only the characters that differ.
  void SetLineText(int line, std::string_view s);
  template <class R, class... A>
  void Record(A&&... args);
  void DeleteCharAt(int fromX, int fromY);
  void StartRecordAt(const TUndo* newestBefore, int x, int y);
  // Input internals.
  void TypeText(const QString& text);
  void Refuse(const QString& character);
  void DragTo(int x, int y);
  void DragStep();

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
  bool blinkOn_ = false;
  QTimer blinkTimer_;
  QTimer dragTimer_;          // scrolls while a drag holds the pointer outside the text
  QPoint dragPoint_;
  bool pressed_ = false;      // a button went down and has not come up
  bool caretLineReplaced_ = false;  // a replayed change replaced the caret's line
  QString lastRefusal_;
  int editDepth_ = 0;                  // open EditScopes
  std::vector<TTextChange> changes_;   // noted since the last record was made
  ZqRect caretRect_;           // where the caret bar was last drawn
  QRegion pendingDirty_;       // requested repaints not yet painted
  std::array<std::optional<QFont>, 16> styleFonts_;  // the font per style flags
  // Glyphs of the font per style flags, by CP1251 byte (zq_custom_memo_paint.cpp).
  struct GlyphTable;
  std::array<std::shared_ptr<GlyphTable>, 16> glyphTables_;
  GlyphTable& Glyphs(TFontStyles style);
  int fontAscent_ = 0;
};

}  // namespace divere
