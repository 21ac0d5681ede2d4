// The editing operations of the text view. Each changes the line store,
// hands an undo record to UndoList, moves the caret and marks the changed
// lines stale. The text changes only through ChangeText, which notes every
// change made while an edit runs (the blanks cut off a line the caret leaves
// included); the record of the edit takes those changes, so that it replays
// exactly and holds only what changed. Lines go in and out of the store by
// ranges, so an edit costs what it changes.

#include <algorithm>
#include <memory>

#include "textview/zq_custom_memo.h"
#include "textview/zq_memo_text.h"

namespace divere {

using memo_text::Head;
using memo_text::Tail;
using memo_text::TrimRight;

namespace {

// The parts of a text between its CR LF breaks.
TTextPiece SplitAtBreaks(std::string_view s) {
  TTextPiece p;
  std::size_t from = 0, at;
  while ((at = s.find("\r\n", from)) != std::string_view::npos) {
    p.Append(s.substr(from, at - from));
    p.AppendBreak();
    from = at + 2;
  }
  p.Append(s.substr(from));
  return p;
}

}  // namespace

// --- Changing the text ---

TzqCustomMemo::EditScope::EditScope(TzqCustomMemo& memo) : memo_(memo) { ++memo_.editDepth_; }

TzqCustomMemo::EditScope::~EditScope() {
  // Changes that no record took (a command that ended up changing nothing
  // but blanks) are not kept for the next one.
  if (--memo_.editDepth_ == 0) memo_.changes_.clear();
}

bool TzqCustomMemo::ChangeText(int x1, int y1, int x2, int y2, TTextPiece text) {
  const bool noting = editDepth_ > 0;
  TTextPiece removed;
  Lines.Replace(x1, y1, x2, y2, text, noting ? &removed : nullptr);
  if (!noting || (removed.Empty() && text.Empty())) return false;
  changes_.push_back(TTextChange{x1, y1, std::move(removed), std::move(text)});
  return true;
}

void TzqCustomMemo::PadLine(int line, int x) {
  const int len = static_cast<int>(Lines.Get(line).size());
  if (len < x) ChangeText(len, line, len, line, TTextPiece(std::string(x - len, ' ')));
}

void TzqCustomMemo::SetLineText(int line, std::string_view s) {
  const std::string_view old = Lines.Get(line);
  if (old == s) return;
  std::size_t head = 0;
  while (head < old.size() && head < s.size() && old[head] == s[head]) ++head;
  std::size_t tail = 0;
  while (tail < old.size() - head && tail < s.size() - head && old[old.size() - 1 - tail] == s[s.size() - 1 - tail])
    ++tail;
  ChangeText(static_cast<int>(head), line, static_cast<int>(old.size() - tail), line,
             TTextPiece(s.substr(head, s.size() - tail - head)));
}

template <class R, class... A>
void TzqCustomMemo::Record(A&&... args) {
  auto rec = std::make_unique<R>(std::forward<A>(args)...);
  rec->Changes = std::move(changes_);
  changes_.clear();
  UndoList.Add(std::move(rec));
}

// --- The operations ---

void TzqCustomMemo::InsertChar(char ch) {
  ClampPositions();
  EditScope scope(*this);
  const int sx = CaretX, sy = CaretY;
  int n = CaretX + 1;
  std::string ins;
  if (ch == '\t') {
    const int tab = std::max(tabSize_, 1);
    while (n % tab != 0) ++n;
    ins.assign(n - CaretX, ' ');
  } else {
    ins.assign(1, ch);
  }
  PadLine(CaretY, CaretX);
  ChangeText(CaretX, CaretY, CaretX, CaretY, TTextPiece(ins));
  SetCaretX(n);
  ResetSelection();
  const ZqRect r = LineRect(CaretY);
  LinesChanged(CaretY, CaretY);
  Record<TInsertCharUndo>(sx, sy, CaretX, CaretY, ins);
  InvalidateRect(r);
}

std::string TzqCustomMemo::GetIndent() const {
  if (!autoIndent_) return {};
  std::string_view line = Lines.Get(std::clamp(CaretY, 0, Lines.Count() - 1));
  int n = 0;
  while (n < CaretX && n < static_cast<int>(line.size()) && line[n] == ' ') ++n;
  return std::string(n, ' ');
}

// The line breaks at the caret. The new line gets the indentation, then the
// rest of the line without the blanks at its start (with AutoIndent) and at
// its end: those blanks go, and the break with the indentation takes their
// place, so the rest itself stays where it is in the store.
void TzqCustomMemo::NewLine() {
  ClampPositions();
  EditScope scope(*this);
  const int sx = CaretX, sy = CaretY;
  const int top0 = TopLine, left0 = LeftCol;
  const std::string indent = GetIndent();
  const std::string_view line = Lines.Get(CaretY);
  const int len = static_cast<int>(line.size());
  const int x = std::min(CaretX, len);
  const std::string_view rest = Tail(line, x);
  const int kept = static_cast<int>(TrimRight(rest).size());
  int lead = 0;
  if (autoIndent_)
    while (lead < kept && rest[lead] == ' ') ++lead;
  if (kept < static_cast<int>(rest.size())) ChangeText(x + kept, CaretY, len, CaretY, TTextPiece());
  TTextPiece brk;
  brk.AppendBreak();
  brk.Append(indent);
  ChangeText(x, CaretY, x + lead, CaretY, std::move(brk));
  MoveHome({});
  MoveCaret(0, 1, {});
  SetCaretX(static_cast<int>(indent.size()));
  ResetSelection();
  Record<TInsertCharUndo>(sx, sy, CaretX, CaretY, "\r" + indent);
  LinesMoved(CaretY - 1, CaretY, 1, top0, left0);
}

void TzqCustomMemo::BackSpace() {
  ClampPositions();
  if (!SelectionEmpty()) {
    DeleteSelection(true);
    return;
  }
  // Leaving the line for the one above trims it; the record takes that too.
  EditScope scope(*this);
  const int px = CaretX, py = CaretY;
  MoveCaret(-1, 0, {});
  if (CaretX != px || CaretY != py) DeleteCharAt(px, py);
}

void TzqCustomMemo::DeleteChar(int fromX, int fromY) {
  ClampPositions();
  DeleteCharAt(fromX, fromY);
}

void TzqCustomMemo::DeleteCharAt(int fromX, int fromY) {
  if (readOnly_) return;
  EditScope scope(*this);
  const int top0 = TopLine, left0 = LeftCol;
  const bool byBackspace = fromX >= 0;
  const int sx = byBackspace ? fromX : CaretX;
  const int sy = byBackspace ? fromY : CaretY;
  ResetSelection();
  // Delete takes the blanks at the end of the line after the caret with it.
  const int len = static_cast<int>(Lines.Get(CaretY).size());
  if (!byBackspace && CaretX < len) {
    const int keep = std::max(CaretX, static_cast<int>(TrimRight(Lines.Get(CaretY)).size()));
    if (keep < len) ChangeText(keep, CaretY, len, CaretY, TTextPiece());
  }
  const int now = static_cast<int>(Lines.Get(CaretY).size());
  ZqRect r;
  bool removed = false;
  if (now > CaretX) {
    const std::string ch(1, Lines.Get(CaretY)[CaretX]);
    ChangeText(CaretX, CaretY, CaretX + 1, CaretY, TTextPiece());
    LinesChanged(CaretY, CaretY);
    r = LineRect(CaretY);
    Record<TDeleteCharUndo>(sx, sy, CaretX, CaretY, ch, byBackspace);
    removed = true;
  } else if (CaretY < Lines.Count() - 1) {
    // The next line joins this one at the caret column, the spaces up to
    // the caret staying in between.
    ChangeText(now, CaretY, 0, CaretY + 1, TTextPiece());
    ResetSelection();
    SetCaretX(CaretX);  // the view follows the shorter text
    LinesMoved(CaretY, CaretY, -1, top0, left0);
    Record<TDeleteCharUndo>(sx, sy, CaretX, CaretY, "\r", byBackspace);
  }
  ResetSelection();
  if (removed) InvalidateRect(r);
}

void TzqCustomMemo::DeleteWordLeft() {
  ClampPositions();
  ResetSelection();
  EditScope scope(*this);
  const int sx = CaretX, sy = CaretY;
  const TUndo* newest = UndoList.Count() > 0 ? UndoList.Items(0) : nullptr;
  MoveCaret(-1, 0, Qt::ShiftModifier | Qt::ControlModifier);
  DeleteSelection(true);
  StartRecordAt(newest, sx, sy);
}

// A command that moves the caret before its edit has its record start where
// the caret stood before the command, so that Undo puts it back there.
void TzqCustomMemo::StartRecordAt(const TUndo* newestBefore, int x, int y) {
  if (UndoList.Count() == 0 || UndoList.Items(0) == newestBefore || UndoList.RedoCount > 0) return;
  UndoList.Items(0)->StartX = x;
  UndoList.Items(0)->StartY = y;
}

void TzqCustomMemo::DeleteLine(int line, int startX, int startY, int endX, int endY, bool withUndo) {
  ClampPositions();
  EditScope scope(*this);
  const int top0 = TopLine, left0 = LeftCol;
  if (line < 0) line = CaretY;
  if (line >= Lines.Count()) return;
  const int sx = startX < 0 ? CaretX : startX;
  const int sy = startX < 0 ? CaretY : startY;
  const std::string removed(Lines.Get(line));
  const bool emptied = Lines.Count() == 1;
  if (emptied) {
    ChangeText(0, 0, static_cast<int>(removed.size()), 0, TTextPiece());
  } else if (line < Lines.Count() - 1) {
    ChangeText(0, line, 0, line + 1, TTextPiece());  // the line and its break
  } else {
    const int above = static_cast<int>(Lines.Get(line - 1).size());
    ChangeText(above, line - 1, static_cast<int>(removed.size()), line, TTextPiece());  // the break before it
  }
  // The caret stays on its own line when a line above it goes.
  if (!emptied && CaretY > line) --CaretY;
  ResetSelection();
  const bool exists = line < Lines.Count();
  if (emptied)
    LinesMoved(0, 0, 0, top0, left0);
  else
    LinesMoved(exists ? line : line - 1, exists ? line - 1 : line, -1, top0, left0);
  if (endX < 0) {
    const int target = exists ? line : line - 1;
    // The caret column is limited to the line the caret lands on.
    CaretX = std::min(CaretX, static_cast<int>(Lines.Get(target).size()));
    SetCaretY(target);
  } else {
    SetCaretX(endX);
    SetCaretY(endY);
  }
  if (withUndo) Record<TDeleteLineUndo>(line, sx, sy, CaretX, CaretY, removed);
}

// What removing line 0 until one empty line is left would do, at once: the
// same lines go, the caret ends in the same place, and the undo list ends
// with the same records (one per line, of which it keeps the newest). The
// lines' memory goes back to the system.
void TzqCustomMemo::DeleteAllLines() {
  ClampPositions();
  if (Lines.Count() == 1 && Lines.Get(0).empty()) return;
  // The first removal moves the caret to line 0, trimming the line it leaves;
  // after it the caret stays on line 0, its column limited by each line that
  // comes up.
  if (Lines.Count() > 1) DeleteLine(0, -1, -1, -1, -1, true);
  if (Lines.Count() == 1 && Lines.Get(0).empty()) return;
  // The lines left all go but the last, which is emptied unless it is empty.
  const bool emptyLast = Lines.Get(Lines.Count() - 1).empty();
  const int n = Lines.Count() - (emptyLast ? 1 : 0);
  const int keep = UndoList.Locked ? 0 : std::min(n, UndoList.Limit());
  std::vector<std::unique_ptr<TUndo>> records;
  records.reserve(keep);
  int x = CaretX;
  for (int k = 0; k < n; ++k) {
    const std::string_view line = Lines.Get(k);
    const bool last = k == Lines.Count() - 1;
    const int next = last ? 0 : std::min(x, static_cast<int>(Lines.Get(k + 1).size()));
    if (k >= n - keep) {
      auto rec = std::make_unique<TDeleteLineUndo>(0, x, 0, next, 0, std::string(line));
      // Line 0 with its break, or the last line's text.
      TTextPiece gone(line);
      if (!last) gone.AppendBreak();
      rec->Changes.push_back(TTextChange{0, 0, std::move(gone), TTextPiece()});
      records.push_back(std::move(rec));
    }
    x = next;
  }
  Lines.RawClear();
  Lines.RawAdd("");
  CaretX = 0;
  CaretY = 0;
  ResetSelection();
  LinesChanged(0, -1);
  InvalidateRect(TextRect());
  SetCaretY(0);
  for (auto& rec : records) UndoList.Add(std::move(rec));
}

void TzqCustomMemo::DeleteSelection(bool repaint) {
  ClampPositions();
  if (SelectionEmpty()) return;
  EditScope scope(*this);
  const int sx = CaretX, sy = CaretY;
  const int top0 = TopLine, left0 = LeftCol;
  int x1 = SelStartX, y1 = SelStartY, x2 = SelEndX, y2 = SelEndY;
  OrderPositions(x1, y1, x2, y2);
  // A block that starts past its line's end joins the rest at that column.
  PadLine(y1, x1);
  const int end = std::min(x2, static_cast<int>(Lines.Get(y2).size()));
  const bool noted = ChangeText(x1, y1, y1 == y2 ? std::max(end, x1) : end, y2, TTextPiece());
  const std::string removed = noted ? changes_.back().Removed.Joined("\r\n") : std::string();
  if (y1 != y2) {
    if (CaretY > y2)
      CaretY -= y2 - y1;
    else if (CaretY > y1)
      CaretY = y1;
  }
  // To column 0 first, so that no line gains spaces past where the caret ends.
  CaretX = 0;
  SetCaretY(y1);
  SetCaretX(x1);
  ResetSelection();
  // A change within one line leaves the attributes of the lines below alone.
  if (y1 == y2)
    LinesChanged(y1, y1);
  else
    LinesMoved(y1, y1, y1 - y2, top0, left0);
  SelectionChanged();
  (void)repaint;  // what changed is repainted either way
  Record<TDeleteBufUndo>(sx, sy, CaretX, CaretY, removed, x1, y1, x2, y2);
}

void TzqCustomMemo::InsertText(const std::string& s) {
  ClampPositions();
  EditScope scope(*this);
  int x1 = SelStartX, y1 = SelStartY, x2 = SelEndX, y2 = SelEndY;
  OrderPositions(x1, y1, x2, y2);
  DeleteSelection(false);
  const int sx = CaretX, sy = CaretY;
  const int top0 = TopLine, left0 = LeftCol;
  y1 = std::clamp(y1, 0, Lines.Count() - 1);
  PadLine(y1, x1);
  TTextPiece text = SplitAtBreaks(s);
  const int added = text.LineCount() - 1;
  const int lastLength = static_cast<int>(text.LastLine().size());
  ChangeText(x1, y1, x1, y1, std::move(text));
  if (added == 0) {
    SetCaretX(x1);
    if (!s.empty()) SetCaretX(CaretX + static_cast<int>(s.size()));
  } else {
    CaretX = 0;
    SetCaretY(y1 + added);
    SetCaretX(lastLength);
  }
  ResetSelection();
  // Only a text with line breaks moves the lines below.
  if (added == 0)
    LinesChanged(y1, y1);
  else
    LinesMoved(y1, y1 + added, added, top0, left0);
  Record<TPasteUndo>(sx, sy, CaretX, CaretY, s);
}

int TzqCustomMemo::AddLine(const std::string& s) {
  if (Lines.Count() == 0) Lines.RawAdd("");
  ClampPositions();
  EditScope scope(*this);
  const int sx = CaretX, sy = CaretY;
  const TUndo* newest = UndoList.Count() > 0 ? UndoList.Items(0) : nullptr;
  MovePage(1, Qt::ControlModifier);
  if (!(Lines.Count() == 1 && Lines.Get(0).empty())) {
    // The new last line belongs to the edit: undoing it removes the line.
    const int last = Lines.Count() - 1;
    const int len = static_cast<int>(Lines.Get(last).size());
    TTextPiece brk;
    brk.AppendBreak();
    ChangeText(len, last, len, last, std::move(brk));
    SetCaretX(0);
    SetCaretY(Lines.Count());
    ResetSelection();
  }
  InsertText(s);
  StartRecordAt(newest, sx, sy);
  return Lines.Count() - 1;
}

void TzqCustomMemo::InsertLine(int index, const std::string& s) {
  ClampPositions();
  EditScope scope(*this);
  const int sx = CaretX, sy = CaretY;
  const TUndo* newest = UndoList.Count() > 0 ? UndoList.Items(0) : nullptr;
  SetCaretX(0);
  SetCaretY(index);
  ResetSelection();
  if (Lines.Count() == 1 && Lines.Get(0).empty())
    InsertText(s);
  else
    InsertText(s + "\r\n");
  StartRecordAt(newest, sx, sy);
}

// --- Replaying a record ---

void TzqCustomMemo::ReplayChange(int x, int y, const TTextPiece& out, const TTextPiece& in) {
  ClampPositions();
  const int top0 = TopLine, left0 = LeftCol;
  y = std::clamp(y, 0, Lines.Count() - 1);
  x = std::max(x, 0);
  // A place past its line's end: the blanks the line lost after the edit
  // (the caret left it) come back first.
  const int len = static_cast<int>(Lines.Get(y).size());
  if (x > len) Lines.Splice(y, len, 0, std::string(x - len, ' '));
  int ex = 0, ey = 0;
  out.EndFrom(x, y, &ex, &ey);
  if (ey > Lines.Count() - 1) {
    ey = Lines.Count() - 1;
    ex = static_cast<int>(Lines.Get(ey).size());
  }
  ex = std::min(ex, static_cast<int>(Lines.Get(ey).size()));
  if (ey == y) ex = std::max(ex, x);
  Lines.Replace(x, y, ex, ey, in);
  const int newEnd = y + in.LineCount() - 1;
  // A caret on a line outside the region stays on it, as it did during the
  // edit; PlaceCaret moves it from there. One inside the region is put in
  // place without trimming the line that replaced its own.
  if (CaretY > ey) {
    CaretY += newEnd - ey;
  } else if (CaretY >= y) {
    CaretY = std::min(CaretY, newEnd);
    caretLineReplaced_ = true;
  }
  CaretY = std::clamp(CaretY, 0, Lines.Count() - 1);
  SetSelection(CaretX, CaretY, CaretX, CaretY);
  if (ey == y && newEnd == y)
    LinesChanged(y, y);
  else
    LinesMoved(y, newEnd, newEnd - ey, top0, left0);
}

}  // namespace divere
