#include "textview/model/zq_undo.h"

#include <algorithm>

#include "textview/model/zq_memo_editor.h"

namespace divere {

// --- TLineSnapshot ---

std::string_view TLineSnapshot::Line(int i) const {
  const std::size_t from = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(bytes_).substr(from, ends_[i] - from);
}

std::vector<std::string_view> TLineSnapshot::Lines() const {
  std::vector<std::string_view> out;
  out.reserve(ends_.size());
  for (int i = 0; i < Count(); ++i) out.push_back(Line(i));
  return out;
}

void TLineSnapshot::Append(std::string_view line) {
  bytes_ += line;
  ends_.push_back(bytes_.size());
}

void TLineSnapshot::Clear() {
  bytes_.clear();
  ends_.clear();
  First = 0;
  Span = 0;
}

// `first` turned lines S0[a, a + first.Count()) into S1[a, a + first.Span);
// `second` turned S1[b, b + second.Count()) into S2[b, b + second.Span). The
// union of the two regions in S1 is [u, v): its lines inside the first
// region come from `first` (as they were in S0), the others from `second`.
bool TLineSnapshot::Compose(const TLineSnapshot& first, const TLineSnapshot& second, TLineSnapshot* out) {
  const int a = first.First, aEnd = first.First + first.Span;
  const int b = second.First, bEnd = second.First + second.Count();
  if (b > aEnd || a > bEnd) return false;
  const int u = std::min(a, b), v = std::max(aEnd, bEnd);
  TLineSnapshot r;
  r.First = u;
  for (int i = u; i < a; ++i) r.Append(second.Line(i - b));
  for (int i = 0; i < first.Count(); ++i) r.Append(first.Line(i));
  for (int i = aEnd; i < v; ++i) r.Append(second.Line(i - b));
  r.Span = (v - u) - second.Count() + second.Span;
  *out = std::move(r);
  return true;
}

// --- TUndo ---

bool TUndo::Merge(const TUndo&) { return false; }

void TUndo::Replay(int x, int y) {
  Memo->SwapLines(Snapshot);
  Memo->PlaceCaret(x, y);
}

bool TUndo::MergeSnapshot(const TUndo& next) {
  TLineSnapshot merged;
  if (!TLineSnapshot::Compose(Snapshot, next.Snapshot, &merged)) return false;
  Snapshot = std::move(merged);
  return true;
}

// --- TInsertCharUndo ---

bool TInsertCharUndo::Merge(const TUndo& next) {
  auto* n = dynamic_cast<const TInsertCharUndo*>(&next);
  if (!n || n->StartX != EndX || n->StartY != EndY) return false;
  if (!MergeSnapshot(next)) return false;
  Text += n->Text;
  EndX = n->EndX;
  EndY = n->EndY;
  return true;
}

void TInsertCharUndo::Undo() { Replay(StartX, StartY); }
void TInsertCharUndo::Redo() { Replay(EndX, EndY); }

// --- TDeleteCharUndo ---

bool TDeleteCharUndo::Merge(const TUndo& next) {
  auto* n = dynamic_cast<const TDeleteCharUndo*>(&next);
  if (!n || n->StartX != EndX || n->StartY != EndY || n->ByBackspace != ByBackspace) return false;
  if (!MergeSnapshot(next)) return false;
  Text = n->Text + Text;
  EndX = n->EndX;
  EndY = n->EndY;
  return true;
}

void TDeleteCharUndo::Undo() { Replay(StartX, StartY); }
void TDeleteCharUndo::Redo() { Replay(EndX, EndY); }

// --- TDeleteLineUndo ---

void TDeleteLineUndo::Undo() { Replay(StartX, StartY); }
void TDeleteLineUndo::Redo() { Replay(EndX, EndY); }

// --- TDeleteBufUndo ---

void TDeleteBufUndo::Undo() { Replay(StartX, StartY); }
void TDeleteBufUndo::Redo() { Replay(EndX, EndY); }

// --- TPasteUndo ---

void TPasteUndo::Undo() { Replay(StartX, StartY); }
void TPasteUndo::Redo() { Replay(EndX, EndY); }

// --- TzqUndoList ---

TzqUndoList::~TzqUndoList() {
  items_.clear();
  RedoCount = 0;
}

void TzqUndoList::Notify() {
  if (Memo) Memo->UndoChanged();
}

int TzqUndoList::Add(std::unique_ptr<TUndo> undo) {
  if (!undo || Locked) return -1;
  if (RedoCount == 0 && !items_.empty() && items_.front()->Merge(*undo)) return -1;
  undo->Memo = Memo;
  while (RedoCount > 0 && !items_.empty()) {
    items_.pop_front();
    --RedoCount;
  }
  RedoCount = 0;
  items_.push_front(std::move(undo));
  if (Count() > limit_) items_.pop_back();
  Notify();
  return 0;
}

void TzqUndoList::Clear() {
  items_.clear();
  RedoCount = 0;
  Notify();
}

void TzqUndoList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
  if (RedoCount > Count()) RedoCount = Count();
}

void TzqUndoList::SetLimit(int value) {
  if (value == limit_) return;
  if (value <= 0) value = 10;
  if (value > 100) value = 100;
  limit_ = value;
  Clear();
}

}  // namespace divere
