#pragma once
// The text view's line store: one CP1251 string per line, each line with its
// optional properties (a user object, the syntax state carried into the line
// and the cached line attribute string).
//
// A store bound to a view (Memo set) hands Add, Insert and Delete to the
// view's editing operations so that caret, selection, undo and repainting stay
// consistent; RawAdd and RawInsert always change the store directly.
//
// Lines are kept compactly: a record of 32 bytes per line in pages of records
// (zq_line_table.h), and one block of the store's own arena (zq_line_arena.h)
// holding the line's characters followed by room for its attribute string.
// Lines go in and out by ranges at the cost of the range, not of the text.
// The store keeps a count of lines per length (so MaxLineLength needs no
// scan) and the stretch of lines whose attributes may be stale (so a refresh
// visits those instead of walking every line).

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textview/model/zq_line_arena.h"
#include "textview/model/zq_line_table.h"
#include "textview/model/zq_memo_editor.h"
#include "textview/model/zq_text_piece.h"

namespace divere {

// The properties of one line, as GetLineProp reports them.
struct TLineProp {
  TObject* UserObject = nullptr;
  bool InComment = false;
  int OpenBracket = -1;
  bool AttrsValid = false;
  std::string Attrs;
};

// Lines that a read-only view shows without holding them: produced on
// request, each with its attribute string.
class TzqLineProvider {
 public:
  virtual ~TzqLineProvider() = default;
  virtual int LineCount() const = 0;
  // The text of line `index` (0 .. LineCount()-1) and its attribute string,
  // one style index per character; empty attributes draw in style 0.
  virtual void GetLine(int index, std::string& text, std::string& attrs) = 0;
  // The length of the longest line, or more.
  virtual int MaxLineLength() const = 0;
  // The length of line `index`, and `count` characters of it from column
  // `from` (fewer at its end) with their attributes: what a view paints of
  // a line far longer than its width. By default cut from GetLine.
  virtual int LineLength(int index) {
    std::string text, attrs;
    GetLine(index, text, attrs);
    return static_cast<int>(text.size());
  }
  virtual void GetLinePart(int index, int from, int count, std::string& text, std::string& attrs) {
    GetLine(index, text, attrs);
    const auto cut = [&](std::string& s) { s = from < static_cast<int>(s.size()) ? s.substr(from, count) : std::string(); };
    cut(text);
    cut(attrs);
  }
};

class TzqMemoStrings {
 public:
  TzqMemoStrings() = default;
  ~TzqMemoStrings();
  TzqMemoStrings(const TzqMemoStrings&) = delete;
  TzqMemoStrings& operator=(const TzqMemoStrings&) = delete;

  // The view that owns the store; null: the store is unbound.
  TzqMemoEditor* Memo = nullptr;
  // Greater than 0 while an update bracket is open; the view does not paint then.
  int UpdateCount = 0;
  // Set by the view around its own call of Delete, so that the call removes
  // the line directly instead of coming back to the view.
  bool DirectDelete = false;

  int Count() const { return provider_ ? provider_->LineCount() : lines_.Count(); }

  // With a provider the store shows the provider's lines instead of its own,
  // for a read-only view: Count, Get, LineAttrs and MaxLineLength come from
  // it; every line's attributes are valid, and marking lines stale drops
  // them from the few the store keeps as they were produced, so that they
  // are asked for again. Null: back to the store's own lines.
  void SetProvider(TzqLineProvider* provider);
  TzqLineProvider* Provider() const { return provider_; }
  // The length of line `index` (checked), without its text for a provider's line.
  int Length(int index) const;
  // `count` characters of line `index` (checked) from column `from`, fewer
  // at its end, and their attributes; valid until the next call for another
  // line part or a change of the lines.
  void Part(int index, int from, int count, std::string_view& text, std::string_view& attrs) const;
  // Line `index` (checked). The view stays valid until the line changes.
  std::string_view Get(int index) const;
  std::string_view operator[](int index) const { return Get(index); }
  // Replaces the text of line `index` (checked); its properties stay.
  void Put(int index, std::string_view s);
  // Replaces `count` characters of line `index` from column `pos` (both
  // clipped to the line) by `s`, in the line's own block while it has room;
  // the line's properties stay.
  void Splice(int index, std::size_t pos, std::size_t count, std::string_view s);
  // Replaces the text from (x1, y1) to (x2, y2) by `text`, at the cost of
  // what changes: lines y1 .. y2 must exist, y1 <= y2, x1 at most the length
  // of line y1 and, on one line, x1 <= x2; an x2 beyond its line stands for
  // the line's end. Line y1 keeps its properties (the state carried into
  // it); lines that come in have none. Whole lines going out or coming in at
  // column 0 leave the other lines' records where they are. The text that was
  // there goes to `removed` when it is given.
  void Replace(int x1, int y1, int x2, int y2, const TTextPiece& text, TTextPiece* removed = nullptr);

  // Through the view's AddLine when the view is placed in a parent window,
  // otherwise a plain append. Returns the index of the added (last) line.
  int Add(std::string_view s);
  // A plain append; a non-null object raises EInvalidOp.
  int AddObject(std::string_view s, TObject* obj);
  // Through the view's InsertLine when bound, otherwise a plain insert.
  void Insert(int index, std::string_view s);
  // Ignored for an index out of range. Direct when DirectDelete is set or the
  // store is unbound (the line's object is freed with it), otherwise through
  // the view's DeleteLine with an undo record.
  void Delete(int index);
  // Delete(0) until no line is left, or only one empty line. Through the
  // view when bound (which removes the lines at once with the same outcome),
  // otherwise directly, at once.
  void Clear();
  // Replaces every line directly (not through the view) by the lines of
  // `source`, and empties a bound view's undo list. Objects cannot be carried
  // over: a source line with an object raises EInvalidOp before anything
  // changes.
  void Assign(const TzqMemoStrings& source);
  void Assign(const std::vector<std::string>& source);
  // Replaces the text by the lines of a file (ending at CR, LF or CR LF).
  // The file is read first: a file that cannot be read raises EFOpenError and
  // changes nothing.
  void LoadFromFile(const std::string& fileName);
  // Clear, then Add each line of `text` inside an update bracket.
  void SetTextStr(std::string_view text);
  // The lines joined by CR LF, each line followed by one.
  std::string Text() const;

  void BeginUpdate();
  void EndUpdate();

  // The plain append and insert, which never route to the view.
  int RawAdd(std::string_view s);
  void RawInsert(int index, std::string_view s);
  // Inserts `lines` before index at once (0 <= index <= Count()).
  void RawInsertLines(int index, const std::vector<std::string_view>& lines);
  // Inserts before `index` a line of `length` characters that `fill` writes
  // straight into the line's block, so that a long line is not built
  // elsewhere first and copied in. Nothing changes when `fill` throws or
  // there is no memory for the line.
  void RawInsertFilled(int index, std::size_t length, const std::function<void(char*)>& fill);
  // Removes `count` lines from index on at once, freeing their objects;
  // the range is clipped to the lines there are.
  void RawRemoveLines(int index, int count);
  // Removes every line at once and gives the memory back to the system.
  void RawClear();

  // Objects[]: the user's object of a line (checked). The store owns the
  // object of a line: it is freed when the line is removed or the store is
  // destroyed. An object that PutObject replaces goes back to the caller.
  TObject* GetObject(int index) const;
  void PutObject(int index, TObject* obj);

  // Per-line properties (checked). Reads of a line without properties give
  // the initial values and create nothing; writes create the properties.
  bool InComment(int index) const;
  void SetInComment(int index, bool value);
  int OpenBracket(int index) const;
  void SetOpenBracket(int index, int value);
  bool AttrsValid(int index) const;
  void SetAttrsValid(int index, bool value);
  std::string_view LineAttrs(int index) const;
  void SetLineAttrs(int index, std::string_view value);
  // SetLineAttrs and then SetAttrsValid(index, true), as a refresh does.
  void StoreLineAttrs(int index, std::string_view value);

  std::optional<TLineProp> GetLineProp(int index) const;
  TLineProp CreateLineProp(int index);

  // Raises EListError "Incorrect index of list item N" outside 0..Count()-1.
  void CheckIndex(int index) const;

  // The length of the longest line (0 for no lines).
  int MaxLineLength() const;

  // Marks the attributes of every line from `first` to the last stale,
  // without touching each line.
  void MarkStaleFrom(int first);
  // Walks the lines from the first one that may be stale to `lastLine` (the
  // last line when beyond it), in index order, and calls `refresh` for each
  // stale line; `refresh` brings the line up to date and marks it valid. A
  // line that `refresh` marks stale further down is reached by the same walk
  // when it lies within `lastLine`; the lines past `lastLine` keep their
  // marks for a later walk, which goes on where this one stopped.
  void RefreshStaleLines(const std::function<void(int)>& refresh, int lastLine = INT_MAX);
  // The lowest index that may hold a stale line (Count() or more: none).
  int FirstStaleLine() const;

 private:
  using LineRec = TzqLineRec;
  static constexpr int kNone = INT_MAX;
  static constexpr std::uint32_t kHasProp = 1;
  static constexpr std::uint32_t kInComment = 2;
  static constexpr std::uint32_t kAttrsValid = 4;
  static constexpr std::uint32_t kFlagMask = 15;
  // A block's capacity sits above the flags; this value stands for a block
  // too large to note, whose capacity is exactly its contents.
  static constexpr std::uint32_t kCapExact = 0x0FFFFFFF;
  static constexpr std::uint32_t kShortLengths = 4096;

  static std::size_t Cap(const LineRec& rec);
  static void SetCap(LineRec& rec, std::size_t cap);
  static std::string_view TextOf(const LineRec& rec) {
    return std::string_view(rec.data ? rec.data : "", rec.len);
  }
  static std::string_view AttrsOf(const LineRec& rec) {
    return std::string_view(rec.data ? rec.data + rec.len : "", rec.attrLen);
  }
  // Gives `rec` a new block of at least `want` bytes holding `text` and `attrs`.
  void Reblock(LineRec& rec, std::string_view text, std::string_view attrs, std::size_t want);
  // The same with the text in three parts, written one after the other.
  void Reblock(LineRec& rec, std::string_view a, std::string_view b, std::string_view c, std::string_view attrs,
               std::size_t want);
  // The size of the block a line that grows to `length` characters asks for.
  static std::size_t GrownBlock(const LineRec& rec, std::size_t length);
  void FreeLine(LineRec& rec);
  void SetUpdateState(bool updating);
  void AssignLines(const std::vector<std::string_view>& lines);
  void CountLength(std::uint32_t len, int delta);
  std::uint32_t CountOf(std::uint32_t len) const;
  void NoteInserted(int index, int n);
  void NoteRemoved(int index, int n);
  bool IsValid(int index) const;
  void SetValid(int index, bool value);
  void NoteStale(int index);

  // A provider's line as it was produced. Lines are kept in two generations:
  // a line stays where it is (its text and attributes readable through the
  // views handed out) until two generations later, that is, for at least
  // kProvidedLines further lines asked for.
  struct Provided {
    std::string text;
    std::string attrs;
  };
  static constexpr std::size_t kProvidedLines = 512;
  static constexpr std::size_t kProvidedBytes = std::size_t{64} << 20;
  const Provided& Fetch(int index) const;
  void DropProvided(int first, int last);
  TzqLineProvider* provider_ = nullptr;
  mutable std::unordered_map<int, std::unique_ptr<Provided>> fresh_, older_;
  mutable std::size_t freshBytes_ = 0;
  // The part of a provider's line asked for last, and lengths asked for.
  struct ProvidedPart {
    int index = -1, from = 0, count = 0;
    std::string text, attrs;
  };
  mutable ProvidedPart part_;
  mutable std::unordered_map<int, int> lengths_;

  // The table's pages live in the arena, which therefore comes first.
  TzqLineArena arena_;
  TzqLineTable lines_{arena_};
  std::vector<std::uint32_t> shortLengths_;         // lines per length below kShortLengths
  std::map<std::uint32_t, std::uint32_t> longLengths_;  // the rest
  std::uint32_t maxLength_ = 0;
  int bigBlocks_ = 0;  // lines whose block lies outside the arena's chunks
  int objects_ = 0;    // lines carrying a user object
  int updateNesting_ = 0;
  // Where stale attributes may be (see SetValid in the source).
  int firstStale_ = kNone;
  int lastStale_ = -1;
  int staleFrom_ = kNone;   // every line from this index on is stale
  int walkCursor_ = -1;     // the line the refresh walk stands on; -1 outside a walk
  int walkEnd_ = -1;
};

}  // namespace divere
