// The editing operations of the text view. Each changes the line store,
// hands an undo record to UndoList, moves the caret and marks the changed
// lines stale. A record keeps the lines the edit changed as they were before
// it (SnapshotOf), so that it replays exactly; lines go in and out of the
// store by ranges, so an edit costs what it changes.

#include <algorithm>
#include <memory>

#include "textview/zq_custom_memo.h"
#include "textview/zq_memo_text.h"

namespace divere {

using memo_text::Head;
using memo_text::Tail;
using memo_text::TrimRight;

namespace {

// Keeps DirectDelete set while the view removes a line itself, also when it fails.
struct DirectDeleteScope {
  explicit DirectDeleteScope(TzqMemoStrings& s) : lines(s) { lines.DirectDelete = true; }
  ~DirectDeleteScope() { lines.DirectDelete = false; }
  TzqMemoStrings& lines;
};

// Forgets the untrimmed caret line when the command that noted it ends.
struct UntrimmedScope {
  explicit UntrimmedScope(std::optional<std::pair<int, std::string>>& u) : slot(u) {}
  ~UntrimmedScope() { slot.reset(); }
  std::optional<std::pair<int, std::string>>& slot;
};

// The parts of a text between its CR LF breaks.
std::vector<std::string_view> SplitAtBreaks(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t from = 0, at;
  while ((at = s.find("\r\n", from)) != std::string_view::npos) {
    parts.push_back(s.substr(from, at - from));
    from = at + 2;
  }
  parts.push_back(s.substr(from));
  return parts;
}

}  // namespace

TLineSnapshot TzqCustomMemo::SnapshotOf(int first, int last) const {
  TLineSnapshot s;
  s.First = first;
  for (int i = first; i <= last; ++i) {
    if (untrimmed_ && untrimmed_->first == i)
      s.Append(untrimmed_->second);
    else
      s.Append(Lines.Get(i));
  }
  return s;
}

template <class R, class... A>
void TzqCustomMemo::Record(TLineSnapshot before, int afterSpan, A&&... args) {
  auto rec = std::make_unique<R>(std::forward<A>(args)...);
  before.Span = afterSpan;
  rec->Snapshot = std::move(before);
  UndoList.Add(std::move(rec));
}

void TzqCustomMemo::InsertChar(char ch) {
  ClampPositions();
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
  TLineSnapshot before = SnapshotOf(CaretY, CaretY);
  std::string line(Lines.Get(CaretY));
  if (static_cast<int>(line.size()) < CaretX) line.append(CaretX - line.size(), ' ');
  line.insert(CaretX, ins);
  Lines.Put(CaretY, line);
  SetCaretX(n);
  ResetSelection();
  const ZqRect r = LineRect(CaretY);
  LinesChanged(CaretY, CaretY);
  Record<TInsertCharUndo>(std::move(before), 1, sx, sy, CaretX, CaretY, ins);
  InvalidateRect(r);
}

std::string TzqCustomMemo::GetIndent() const {
  if (!autoIndent_) return {};
  std::string_view line = Lines.Get(std::clamp(CaretY, 0, Lines.Count() - 1));
  int n = 0;
  while (n < CaretX && n < static_cast<int>(line.size()) && line[n] == ' ') ++n;
  return std::string(n, ' ');
}

void TzqCustomMemo::NewLine() {
  ClampPositions();
  const int sx = CaretX, sy = CaretY;
  const int top0 = TopLine, left0 = LeftCol;
  const std::string line(Lines.Get(CaretY));
  const std::string indent = GetIndent();
  TLineSnapshot before = SnapshotOf(CaretY, CaretY);
  Lines.Put(CaretY, Head(line, CaretX));
  std::string_view rest = TrimRight(Tail(line, CaretX));
  if (autoIndent_) {
    std::size_t k = 0;
    while (k < rest.size() && rest[k] == ' ') ++k;
    rest.remove_prefix(k);
  }
  Lines.RawInsert(CaretY + 1, indent + std::string(rest));
  MoveHome({});
  MoveCaret(0, 1, {});
  SetCaretX(static_cast<int>(indent.size()));
  ResetSelection();
  Record<TInsertCharUndo>(std::move(before), 2, sx, sy, CaretX, CaretY, "\r" + indent);
  LinesMoved(CaretY - 1, CaretY, 1, top0, left0);
}

void TzqCustomMemo::BackSpace() {
  ClampPositions();
  if (!SelectionEmpty()) {
    DeleteSelection(true);
    return;
  }
  const int px = CaretX, py = CaretY;
  // Leaving the line for the one above trims it; the record keeps it whole.
  UntrimmedScope scope(untrimmed_);
  untrimmed_.emplace(py, std::string(Lines.Get(py)));
  MoveCaret(-1, 0, {});
  if (CaretX != px || CaretY != py) DeleteCharAt(px, py);
}

void TzqCustomMemo::DeleteChar(int fromX, int fromY) {
  ClampPositions();
  DeleteCharAt(fromX, fromY);
}

void TzqCustomMemo::DeleteCharAt(int fromX, int fromY) {
  if (readOnly_) return;
  const int top0 = TopLine, left0 = LeftCol;
  const bool byBackspace = fromX >= 0;
  const int sx = byBackspace ? fromX : CaretX;
  const int sy = byBackspace ? fromY : CaretY;
  ResetSelection();
  const std::string line(Lines.Get(CaretY));
  std::string_view rest = Tail(line, CaretX);
  if (!byBackspace) rest = TrimRight(rest);
  std::string now = std::string(Head(line, CaretX)) + std::string(rest);
  ZqRect r;
  bool removed = false;
  if (static_cast<int>(now.size()) > CaretX) {
    TLineSnapshot before = SnapshotOf(CaretY, CaretY);
    const std::string ch(1, now[CaretX]);
    now.erase(CaretX, 1);
    Lines.Put(CaretY, now);
    LinesChanged(CaretY, CaretY);
    r = LineRect(CaretY);
    Record<TDeleteCharUndo>(std::move(before), 1, sx, sy, CaretX, CaretY, ch, byBackspace);
    removed = true;
  } else if (CaretY < Lines.Count() - 1) {
    TLineSnapshot before = SnapshotOf(CaretY, CaretY + 1);
    Lines.Put(CaretY, now + std::string(Lines.Get(CaretY + 1)));
    DeleteLineAt(CaretY + 1, sx, sy, CaretX, CaretY, false, false);
    LinesMoved(CaretY, CaretY, -1, top0, left0);
    Record<TDeleteCharUndo>(std::move(before), 1, sx, sy, CaretX, CaretY, "\r", byBackspace);
  } else {
    Lines.Put(CaretY, now);
  }
  ResetSelection();
  if (removed) InvalidateRect(r);
}

void TzqCustomMemo::DeleteWordLeft() {
  ClampPositions();
  ResetSelection();
  const int sx = CaretX, sy = CaretY;
  const TUndo* newest = UndoList.Count() > 0 ? UndoList.Items(0) : nullptr;
  UntrimmedScope scope(untrimmed_);
  untrimmed_.emplace(CaretY, std::string(Lines.Get(CaretY)));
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
  DeleteLineAt(line, startX, startY, endX, endY, withUndo, true);
}

// `repaint` false: the caller repaints what changed itself.
void TzqCustomMemo::DeleteLineAt(int line, int startX, int startY, int endX, int endY, bool withUndo,
                                 bool repaint) {
  ClampPositions();
  const int top0 = TopLine, left0 = LeftCol;
  if (line < 0) line = CaretY;
  if (line >= Lines.Count()) return;
  const int sx = startX < 0 ? CaretX : startX;
  const int sy = startX < 0 ? CaretY : startY;
  const std::string removed(Lines.Get(line));
  TLineSnapshot before = SnapshotOf(line, line);
  const bool emptied = Lines.Count() == 1;
  {
    DirectDeleteScope scope(Lines);
    if (emptied) {
      Lines.Put(0, "");
    } else {
      Lines.Delete(line);
      // The caret stays on its own line when a line above it goes.
      if (CaretY > line) --CaretY;
    }
  }
  ResetSelection();
  const bool exists = line < Lines.Count();
  if (repaint) {
    if (emptied)
      LinesMoved(0, 0, 0, top0, left0);
    else
      LinesMoved(exists ? line : line - 1, exists ? line - 1 : line, -1, top0, left0);
  }
  if (endX < 0) {
    const int target = exists ? line : line - 1;
    // The caret column is limited to the line the caret lands on.
    CaretX = std::min(CaretX, static_cast<int>(Lines.Get(target).size()));
    SetCaretY(target);
  } else {
    SetCaretX(endX);
    SetCaretY(endY);
  }
  if (withUndo)
    Record<TDeleteLineUndo>(std::move(before), emptied ? 1 : 0, line, sx, sy, CaretX, CaretY, removed);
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
      rec->Snapshot.Append(line);
      rec->Snapshot.Span = last ? 1 : 0;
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
  const int sx = CaretX, sy = CaretY;
  const int top0 = TopLine, left0 = LeftCol;
  int x1 = SelStartX, y1 = SelStartY, x2 = SelEndX, y2 = SelEndY;
  OrderPositions(x1, y1, x2, y2);
  TLineSnapshot before = SnapshotOf(y1, y2);
  std::string removed;
  if (y1 == y2) {
    const std::string line(Lines.Get(y1));
    removed = std::string(Head(Tail(line, x1), x2 - x1));
    Lines.Put(y1, std::string(Head(line, x1)) + std::string(Tail(line, x2)));
  } else {
    const std::string first(Lines.Get(y1));
    const std::string last(Lines.Get(y2));
    std::size_t total = 0;
    for (int l = y1; l <= y2; ++l) total += Lines.Get(l).size() + 2;
    removed.reserve(total);
    removed.assign(Tail(first, x1));
    for (int l = y1 + 1; l < y2; ++l) {
      removed += "\r\n";
      removed += Lines.Get(l);
    }
    removed += "\r\n";
    removed += Head(last, x2);
    std::string joined(Head(first, x1));
    if (x1 > static_cast<int>(first.size())) joined.append(x1 - first.size(), ' ');
    joined += Tail(last, x2);
    Lines.Put(y1, joined);
    // The lines below the first go at once; a caret on one of them goes to
    // the joined line without trimming anything on the way.
    Lines.RawRemoveLines(y1 + 1, y2 - y1);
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
  Record<TDeleteBufUndo>(std::move(before), 1, sx, sy, CaretX, CaretY, removed, x1, y1, x2, y2);
}

void TzqCustomMemo::InsertText(const std::string& s) { InsertTextWith(s, nullptr); }

// `before`, when given, is the snapshot the record keeps: it starts at or
// above the insertion line and holds the lines the caller changed first.
void TzqCustomMemo::InsertTextWith(const std::string& s, const TLineSnapshot* before) {
  ClampPositions();
  int x1 = SelStartX, y1 = SelStartY, x2 = SelEndX, y2 = SelEndY;
  OrderPositions(x1, y1, x2, y2);
  DeleteSelection(false);
  const int sx = CaretX, sy = CaretY;
  const int top0 = TopLine, left0 = LeftCol;
  y1 = std::clamp(y1, 0, Lines.Count() - 1);
  TLineSnapshot snapshot = before ? *before : SnapshotOf(y1, y1);
  const std::string line(Lines.Get(y1));
  const std::vector<std::string_view> parts = SplitAtBreaks(s);
  if (parts.size() == 1) {
    Lines.Put(y1, std::string(Head(line, x1)) + s + std::string(Tail(line, x1)));
    SetCaretX(x1);
    if (!s.empty()) SetCaretX(CaretX + static_cast<int>(s.size()));
  } else {
    // The first part ends the insertion line; the others follow it as new
    // lines, the last one in front of the rest of the insertion line.
    Lines.Put(y1, std::string(Head(line, x1)) + std::string(parts.front()));
    const std::string lastLine = std::string(parts.back()) + std::string(Tail(line, x1));
    std::vector<std::string_view> added(parts.begin() + 1, parts.end() - 1);
    added.push_back(lastLine);
    Lines.RawInsertLines(y1 + 1, added);
    CaretX = 0;
    SetCaretY(y1 + static_cast<int>(added.size()));
    SetCaretX(static_cast<int>(parts.back().size()));
  }
  ResetSelection();
  // Only a text with line breaks moves the lines below.
  const int added = static_cast<int>(parts.size()) - 1;
  if (added == 0)
    LinesChanged(y1, y1);
  else
    LinesMoved(y1, y1 + added, added, top0, left0);
  const int afterSpan = y1 + static_cast<int>(parts.size()) - snapshot.First;
  Record<TPasteUndo>(std::move(snapshot), afterSpan, sx, sy, CaretX, CaretY, s);
}

int TzqCustomMemo::AddLine(const std::string& s) {
  if (Lines.Count() == 0) Lines.RawAdd("");
  ClampPositions();
  const int sx = CaretX, sy = CaretY;
  const TUndo* newest = UndoList.Count() > 0 ? UndoList.Items(0) : nullptr;
  MovePage(1, Qt::ControlModifier);
  if (Lines.Count() == 1 && Lines.Get(0).empty()) {
    InsertText(s);
  } else {
    // The new last line belongs to the edit: undoing it removes the line.
    const TLineSnapshot before = SnapshotOf(Lines.Count() - 1, Lines.Count() - 1);
    Lines.RawAdd("");
    SetCaretX(0);
    SetCaretY(Lines.Count());
    ResetSelection();
    InsertTextWith(s, &before);
  }
  StartRecordAt(newest, sx, sy);
  return Lines.Count() - 1;
}

void TzqCustomMemo::InsertLine(int index, const std::string& s) {
  ClampPositions();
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

void TzqCustomMemo::SwapLines(TLineSnapshot& snapshot) {
  ClampPositions();
  const int top0 = TopLine, left0 = LeftCol;
  const int count = Lines.Count();
  const int first = std::clamp(snapshot.First, 0, count);
  const int span = std::clamp(snapshot.Span, 0, count - first);
  TLineSnapshot taken;
  taken.First = first;
  for (int i = first; i < first + span; ++i) taken.Append(Lines.Get(i));
  Lines.RawRemoveLines(first, span);
  Lines.RawInsertLines(first, snapshot.Lines());
  taken.Span = snapshot.Count();
  if (Lines.Count() == 0) Lines.RawAdd("");
  // A caret on a line outside the region stays on it, as it did during the
  // edit; PlaceCaret moves it from there.
  caretLineReplaced_ = first <= CaretY && CaretY < first + span;
  if (CaretY >= first + span) CaretY += taken.Span - span;
  CaretY = std::clamp(CaretY, 0, Lines.Count() - 1);
  SetSelection(CaretX, CaretY, CaretX, CaretY);
  LinesMoved(first, first + taken.Span - 1, taken.Span - span, top0, left0);
  snapshot = std::move(taken);
}

}  // namespace divere
