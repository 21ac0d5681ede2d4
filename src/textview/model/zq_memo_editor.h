#pragma once
// What the line store and the undo records need of the text view that owns
// them. The view implements it; the line store hands edits of a bound store to
// it, and undo records replay their edits through it.

#include <string>

namespace divere {

class TzqMemoStrings;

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
  virtual void ResetSelection() = 0;
  virtual void ClearUndo() = 0;
  virtual void SetCaretX(int x) = 0;
  virtual void SetCaretY(int y) = 0;
  // Repaints the whole view.
  virtual void Invalidate() = 0;

  // --- Used by the undo records while they replay ---
  virtual int GetCaretX() const = 0;
  virtual int GetCaretY() const = 0;
  virtual const TzqMemoStrings& GetLines() const = 0;
  // Writes the selection's anchor and moving end directly, without events.
  virtual void SetSelection(int startX, int startY, int endX, int endY) = 0;
  virtual void InsertChar(char ch) = 0;
  virtual void NewLine() = 0;
  virtual void BackSpace() = 0;
  virtual void DeleteChar(int fromX, int fromY) = 0;
  virtual void InsertText(const std::string& s) = 0;
  virtual void DeleteSelection(bool repaint) = 0;

  // --- Used by the undo list ---
  // Fires the undo-change notification (skipped while the view is destroyed).
  virtual void UndoChanged() = 0;
};

}  // namespace divere
