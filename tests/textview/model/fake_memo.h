/*
 * Implements the view's interface over a real line store and undo list, both bound back to it
 * through their Memo fields in the constructor. The store's edits call into it, and it applies
 * them straight to Lines, so tests can check both what was asked and what the store then holds.
 * Log gets one text entry per call to most methods, in call order. ReplayChange is not logged, and
 * UndoChanged only increments UndoNotifications.
 */
#pragma once
// A small stand-in for the text view, for the store's routes and the undo
// list's bookkeeping: a line store, a caret, an undo list, and the routed
// calls logged. Edits and their replays are tested on the real view.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "textview/model/zq_memo_editor.h"
#include "textview/model/zq_memo_strings.h"
#include "textview/model/zq_undo.h"

namespace divere::test {

class FakeMemo : public TzqMemoEditor {
 public:
  // Lines starts as one empty line, and AddLine and DeleteLine never take it below one line.
  FakeMemo() {
    Lines.Memo = this;
    Lines.RawAdd("");
    Undos.Memo = this;
  }
  // Undos outlives this body; clearing its Memo first leaves it no pointer back to a view being
  // torn down.
  ~FakeMemo() override { Undos.Memo = nullptr; }

  TzqMemoStrings Lines;
  TzqUndoList Undos;
  int X = 0, Y = 0;
  bool Placed = true;
  std::vector<std::string> Log;
  int UndoNotifications = 0;

  bool HasParentWindow() const override { return Placed; }

  int AddLine(const std::string& s) override {
    Log.push_back("AddLine " + s);
    // A lone empty line is overwritten rather than followed, so a first AddLine("s") leaves ["s"]
    // and returns 0.
    if (Lines.Count() == 1 && Lines[0].empty())
      Lines.Put(0, s);
    else
      Lines.RawAdd(s);
    return Lines.Count() - 1;
  }
  void InsertLine(int index, const std::string& s) override {
    Log.push_back("InsertLine " + std::to_string(index) + " " + s);
    // An index past the end is clamped to Count and appends.
    Lines.RawInsert(std::min(index, Lines.Count()), s);
  }
  void DeleteLine(int line, int startX, int startY, int endX, int endY, bool withUndo) override {
    Log.push_back("DeleteLine " + std::to_string(line) + (withUndo ? " undo" : ""));
    // A negative line means the caret's line.
    if (line < 0) line = Y;
    std::string removed(Lines[line]);
    // A bound store's Delete routes back to DeleteLine; the flag held around it makes it delete
    // directly instead of calling here again.
    Lines.DirectDelete = true;
    if (Lines.Count() == 1)
      Lines.Put(0, "");
    else
      Lines.Delete(line);
    Lines.DirectDelete = false;
    // Keeps the caret on an existing line after a removal.
    Y = std::min(Y, Lines.Count() - 1);
    if (withUndo) Undos.Add(std::make_unique<TDeleteLineUndo>(line, X, Y, X, Y, removed));
  }
  void DeleteAllLines() override {
    Log.push_back("DeleteAllLines");
    while (!(Lines.Count() == 1 && Lines[0].empty())) DeleteLine(0, -1, -1, -1, -1, true);
  }
  void ResetSelection() override { Log.push_back("ResetSelection"); }
  void ClearUndo() override {
    Log.push_back("ClearUndo");
    Undos.Clear();
  }
  void SetCaretX(int x) override {
    Log.push_back("SetCaretX " + std::to_string(x));
    X = std::max(0, x);
  }
  void SetCaretY(int y) override {
    Log.push_back("SetCaretY " + std::to_string(y));
    Y = std::clamp(y, 0, Lines.Count() - 1);
  }
  void Invalidate() override { Log.push_back("Invalidate"); }
  void ReplayChange(int x, int y, const TTextPiece& out, const TTextPiece& in) override {
    int ex = 0, ey = 0;
    // The end of the replaced range is found by laying the old piece from (x, y).
    out.EndFrom(x, y, &ex, &ey);
    Lines.Replace(x, y, ex, ey, in);
  }
  void PlaceCaret(int x, int y) override {
    Log.push_back("PlaceCaret " + std::to_string(x) + " " + std::to_string(y));
    X = x;
    Y = y;
  }
  void UndoChanged() override { ++UndoNotifications; }
};

}  // namespace divere::test
