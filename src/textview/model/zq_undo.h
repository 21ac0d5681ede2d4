#pragma once
// Undo records and the undo list of the text view. Each record remembers the
// caret before and after one edit and the text that went in or out, and
// replays the edit backwards (Undo) or forwards (Redo).
//
// A replay is exact: besides the public fields, a record keeps a snapshot of
// the lines the edit changed, as they were before it. Undo puts those lines
// back byte for byte (blanks included) and keeps the lines it takes out, so
// that Redo can put them back in turn; the caret returns to where it stood
// before the edit (Undo) or after it (Redo). Replaying the edit through the
// view's editing operations instead would lose the blanks that those
// operations trim (a line break with automatic indentation, a join).

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace divere {

class TzqMemoEditor;

// Lines of text held compactly: all bytes in one string, with the end of
// each line. First and Span place them in the text: they stand for the
// current lines First .. First + Span - 1.
class TLineSnapshot {
 public:
  int First = 0;
  int Span = 0;

  int Count() const { return static_cast<int>(ends_.size()); }
  std::string_view Line(int i) const;
  std::vector<std::string_view> Lines() const;
  void Append(std::string_view line);
  void Clear();

  // The snapshot of `first` followed by `second`, two edits in a row whose
  // regions meet: `first` holds lines as they were before the first edit,
  // standing for its result; `second` holds lines of that result, standing
  // for the result of the second. False when the regions do not meet.
  static bool Compose(const TLineSnapshot& first, const TLineSnapshot& second, TLineSnapshot* out);

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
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

  // The lines before the edit, standing for the lines the edit left. The
  // view fills it when it makes the record; a record without one replays
  // nothing but the caret.
  TLineSnapshot Snapshot;

  // True when `next` continues this record; this record has then absorbed it.
  virtual bool Merge(const TUndo& next);
  virtual void Undo() = 0;
  virtual void Redo() = 0;

 protected:
  // Swaps the snapshot's lines with the lines they stand for, then puts the
  // caret at (x, y).
  void Replay(int x, int y);
  // Merging: the snapshots of this record and of `next` combined; false when
  // they cannot be (the edits do not meet).
  bool MergeSnapshot(const TUndo& next);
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
