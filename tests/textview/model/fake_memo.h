#pragma once
// A small stand-in for the text view: a line store, a caret, a selection and
// an undo list, with plain editing operations that hand the same records to
// the list as the view does. Routed store calls are logged.

#include <memory>
#include <string>
#include <vector>

#include "textview/model/zq_memo_editor.h"
#include "textview/model/zq_memo_strings.h"
#include "textview/model/zq_undo.h"

namespace divere::test {

class FakeMemo : public TzqMemoEditor {
 public:
  FakeMemo() {
    Lines.Memo = this;
    Lines.RawAdd("");
    Undos.Memo = this;
  }
  ~FakeMemo() override { Undos.Memo = nullptr; }

  TzqMemoStrings Lines;
  TzqUndoList Undos;
  int X = 0, Y = 0;
  int SX = 0, SY = 0, EX = 0, EY = 0;
  bool Placed = true;
  std::vector<std::string> Log;
  int UndoNotifications = 0;

  bool HasParentWindow() const override { return Placed; }

  int AddLine(const std::string& s) override {
    Log.push_back("AddLine " + s);
    if (Lines.Count() == 1 && Lines[0].empty())
      Lines.Put(0, s);
    else
      Lines.RawAdd(s);
    return Lines.Count() - 1;
  }
  void InsertLine(int index, const std::string& s) override {
    Log.push_back("InsertLine " + std::to_string(index) + " " + s);
    Lines.RawInsert(std::min(index, Lines.Count()), s);
  }
  void DeleteLine(int line, int startX, int startY, int endX, int endY, bool withUndo) override {
    Log.push_back("DeleteLine " + std::to_string(line) + (withUndo ? " undo" : ""));
    if (line < 0) line = Y;
    std::string removed(Lines[line]);
    int sx = startX < 0 ? X : startX, sy = startX < 0 ? Y : startY;
    Lines.DirectDelete = true;
    if (Lines.Count() == 1)
      Lines.Put(0, "");
    else
      Lines.Delete(line);
    Lines.DirectDelete = false;
    if (endX < 0) {
      Y = std::min(line, Lines.Count() - 1);
      X = std::min<int>(X, Lines[Y].size());
    } else {
      X = endX;
      Y = endY;
    }
    if (withUndo) Undos.Add(std::make_unique<TDeleteLineUndo>(line, sx, sy, X, Y, removed));
  }
  void ResetSelection() override {
    Log.push_back("ResetSelection");
    SX = EX = X;
    SY = EY = Y;
  }
  void ClearUndo() override {
    Log.push_back("ClearUndo");
    Undos.Clear();
  }
  void SetCaretX(int x) override {
    Log.push_back("SetCaretX " + std::to_string(x));
    X = std::max(0, x);
    std::string line(Lines[Y]);
    if (static_cast<int>(line.size()) < X) Lines.Put(Y, line + std::string(X - line.size(), ' '));
  }
  void SetCaretY(int y) override {
    Log.push_back("SetCaretY " + std::to_string(y));
    Y = std::clamp(y, 0, Lines.Count() - 1);
  }
  void Invalidate() override { Log.push_back("Invalidate"); }
  int GetCaretX() const override { return X; }
  int GetCaretY() const override { return Y; }
  const TzqMemoStrings& GetLines() const override { return Lines; }
  void SetSelection(int sx, int sy, int ex, int ey) override {
    SX = sx, SY = sy, EX = ex, EY = ey;
  }
  void InsertChar(char ch) override {
    int sx = X, sy = Y;
    std::string line(Lines[Y]);
    line.insert(X, 1, ch);
    Lines.Put(Y, line);
    ++X;
    ResetSelection();
    Undos.Add(std::make_unique<TInsertCharUndo>(sx, sy, X, Y, std::string(1, ch)));
  }
  void NewLine() override {
    int sx = X, sy = Y;
    std::string line(Lines[Y]);
    Lines.Put(Y, line.substr(0, X));
    Lines.RawInsert(Y + 1, line.substr(X));
    ++Y;
    X = 0;
    ResetSelection();
    Undos.Add(std::make_unique<TInsertCharUndo>(sx, sy, X, Y, "\r"));
  }
  void BackSpace() override {
    if (SX != EX || SY != EY) return DeleteSelection(true);
    int px = X, py = Y;
    if (X > 0)
      --X;
    else if (Y > 0)
      --Y, X = static_cast<int>(Lines[Y].size());
    else
      return;
    DeleteChar(px, py);
  }
  void DeleteChar(int fromX, int fromY) override {
    bool byBs = fromX >= 0;
    int sx = byBs ? fromX : X, sy = byBs ? fromY : Y;
    std::string line(Lines[Y]);
    std::string removed;
    if (X < static_cast<int>(line.size())) {
      removed = line.substr(X, 1);
      Lines.Put(Y, line.erase(X, 1));
    } else if (Y + 1 < Lines.Count()) {
      removed = "\r";
      Lines.Put(Y, line + std::string(Lines[Y + 1]));
      Lines.DirectDelete = true;
      Lines.Delete(Y + 1);
      Lines.DirectDelete = false;
    } else {
      return;
    }
    ResetSelection();
    Undos.Add(std::make_unique<TDeleteCharUndo>(sx, sy, X, Y, removed, byBs));
  }
  void InsertText(const std::string& s) override {
    Log.push_back("InsertText " + s);
    int sx = X, sy = Y;
    std::string line(Lines[Y]);
    std::string head = line.substr(0, X), tail = line.substr(X);
    std::vector<std::string> parts;
    std::size_t p = 0, q;
    while ((q = s.find("\r\n", p)) != std::string::npos) parts.push_back(s.substr(p, q - p)), p = q + 2;
    parts.push_back(s.substr(p));
    Lines.Put(Y, head + parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) Lines.RawInsert(Y + static_cast<int>(i), parts[i]);
    Y += static_cast<int>(parts.size()) - 1;
    X = static_cast<int>(Lines[Y].size());
    Lines.Put(Y, std::string(Lines[Y]) + tail);
    ResetSelection();
    Undos.Add(std::make_unique<TPasteUndo>(sx, sy, X, Y, s));
  }
  void DeleteSelection(bool) override {
    int x1 = SX, y1 = SY, x2 = EX, y2 = EY;
    if (y2 < y1 || (y2 == y1 && x2 < x1)) std::swap(x1, x2), std::swap(y1, y2);
    if (x1 == x2 && y1 == y2) return;
    int sx = X, sy = Y;
    std::string first(Lines[y1]), last(Lines[y2]);
    std::string removed;
    if (y1 == y2) {
      removed = first.substr(x1, x2 - x1);
    } else {
      removed = first.substr(x1);
      for (int l = y1 + 1; l < y2; ++l) removed += "\r\n" + std::string(Lines[l]);
      removed += "\r\n" + last.substr(0, x2);
    }
    Lines.Put(y1, first.substr(0, x1) + last.substr(x2));
    Lines.DirectDelete = true;
    for (int l = y1 + 1; l <= y2; ++l) Lines.Delete(y1 + 1);
    Lines.DirectDelete = false;
    X = x1, Y = y1;
    ResetSelection();
    Undos.Add(std::make_unique<TDeleteBufUndo>(sx, sy, X, Y, removed, x1, y1, x2, y2));
  }
  void UndoChanged() override { ++UndoNotifications; }

  // The view's undo and redo commands, as the view runs them.
  void Undo() {
    if (Undos.RedoCount >= Undos.Count()) return;
    TUndo* r = Undos.Items(Undos.RedoCount);
    X = r->EndX, Y = r->EndY;
    ResetSelection();
    Undos.Locked = true;
    r->Undo();
    Undos.Locked = false;
    ++Undos.RedoCount;
  }
  void Redo() {
    if (Undos.RedoCount <= 0) return;
    --Undos.RedoCount;
    TUndo* r = Undos.Items(Undos.RedoCount);
    X = r->StartX, Y = r->StartY;
    ResetSelection();
    Undos.Locked = true;
    r->Redo();
    Undos.Locked = false;
  }
  std::string Text() const {
    std::string t;
    for (int i = 0; i < Lines.Count(); ++i) t += (i ? "|" : "") + std::string(Lines[i]);
    return t;
  }
};

}  // namespace divere::test
