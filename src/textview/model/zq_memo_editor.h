#pragma once
// What the line store and the undo records need of the text view that owns
// them. The view implements it; the line store hands edits of a bound store to
// it, and undo records replay their edits through it.

#include <string>

namespace divere {

class TTextPiece;

// Base of objects that a program attaches to lines (Objects[]).
class TObject {
 public:
  virtual ~TObject() = default;
};

class TzqMemoEditor {
 public:
  virtual ~TzqMemoEditor() = default;

  // --- Routes of the line store ---
  // True when the view is placed in a parent window.
  virtual bool HasParentWindow() const = 0;
  // Appends text at the end of the text; returns the index of the last line.
  virtual int AddLine(const std::string& s) = 0;
  // Inserts text as new lines before line `index`.
  virtual void InsertLine(int index, const std::string& s) = 0;
  // Removes one line: -1 for `line` is the caret line, -1 for startX or endX
  // lets the caret supply that position.
  virtual void DeleteLine(int line, int startX, int startY, int endX, int endY, bool withUndo) = 0;
  // Removes line 0 until one empty line is left, as DeleteLine(0, ...) with
  // an undo record each time would, but at the cost of the text's length
  // rather than of that many edits.
  virtual void DeleteAllLines() = 0;
  virtual void ResetSelection() = 0;
  virtual void ClearUndo() = 0;
  virtual void SetCaretX(int x) = 0;
  virtual void SetCaretY(int y) = 0;
  // Repaints the whole view.
  virtual void Invalidate() = 0;

  // --- Used by the undo records while they replay ---
  // Replaces the text `out` standing at column x of line y by the text `in`.
  // A text changed behind the record's back is not left: places beyond it
  // are brought inside.
  virtual void ReplayChange(int x, int y, const TTextPiece& out, const TTextPiece& in) = 0;
  // Puts the caret at (x, y), clamped to the text, and collapses the
  // selection there.
  virtual void PlaceCaret(int x, int y) = 0;

  // --- Used by the undo list ---
  // Fires the undo-change notification (skipped while the view is destroyed).
  virtual void UndoChanged() = 0;
};

}  // namespace divere
