/*
 * Replays undo records by handing their text changes to the editor, merges typing or deleting that
 * goes on into one record, and keeps the newest-first list with its redo count and limit. Add
 * drops the records already undone before it inserts, and a record's Undo walks its changes
 * backwards with Removed and Inserted swapped.
 */
#include "textview/model/zq_undo.h"

#include <algorithm>

#include "textview/model/zq_memo_editor.h"

namespace divere {

// --- TUndo ---

std::size_t TUndo::HeldBytes() const {
  std::size_t n = Text.size();
  for (const TTextChange& c : Changes) n += c.Removed.Bytes() + c.Inserted.Bytes();
  return n;
}

// The base record never absorbs another.
bool TUndo::Merge(const TUndo&) { return false; }

void TUndo::Undo() {
  // Last change first, with Removed and Inserted swapped, so each change is taken back on the text
  // as the later changes left it.
  for (auto c = Changes.rbegin(); c != Changes.rend(); ++c) Memo->ReplayChange(c->X, c->Y, c->Inserted, c->Removed);
  Memo->PlaceCaret(StartX, StartY);
}

void TUndo::Redo() {
  for (const TTextChange& c : Changes) Memo->ReplayChange(c.X, c.Y, c.Removed, c.Inserted);
  Memo->PlaceCaret(EndX, EndY);
}

namespace {

// `b`, made right after `a`, continues it: typing on where `a` inserted,
// deleting on where `a` deleted (Delete at one place, Backspace going left).
// Then `a` becomes the change of both.
bool Coalesce(TTextChange& a, const TTextChange& b) {
  if (a.Removed.Empty() && b.Removed.Empty()) {
    int x = 0, y = 0;
    a.Inserted.EndFrom(a.X, a.Y, &x, &y);
    // Typing goes on when b inserts where a's inserted text ends: "ab" put at (3, 0) ends at (5,
    // 0), so b must start at (5, 0).
    if (b.X != x || b.Y != y) return false;
    a.Inserted.Append(b.Inserted);
    return true;
  }
  if (a.Inserted.Empty() && b.Inserted.Empty()) {
    // Same place, as with the Delete key: b's removed text came after a's.
    if (b.X == a.X && b.Y == a.Y) {
      a.Removed.Append(b.Removed);
      return true;
    }
    int x = 0, y = 0;
    b.Removed.EndFrom(b.X, b.Y, &x, &y);
    // As with Backspace, b's removed text ends where a began, so b's text goes in front and the
    // merged change starts at b's place.
    if (x != a.X || y != a.Y) return false;
    TTextPiece removed = b.Removed;
    removed.Append(a.Removed);
    a = TTextChange{b.X, b.Y, std::move(removed), TTextPiece()};
    return true;
  }
  return false;
}

}  // namespace

void TUndo::MergeChanges(const TUndo& next) {
  for (const TTextChange& c : next.Changes)
    if (Changes.empty() || !Coalesce(Changes.back(), c)) Changes.push_back(c);
}

// --- TInsertCharUndo ---

bool TInsertCharUndo::Merge(const TUndo& next) {
  auto* n = dynamic_cast<const TInsertCharUndo*>(&next);
  // Merges only typing that starts where this record left the caret.
  if (!n || n->StartX != EndX || n->StartY != EndY) return false;
  MergeChanges(next);
  Text += n->Text;
  EndX = n->EndX;
  EndY = n->EndY;
  return true;
}

// --- TDeleteCharUndo ---

bool TDeleteCharUndo::Merge(const TUndo& next) {
  auto* n = dynamic_cast<const TDeleteCharUndo*>(&next);
  // Delete and Backspace records never merge with each other.
  if (!n || n->StartX != EndX || n->StartY != EndY || n->ByBackspace != ByBackspace) return false;
  MergeChanges(next);
  Text = n->Text + Text;
  EndX = n->EndX;
  EndY = n->EndY;
  return true;
}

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
  // Only a newest record with nothing undone above it may absorb the new one; the absorbed record
  // is dropped and -1 returned.
  if (RedoCount == 0 && !items_.empty() && items_.front()->Merge(*undo)) return -1;
  undo->Memo = Memo;
  // Undone records are removed from the front: a new edit ends the path that Redo could take.
  while (RedoCount > 0 && !items_.empty()) {
    items_.pop_front();
    --RedoCount;
  }
  RedoCount = 0;
  items_.push_front(std::move(undo));
  // The oldest record falls off the back once Count passes the limit.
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
  // Keeps RedoCount no larger than Count, so that Items(RedoCount - 1) exists for Redo.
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
