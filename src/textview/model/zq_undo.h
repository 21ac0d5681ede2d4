#pragma once
// Undo records and the undo list of the text view. Each record remembers the
// caret before and after one edit and the text that went in or out, and
// replays the edit backwards (Undo) or forwards (Redo).
//
// A replay is exact: besides the public fields, a record keeps the changes
// the edit made to the text, each as a place and the text removed and
// inserted there, blanks included (a line break with automatic indentation,
// the blanks cut off a line the caret left during the edit). Undo takes the
// changes back from the last to the first; Redo makes them again in order;
// the caret returns to where it stood before the edit (Undo) or after it
// (Redo). Replaying the edit through the view's editing operations instead
// would lose the blanks that those operations trim. A record holds what the
// edit changed, not the lines it changed: a character typed into a long line
// costs it that character.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textview/model/zq_text_piece.h"

namespace divere {

class TzqMemoEditor;

// One change of the text: at column X of line Y, the text Removed gave way
// to the text Inserted.
struct TTextChange {
  int X = 0;
  int Y = 0;
  TTextPiece Removed;
  TTextPiece Inserted;
};

class TUndo {
 public:
  TUndo(int startX, int startY, int endX, int endY, std::string text)
      : StartX(startX), StartY(startY), EndX(endX), EndY(endY), Text(std::move(text)) {}
  virtual ~TUndo() = default;

  TzqMemoEditor* Memo = nullptr;  // set by the list when the record is added
  int StartX, StartY;             // caret before the edit
  int EndX, EndY;                 // caret after the edit
  std::string Text;

  // The changes of the text, in the order the edit made them. The view fills
  // them when it makes the record; a record without them replays nothing but
  // the caret.
  std::vector<TTextChange> Changes;

  // Bytes of text the record holds.
  std::size_t HeldBytes() const;

  // True when `next` continues this record; this record has then absorbed it.
  virtual bool Merge(const TUndo& next);
  virtual void Undo();
  virtual void Redo();

 protected:
  // Merging: `next`'s changes follow this record's; where the last change and
  // the next one continue each other (typing on, deleting on), they become one.
  void MergeChanges(const TUndo& next);
};

// Typed characters and line breaks (a break is one CR, followed by the
// indentation that came with it).
class TInsertCharUndo : public TUndo {
 public:
  using TUndo::TUndo;
  bool Merge(const TUndo& next) override;
};

// Characters removed by Delete or Backspace (a removed break is one CR).
class TDeleteCharUndo : public TUndo {
 public:
  TDeleteCharUndo(int startX, int startY, int endX, int endY, std::string text, bool byBackspace)
      : TUndo(startX, startY, endX, endY, std::move(text)), ByBackspace(byBackspace) {}
  bool ByBackspace;
  bool Merge(const TUndo& next) override;
};

// One removed line, without its line break.
class TDeleteLineUndo : public TUndo {
 public:
  TDeleteLineUndo(int lineIndex, int startX, int startY, int endX, int endY, std::string text)
      : TUndo(startX, startY, endX, endY, std::move(text)), LineIndex(lineIndex) {}
  int LineIndex;
};

// A record that also keeps the ends of a removed block, in text order.
class TSelUndo : public TUndo {
 public:
  TSelUndo(int startX, int startY, int endX, int endY, std::string text, int selStartX,
           int selStartY, int selEndX, int selEndY)
      : TUndo(startX, startY, endX, endY, std::move(text)),
        SelStartX(selStartX), SelStartY(selStartY), SelEndX(selEndX), SelEndY(selEndY) {}
  int SelStartX, SelStartY, SelEndX, SelEndY;
};

// A removed selection; Text holds it with lines joined by CR LF.
class TDeleteBufUndo : public TSelUndo {
 public:
  using TSelUndo::TSelUndo;
};

// Inserted text; Text holds it with lines joined by CR LF.
class TPasteUndo : public TUndo {
 public:
  using TUndo::TUndo;
};

// The records of one view, newest first. Records at indices 0..RedoCount-1
// have been undone and can be redone; the next one to undo is Items(RedoCount).
class TzqUndoList {
 public:
  TzqUndoList() = default;
  ~TzqUndoList();
  TzqUndoList(const TzqUndoList&) = delete;
  TzqUndoList& operator=(const TzqUndoList&) = delete;

  int RedoCount = 0;
  TzqMemoEditor* Memo = nullptr;
  bool Locked = false;  // while true the list takes no records (a record is replaying)

  int Limit() const { return limit_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TUndo* Items(int index) const { return items_.at(index).get(); }

  // Takes the record. Returns 0 when it was inserted, -1 when it was merged
  // into the newest record or discarded (while Locked). A record that has
  // been undone takes no merge: what follows an Undo is a record of its own.
  int Add(std::unique_ptr<TUndo> undo);
  // Frees every record and notifies the view.
  void Clear();
  void Delete(int index);
  // Values of 0 or less become 10, values above 100 become 100; a changed
  // limit empties the list.
  void SetLimit(int value);

 private:
  void Notify();
  std::deque<std::unique_ptr<TUndo>> items_;
  int limit_ = 100;
};

}  // namespace divere
