#pragma once
// Undo records and the undo list of the text view. Each record remembers the
// caret before and after one edit and the text that went in or out, and
// replays the edit backwards (Undo) or forwards (Redo) through the view's own
// editing operations.

#include <deque>
#include <memory>
#include <string>

namespace divere {

class TzqMemoEditor;

class TUndo {
 public:
  TUndo(int startX, int startY, int endX, int endY, std::string text)
      : StartX(startX), StartY(startY), EndX(endX), EndY(endY), Text(std::move(text)) {}
  virtual ~TUndo() = default;

  TzqMemoEditor* Memo = nullptr;  // set by the list when the record is added
  int StartX, StartY;             // caret before the edit
  int EndX, EndY;                 // caret after the edit
  std::string Text;

  // True when `next` continues this record; this record has then absorbed it.
  virtual bool Merge(const TUndo& next);
  virtual void Undo() = 0;
  virtual void Redo() = 0;
};

// Typed characters and line breaks (a break is one CR, followed by the
// indentation that came with it).
class TInsertCharUndo : public TUndo {
 public:
  using TUndo::TUndo;
  bool Merge(const TUndo& next) override;
  void Undo() override;
  void Redo() override;
};

// Characters removed by Delete or Backspace (a removed break is one CR).
class TDeleteCharUndo : public TUndo {
 public:
  TDeleteCharUndo(int startX, int startY, int endX, int endY, std::string text, bool byBackspace)
      : TUndo(startX, startY, endX, endY, std::move(text)), ByBackspace(byBackspace) {}
  bool ByBackspace;
  bool Merge(const TUndo& next) override;
  void Undo() override;
  void Redo() override;
};

// One removed line, without its line break.
class TDeleteLineUndo : public TUndo {
 public:
  TDeleteLineUndo(int lineIndex, int startX, int startY, int endX, int endY, std::string text)
      : TUndo(startX, startY, endX, endY, std::move(text)), LineIndex(lineIndex) {}
  int LineIndex;
  void Undo() override;
  void Redo() override;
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
  void Undo() override;
  void Redo() override;
};

// Inserted text; Text holds it with lines joined by CR LF.
class TPasteUndo : public TUndo {
 public:
  using TUndo::TUndo;
  void Undo() override;
  void Redo() override;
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
  // into the newest record or discarded (while Locked).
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
