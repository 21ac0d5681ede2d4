#pragma once
// The line records of a store, kept in pages of up to kPageCap records.
// Inserting or removing lines anywhere moves at most a page of records and
// the index of page starts, whatever the length of the text, and a range of
// lines goes in or out at once. Finding line i is a lookup in the page index,
// with the last page used remembered, so a walk down the text costs nothing
// extra.

#include <cstdint>
#include <vector>

#include "textview/model/zq_line_arena.h"

namespace divere {

class TObject;

// One line: its characters followed by its attribute string in one block of
// the store's arena, and its properties.
struct TzqLineRec {
  char* data = nullptr;
  std::uint32_t len = 0;       // number of characters
  std::uint32_t attrLen = 0;   // length of the attribute string
  TObject* object = nullptr;   // the user's object
  std::int32_t openBracket = -1;
  std::uint32_t bits = 0;      // flags in the low 4 bits, block capacity above
};

class TzqLineTable {
 public:
  static constexpr int kPageCap = 1024;

  explicit TzqLineTable(TzqLineArena& arena) : arena_(arena) {}
  ~TzqLineTable();
  TzqLineTable(const TzqLineTable&) = delete;
  TzqLineTable& operator=(const TzqLineTable&) = delete;

  int Count() const { return count_; }
  // Record i, 0 <= i < Count() (not checked).
  TzqLineRec& operator[](int i) { return *Find(i); }
  const TzqLineRec& operator[](int i) const { return *Find(i); }
  // Record i and, in `*n`, how many records from i on lie in the same page:
  // a walk takes them without looking up each one.
  TzqLineRec* Run(int i, int* n);

  // Inserts `n` fresh records before index (0 <= index <= Count()).
  void Insert(int index, int n);
  // Removes the records index .. index + n - 1; their blocks must be freed first.
  void Erase(int index, int n);
  // Drops every record and page without giving memory back: the caller
  // releases the whole arena.
  void Forget();

 private:
  struct Page {
    int count;
    TzqLineRec recs[kPageCap];
  };

  Page* NewPage();
  void FreePage(Page* p);
  // The page holding record i (0 <= i < Count()); the page of the last
  // lookup is tried first, inline, so that a walk costs a comparison a line.
  int PageOf(int i) const {
    const int h = hint_;
    if (h < static_cast<int>(pages_.size()) && starts_[h] <= i && i < starts_[h] + pages_[h]->count) return h;
    return SearchPage(i);
  }
  int SearchPage(int i) const;
  TzqLineRec* Find(int i) const {
    const int p = PageOf(i);
    return &pages_[p]->recs[i - starts_[p]];
  }
  void RebuildStarts(int from);
  void MergeAround(int p);

  TzqLineArena& arena_;
  std::vector<Page*> pages_;
  std::vector<int> starts_;  // index of the first record of each page
  int count_ = 0;
  mutable int hint_ = 0;     // the page of the last lookup
};

}  // namespace divere
