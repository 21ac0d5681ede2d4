// The editing operations of the text view. Each changes the line store,
// hands an undo record to UndoList, moves the caret and marks the changed
// lines stale.

#include <algorithm>
#include <memory>

#include "textview/zq_custom_memo.h"

namespace divere {

namespace {

std::string_view TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
  return s.substr(0, n);
}

std::string_view Head(std::string_view s, int n) {
  return s.substr(0, std::clamp<std::size_t>(n < 0 ? 0 : n, 0, s.size()));
}

std::string_view Tail(std::string_view s, int from) {
  return from < 0 ? s : (static_cast<std::size_t>(from) >= s.size() ? std::string_view() : s.substr(from));
}

// Keeps DirectDelete set while the view removes a line itself, also when it fails.
struct DirectDeleteScope {
  explicit DirectDeleteScope(TzqMemoStrings& s) : lines(s) { lines.DirectDelete = true; }
  ~DirectDeleteScope() { lines.DirectDelete = false; }
  TzqMemoStrings& lines;
};

}  // namespace

void TzqCustomMemo::InsertChar(char ch) {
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
  std::string line(Lines.Get(CaretY));
  if (static_cast<int>(line.size()) < CaretX) line.append(CaretX - line.size(), ' ');
  line.insert(CaretX, ins);
  Lines.Put(CaretY, line);
  SetCaretX(n);
  ResetSelection();
  const ZqRect r = LineRect(CaretY);
  LinesChanged(CaretY, CaretY);
  UndoList.Add(std::make_unique<TInsertCharUndo>(sx, sy, CaretX, CaretY, ins));
  InvalidateRect(r);
}

std::string TzqCustomMemo::GetIndent() const {
  if (!autoIndent_) return {};
  std::string_view line = Lines.Get(CaretY);
  int n = 0;
  while (n < CaretX && n < static_cast<int>(line.size()) && line[n] == ' ') ++n;
  return std::string(n, ' ');
}

void TzqCustomMemo::NewLine() {
  const int sx = CaretX, sy = CaretY;
  const std::string line(Lines.Get(CaretY));
  const std::string indent = GetIndent();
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
  UndoList.Add(std::make_unique<TInsertCharUndo>(sx, sy, CaretX, CaretY, "\r" + indent));
  Invalidate();
  LinesChanged(CaretY - 1, -1);
}

void TzqCustomMemo::BackSpace() {
  if (!SelectionEmpty()) {
    DeleteSelection(true);
    return;
  }
  const int px = CaretX, py = CaretY;
  MoveCaret(-1, 0, {});
  if (CaretX != px || CaretY != py) DeleteChar(px, py);
}

void TzqCustomMemo::DeleteChar(int fromX, int fromY) {
  if (readOnly_) return;
  const bool byBackspace = fromX >= 0;
  const int sx = byBackspace ? fromX : CaretX;
  const int sy = byBackspace ? fromY : CaretY;
  ResetSelection();
  std::string line(Lines.Get(CaretY));
  std::string_view rest = Tail(line, CaretX);
  if (!byBackspace) rest = TrimRight(rest);
  std::string now = std::string(Head(line, CaretX)) + std::string(rest);
  ZqRect r;
  bool removed = false;
  if (static_cast<int>(now.size()) > CaretX) {
    const std::string ch(1, now[CaretX]);
    now.erase(CaretX, 1);
    Lines.Put(CaretY, now);
    LinesChanged(CaretY, CaretY);
    r = LineRect(CaretY);
    UndoList.Add(std::make_unique<TDeleteCharUndo>(sx, sy, CaretX, CaretY, ch, byBackspace));
    removed = true;
  } else if (CaretY < Lines.Count() - 1) {
    Lines.Put(CaretY, now + std::string(Lines.Get(CaretY + 1)));
    DeleteLine(CaretY + 1, sx, sy, CaretX, CaretY, false);
    LinesChanged(CaretY, -1);
    r = TextRect();
    UndoList.Add(std::make_unique<TDeleteCharUndo>(sx, sy, CaretX, CaretY, "\r", byBackspace));
    removed = true;
  } else {
    Lines.Put(CaretY, now);
  }
  ResetSelection();
  if (removed) InvalidateRect(r);
}

void TzqCustomMemo::DeleteLine(int line, int startX, int startY, int endX, int endY, bool withUndo) {
  if (line < 0) line = CaretY;
  const int sx = startX < 0 ? CaretX : startX;
  const int sy = startX < 0 ? CaretY : startY;
  const std::string removed(Lines.Get(line));  // raises for a line that does not exist
  {
    DirectDeleteScope scope(Lines);
    if (Lines.Count() == 1) {
      Lines.Put(0, "");
    } else {
      Lines.Delete(line);
      // The caret stays on its own line when a line above it goes.
      if (CaretY > line) --CaretY;
    }
  }
  ResetSelection();
  const bool exists = line < Lines.Count();
  LinesChanged(exists ? line : line - 1, -1);
  InvalidateRect(TextRect());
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
    UndoList.Add(std::make_unique<TDeleteLineUndo>(line, sx, sy, CaretX, CaretY, removed));
}

void TzqCustomMemo::DeleteSelection(bool repaint) {
  if (SelectionEmpty()) return;
  const int sx = CaretX, sy = CaretY;
  int x1 = SelStartX, y1 = SelStartY, x2 = SelEndX, y2 = SelEndY;
  OrderPositions(x1, y1, x2, y2);
  std::string removed;
  if (y1 == y2) {
    const std::string line(Lines.Get(y1));
    removed = std::string(Head(Tail(line, x1), x2 - x1));
    Lines.Put(y1, std::string(Head(line, x1)) + std::string(Tail(line, x2)));
  } else {
    const std::string first(Lines.Get(y1));
    removed = std::string(Tail(first, x1));
    const std::string tail(Head(Lines.Get(y2), x2));
    std::string joined(Head(first, x1));
    if (x1 > static_cast<int>(first.size())) joined.append(x1 - first.size(), ' ');
    joined += Tail(Lines.Get(y2), x2);
    Lines.Put(y1, joined);
    for (int l = y1 + 1; l <= y2; ++l) {
      removed += "\r\n";
      if (l < y2) removed += Lines.Get(y1 + 1);
      DeleteLine(y1 + 1, -1, -1, -1, -1, false);
    }
    removed += tail;
  }
  SetCaretY(y1);
  SetCaretX(x1);
  ResetSelection();
  // A change within one line leaves the attributes of the lines below alone.
  LinesChanged(y1, y1 == y2 ? y1 : -1);
  SelectionChanged();
  if (repaint) Invalidate();
  UndoList.Add(std::make_unique<TDeleteBufUndo>(sx, sy, CaretX, CaretY, removed, x1, y1, x2, y2));
}

void TzqCustomMemo::InsertText(const std::string& s) {
  int x1 = SelStartX, y1 = SelStartY, x2 = SelEndX, y2 = SelEndY;
  OrderPositions(x1, y1, x2, y2);
  DeleteSelection(false);
  const int sx = CaretX, sy = CaretY;
  const std::string line(Lines.Get(y1));
  const std::size_t p = s.find("\r\n");
  if (p == std::string::npos) {
    Lines.Put(y1, std::string(Head(line, x1)) + s + std::string(Tail(line, x1)));
    SetCaretX(x1);
    if (!s.empty()) SetCaretX(CaretX + static_cast<int>(s.size()));
  } else {
    Lines.Put(y1, std::string(Head(line, x1)) + s.substr(0, p));
    int restIndex = y1 + 1;
    Lines.RawInsert(restIndex, Tail(line, x1));
    std::size_t from = p + 2;
    std::size_t next;
    while ((next = s.find("\r\n", from)) != std::string::npos) {
      Lines.RawInsert(restIndex++, std::string_view(s).substr(from, next - from));
      from = next + 2;
    }
    const std::string_view last = std::string_view(s).substr(from);
    Lines.Put(restIndex, std::string(last) + std::string(Lines.Get(restIndex)));
    SetCaretY(restIndex);
    SetCaretX(static_cast<int>(last.size()));
  }
  ResetSelection();
  // Only a text with line breaks moves the lines below.
  LinesChanged(y1, p == std::string::npos ? y1 : -1);
  UndoList.Add(std::make_unique<TPasteUndo>(sx, sy, CaretX, CaretY, s));
  Invalidate();
}

int TzqCustomMemo::AddLine(const std::string& s) {
  if (Lines.Count() == 0) Lines.RawAdd("");
  MovePage(1, Qt::ControlModifier);
  if (Lines.Count() == 1 && Lines.Get(0).empty()) {
    InsertText(s);
  } else {
    Lines.RawAdd("");
    SetCaretX(0);
    SetCaretY(Lines.Count());
    ResetSelection();
    InsertText(s);
  }
  return Lines.Count() - 1;
}

void TzqCustomMemo::InsertLine(int index, const std::string& s) {
  SetCaretX(0);
  SetCaretY(index);
  ResetSelection();
  if (Lines.Count() == 1 && Lines.Get(0).empty())
    InsertText(s);
  else
    InsertText(s + "\r\n");
}

}  // namespace divere
