/*
 * Keeps line records in arena-allocated pages of up to kPageCap records, with starts_ holding the
 * index of each page's first record. PageOf tries hint_ first and otherwise binary-searches
 * starts_; a stale hint only costs a search, since it is checked against starts_. Insert and Erase
 * edit one page or add and drop whole pages, then recompute starts_ from the first page touched.
 * Erase also joins small neighbouring pages.
 */
#include "textview/model/zq_line_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace divere {

TzqLineTable::~TzqLineTable() {
  for (Page* p : pages_) FreePage(p);
}

TzqLineTable::Page* TzqLineTable::NewPage() {
  auto* p = reinterpret_cast<Page*>(arena_.Allocate(sizeof(Page)));
  p->count = 0;
  return p;
}

void TzqLineTable::FreePage(Page* p) { arena_.Free(reinterpret_cast<char*>(p), sizeof(Page)); }

int TzqLineTable::SearchPage(int i) const {
  // With starts {0, 1024, 1500} and i = 1200, upper_bound points at entry 2, so page 1 holds the
  // record.
  const int p = static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
  hint_ = p;
  return p;
}

TzqLineRec* TzqLineTable::Run(int i, int* n) {
  const int p = PageOf(i);
  const int off = i - starts_[p];
  *n = pages_[p]->count - off;
  return &pages_[p]->recs[off];
}

void TzqLineTable::RebuildStarts(int from) {
  starts_.resize(pages_.size());
  if (from <= 0) {
    if (!starts_.empty()) starts_[0] = 0;
    from = 1;
  }
  // Each start is the previous start plus the previous page's count, so the pages before from must
  // already be right.
  for (std::size_t q = from; q < pages_.size(); ++q) starts_[q] = starts_[q - 1] + pages_[q - 1]->count;
}

void TzqLineTable::Insert(int index, int n) {
  if (n <= 0) return;
  if (pages_.empty()) {
    pages_.push_back(NewPage());
    starts_.push_back(0);
  }
  int p;
  // index == count_ has no record for PageOf to find, so appending goes to the last page.
  if (index >= count_) {
    p = static_cast<int>(pages_.size()) - 1;
  } else {
    p = PageOf(index);
  }
  Page* pg = pages_[p];
  const int off = index - starts_[p];
  if (pg->count + n <= kPageCap) {
    std::memmove(&pg->recs[off + n], &pg->recs[off], (pg->count - off) * sizeof(TzqLineRec));
    std::fill(&pg->recs[off], &pg->recs[off + n], TzqLineRec{});
    pg->count += n;
    for (std::size_t q = p + 1; q < starts_.size(); ++q) starts_[q] += n;
    count_ += n;
    return;
  }
  // The page overflows: the records after the insertion point move out, the
  // new records fill this page and as many new ones as they need, and the
  // moved records follow, on a page of their own unless they fit.
  const std::vector<TzqLineRec> tail(&pg->recs[off], &pg->recs[pg->count]);
  pg->count = off;
  std::vector<Page*> added;
  Page* cur = pg;
  auto room = [&](int want) {
    if (cur->count + want > kPageCap) {
      cur = NewPage();
      added.push_back(cur);
    }
  };
  for (int k = 0; k < n; ++k) {
    room(1);
    cur->recs[cur->count++] = TzqLineRec{};
  }
  if (!tail.empty()) {
    room(static_cast<int>(tail.size()));
    std::memcpy(&cur->recs[cur->count], tail.data(), tail.size() * sizeof(TzqLineRec));
    cur->count += static_cast<int>(tail.size());
  }
  pages_.insert(pages_.begin() + p + 1, added.begin(), added.end());
  count_ += n;
  RebuildStarts(p + 1);
}

void TzqLineTable::Erase(int index, int n) {
  // n is cut so the range ends at the last record.
  if (n <= 0 || index < 0 || index >= count_) return;
  n = std::min(n, count_ - index);
  const int first = PageOf(index);
  int p = first;
  int off = index - starts_[p];
  int left = n;
  // Only the first and last pages of the range can keep records, so the pages that empty lie next
  // to each other.
  int emptyFrom = -1, emptyTo = -1;  // pages emptied, a contiguous range
  while (left > 0) {
    Page* pg = pages_[p];
    const int take = std::min(left, pg->count - off);
    std::memmove(&pg->recs[off], &pg->recs[off + take], (pg->count - off - take) * sizeof(TzqLineRec));
    pg->count -= take;
    left -= take;
    if (pg->count == 0) {
      if (emptyFrom < 0) emptyFrom = p;
      emptyTo = p + 1;
    }
    off = 0;
    ++p;
  }
  count_ -= n;
  if (emptyFrom >= 0) {
    for (int q = emptyFrom; q < emptyTo; ++q) FreePage(pages_[q]);
    pages_.erase(pages_.begin() + emptyFrom, pages_.begin() + emptyTo);
  }
  // Erased pages shift the later page indices.
  hint_ = 0;
  RebuildStarts(first);
  // When every page went, this passes -1 and nothing is merged.
  MergeAround(std::min(first, static_cast<int>(pages_.size()) - 1));
}

// Joins a page with a neighbour when both are small, so that removals one
// line at a time do not leave a trail of nearly empty pages.
void TzqLineTable::MergeAround(int p) {
  if (p < 0 || pages_.empty()) return;
  for (int q : {p, p - 1}) {
    if (q < 0 || q + 1 >= static_cast<int>(pages_.size())) continue;
    Page* a = pages_[q];
    Page* b = pages_[q + 1];
    // Pages join only when their records fit in half a page (512), so the joined page keeps at
    // least half its room free.
    if (a->count + b->count > kPageCap / 2) continue;
    std::memcpy(&a->recs[a->count], b->recs, b->count * sizeof(TzqLineRec));
    a->count += b->count;
    FreePage(b);
    pages_.erase(pages_.begin() + q + 1);
    hint_ = 0;
    RebuildStarts(q);
    return;
  }
}

// The pages stay in the arena until the caller's ReleaseAll, and the destructor then has no pages
// to free.
void TzqLineTable::Forget() {
  pages_.clear();
  starts_.clear();
  count_ = 0;
  hint_ = 0;
}

}  // namespace divere
