#include "textview/model/zq_undo.h"

#include "textview/model/zq_memo_editor.h"
#include "textview/model/zq_memo_strings.h"

namespace divere {

bool TUndo::Merge(const TUndo&) { return false; }

// --- TInsertCharUndo ---

bool TInsertCharUndo::Merge(const TUndo& next) {
  auto* n = dynamic_cast<const TInsertCharUndo*>(&next);
  if (!n || n->StartX != EndX || n->StartY != EndY) return false;
  Text += n->Text;
  EndX = n->EndX;
  EndY = n->EndY;
  return true;
}

void TInsertCharUndo::Undo() {
  for (auto it = Text.rbegin(); it != Text.rend(); ++it) {
    char ch = *it;
    int x = Memo->GetCaretX();
    std::string_view line = Memo->GetLines().Get(Memo->GetCaretY());
    bool before = x > 0 && x <= static_cast<int>(line.size()) && line[x - 1] == ch;
    if ((ch == '\r' && x == 0) || before) Memo->BackSpace();
  }
}

void TInsertCharUndo::Redo() {
  for (char ch : Text) {
    if (ch == '\r')
      Memo->NewLine();
    else
      Memo->InsertChar(ch);
  }
}

// --- TDeleteCharUndo ---

bool TDeleteCharUndo::Merge(const TUndo& next) {
  auto* n = dynamic_cast<const TDeleteCharUndo*>(&next);
  if (!n || n->StartX != EndX || n->StartY != EndY || n->ByBackspace != ByBackspace) return false;
  Text = n->Text + Text;
  EndX = n->EndX;
  EndY = n->EndY;
  return true;
}

void TDeleteCharUndo::Undo() {
  for (char ch : Text) {
    if (!ByBackspace) {
      Memo->SetCaretY(StartY);
      Memo->SetCaretX(StartX);
    }
    if (ch == '\r')
      Memo->NewLine();
    else
      Memo->InsertChar(ch);
  }
}

void TDeleteCharUndo::Redo() {
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (ByBackspace)
      Memo->BackSpace();
    else
      Memo->DeleteChar(-1, -1);
  }
}

// --- TDeleteLineUndo ---

void TDeleteLineUndo::Undo() {
  int x = Memo->GetCaretX();
  const TzqMemoStrings& lines = Memo->GetLines();
  if (LineIndex >= lines.Count()) {
    // The removed line was the last one: it goes back after the line that
    // is last now, not in front of it.
    int y = Memo->GetCaretY();
    Memo->SetCaretY(lines.Count() - 1);
    Memo->SetCaretX(static_cast<int>(lines.Get(lines.Count() - 1).size()));
    Memo->ResetSelection();
    Memo->InsertText("\r\n" + Text);
    Memo->SetCaretY(y);
    Memo->SetCaretX(x);
    return;
  }
  Memo->SetCaretX(0);
  Memo->ResetSelection();
  Memo->InsertText(Text + "\r\n");
  Memo->SetCaretX(x);
}

void TDeleteLineUndo::Redo() { Memo->DeleteLine(LineIndex, StartX, StartY, EndX, EndY, true); }

// --- TDeleteBufUndo ---

void TDeleteBufUndo::Undo() {
  Memo->ResetSelection();
  Memo->InsertText(Text);
}

void TDeleteBufUndo::Redo() {
  Memo->SetSelection(SelStartX, SelStartY, SelEndX, SelEndY);
  Memo->DeleteSelection(true);
}

// --- TPasteUndo ---

void TPasteUndo::Undo() {
  Memo->SetSelection(StartX, StartY, EndX, EndY);
  Memo->DeleteSelection(true);
}

void TPasteUndo::Redo() {
  Memo->ResetSelection();
  Memo->InsertText(Text);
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
  if (!items_.empty() && items_.front()->Merge(*undo)) return -1;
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
