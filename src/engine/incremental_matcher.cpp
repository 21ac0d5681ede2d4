#include "engine/incremental_matcher.h"

#include <algorithm>
#include <bit>

#include "engine/substitution.h"

namespace divere {

namespace {
// A pattern that occurred nowhere occurs, after a rewrite, exactly at the
// `count` places found around it (in order; at most one more than is kept):
// as many as are kept, and the horizon at the first one left out.
template <class Knowledge>
void KnownOnlyAt(Knowledge& k, const std::size_t* starts, std::size_t count) {
  constexpr std::size_t kept = std::size(Knowledge{}.starts);
  const std::size_t n = std::min(count, kept);
  for (std::size_t j = 0; j < n; ++j) k.starts[j] = starts[j];
  k.count = n;
  k.horizon = count > kept ? starts[kept] : std::string_view::npos;
}
}  // namespace

void IncrementalMatcher::SetPatterns(std::vector<std::string_view> patterns, MatcherSettings settings,
                                     std::function<bool()> inPlace) {
  patterns_ = std::move(patterns);
  inPlace_ = std::move(inPlace);
  settings_ = settings;
  const std::size_t n = patterns_.size();
  lengths_.resize(n);
  lengthsAbove_.assign(n + 1, 0);
  longestAbove_.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    lengths_[i] = patterns_[i].size();
    lengthsAbove_[i + 1] = lengthsAbove_[i] + lengths_[i];
    longestAbove_[i + 1] = std::max(longestAbove_[i], lengths_[i]);
  }
  keptBelow_.resize(n + 1);
  for (std::size_t reach = 0, keep = 0; reach <= n; ++reach) {
    keep = std::max(keep, reach);
    while (keep < n && lengthsAbove_[keep + 1] + keep + 1 <= lengthsAbove_[reach] + reach + kFreshLetters) ++keep;
    keptBelow_[reach] = keep;
  }
  built_ = false;
  wayFresh_ = npos;
  automaton_ = PatternAutomaton();
  overspent_ = 0;
  new_.clear();
  const OccurrenceSearch search = settings_.search;
  bits_ = lengthsAbove_[n] <= 64 && (search == OccurrenceSearch::kCheaper || search == OccurrenceSearch::kByBits);
  bitsOf_.clear();
  firstBits_ = lastBits_ = 0;
  empty_ = -1;
  std::fill(std::begin(longerThan_), std::end(longerThan_), std::uint64_t{0});
  back_ = longestAbove_[n] > 0 ? longestAbove_[n] - 1 : 0;
  if (bits_) {
    bitsOf_.assign(256, 0);
    std::size_t b = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view pattern = patterns_[i];
      if (pattern.empty()) {
        empty_ = static_cast<int>(i);  // the last pattern
        continue;
      }
      for (std::size_t j = 0; j < pattern.size(); ++j, ++b) {
        bitsOf_[static_cast<unsigned char>(pattern[j])] |= std::uint64_t{1} << b;
        patternOfBit_[b] = static_cast<std::uint8_t>(i);
        if (j == 0) firstBits_ |= std::uint64_t{1} << b;
      }
      const std::size_t last = b - 1;
      lastBits_ |= std::uint64_t{1} << last;
      backOf_[last] = static_cast<std::uint8_t>(pattern.size() - 1);
      for (std::size_t k = 0; k < pattern.size(); ++k) longerThan_[k] |= std::uint64_t{1} << last;
    }
  }
  if (settings_.search == OccurrenceSearch::kByAutomaton || (settings_.search == OccurrenceSearch::kByBits && !bits_))
    BuildAutomaton();
  known_.assign(n, Knowledge{});
  live_.assign((n + 63) / 64, 0);
  stamp_ = 0;
  newlyFound_.clear();
  newlyFound_.reserve(n);
  Forget();
}

void IncrementalMatcher::BuildAutomaton() {
  automaton_.Build(patterns_, settings_.denseLimit);
  new_.assign(patterns_.size(), NewOccurrences{});
  built_ = true;
}

void IncrementalMatcher::Covering::Then(std::size_t p, std::size_t oldEnd, std::size_t newEnd) {
  if (lo == npos) {
    lo = p;
    oldHi = oldEnd;
    newHi = newEnd;
    return;
  }
  // The letters changed so far and those the rewrite changes, as one
  // stretch of the word between the two: its end in the word before both
  // and in the word after both.
  const std::size_t between = std::max(newHi, oldEnd);
  oldHi = between - newHi + oldHi;
  newHi = between - oldEnd + newEnd;
  lo = std::min(lo, p);
}

void IncrementalMatcher::SetLive(std::size_t index, bool live) {
  const std::uint64_t bit = std::uint64_t{1} << (index % 64);
  if (live)
    live_[index / 64] |= bit;
  else
    live_[index / 64] &= ~bit;
}

// True when the pattern occurs; its leftmost occurrence is then starts[0].
// Searching past an unknown stretch, it remembers the next few occurrences
// too, so that destroying the first one does not send it searching again.
bool IncrementalMatcher::Probe(std::size_t index, std::string_view work) {
  const std::string_view pattern = patterns_[index];
  Knowledge& k = known_[index];
  if (k.count > 0 || pattern.empty()) return true;
  if (k.horizon != npos) {
    std::size_t from = k.horizon;
    k.horizon = npos;
    while (from <= work.size() && work.size() - from >= pattern.size()) {
      if (k.count == kKept) {
        k.horizon = from;
        break;
      }
      const std::size_t q = FindBytes(work.substr(from), pattern);
      if (q == npos) break;
      k.starts[k.count++] = from + q;
      from += q + 1;
    }
  }
  if (k.count > 0) return true;
  SetLive(index, false);
  return false;
}

IncrementalMatcher::Hit IncrementalMatcher::FirstFromTop(std::string_view work) {
  auto hit = [this](std::size_t i) {
    reach_ = i + 1;
    return Hit{static_cast<int>(i), known_[i].count > 0 ? known_[i].starts[0] : npos};
  };
  // Patterns up to date: only those that may still occur.
  for (std::size_t w = 0; w * 64 < fresh_; ++w) {
    for (std::uint64_t bits = live_[w]; bits != 0; bits &= bits - 1) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (i >= fresh_) break;
      if (known_[i].count > 0 || Probe(i, work)) return hit(i);
    }
  }
  // Then, one at a time, stale patterns brought up to date and patterns the
  // walk has not reached before.
  while (fresh_ < patterns_.size()) {
    const std::size_t i = fresh_++;
    if (i < explored_) {
      CatchUp(i, work);
      const std::size_t groupEnd = layers_.size() >= 2 ? layers_[layers_.size() - 2].begin : explored_;
      layers_.back().begin = fresh_;
      if (fresh_ == groupEnd) {
        // The group is up to date: what it covered now also covers the older one.
        const Covering& done = layers_.back().since;
        if (layers_.size() >= 2 && done.lo != npos)
          layers_[layers_.size() - 2].since.Then(done.lo, done.oldHi, done.newHi);
        layers_.pop_back();
      }
    } else {
      known_[i] = Knowledge{};
      SetLive(i, true);
      ++explored_;
    }
    if (Probe(i, work)) return hit(i);
  }
  reach_ = fresh_;
  return Hit{};
}

[[gnu::always_inline]] inline std::size_t IncrementalMatcher::Around(std::size_t index, std::string_view work,
                                                                      std::size_t from, std::size_t to,
                                                                      std::size_t* found) const {
  const std::size_t m = lengths_[index];
  if (m > work.size()) return 0;
  to = std::min(to, work.size() - m + 1);
  std::size_t count = 0;
  const char* pattern = patterns_[index].data();
  if (m < settings_.linearFrom) {
    for (std::size_t s = from; s < to && count <= kKept; ++s) {
      std::size_t j = 0;
      while (j < m && work[s + j] == pattern[j]) ++j;
      if (j == m) found[count++] = s;
    }
    return count;
  }
  return AroundLong(index, work, from, to, found);
}

// Brings the first pattern of the newest stale group up to date with the
// edit that covers every rewrite since it went stale: exactly when that
// edit's neighbourhood is small, otherwise by keeping only what lies wholly
// before it, for Probe to search on from there when it must.
void IncrementalMatcher::CatchUp(std::size_t index, std::string_view work) {
  const Covering& c = layers_.back().since;
  const std::size_t m = lengths_[index];
  if (c.lo == npos || m == 0) return;
  Knowledge& k = known_[index];
  if (!Live(index)) k.Nowhere();  // it occurred nowhere
  const std::size_t firstNew = c.lo + 1 >= m ? c.lo + 1 - m : 0;
  if (k.horizon <= firstNew) return;  // all it knows lies before the change
  SetLive(index, true);
  if (c.newHi - firstNew + m <= settings_.exactCatchUp) {
    std::size_t fresh[kKept + 1];
    const std::size_t count = Around(index, work, firstNew, c.newHi, fresh);
    Update(index, Rewrite{c.lo, c.oldHi - c.lo, c.newHi - c.lo}, fresh, count);
    return;
  }
  std::size_t kept = 0;
  while (kept < k.count && k.starts[kept] < firstNew) ++kept;
  k.count = kept;
  k.horizon = firstNew;
}

// A long pattern: a search linear in the letters, not one comparison of up
// to m letters at each of the places.
std::size_t IncrementalMatcher::AroundLong(std::size_t index, std::string_view work, std::size_t from, std::size_t to,
                                           std::size_t* found) const {
  const std::string_view needle = patterns_[index];
  const std::size_t m = needle.size();
  std::size_t count = 0;
  for (std::size_t s = from; s < to && count <= kKept;) {
    const std::size_t q = FindBytes(work.substr(s, to - s + m - 1), needle);
    if (q == npos) break;
    found[count++] = s + q;
    s += q + 1;
  }
  return count;
}

// One pattern's knowledge after the rewrite, given the occurrences it
// created: those before it kept, those it destroyed dropped, the new ones
// put in, those after it shifted. Runs for every pattern that may occur at
// every step, so the cases where nothing changes come first.
[[gnu::always_inline]] inline void IncrementalMatcher::Update(std::size_t index, const Rewrite& r,
                                                               const std::size_t* fresh, std::size_t freshCount) {
  const std::size_t m = lengths_[index];
  Knowledge& k = known_[index];
  // The first place where a new occurrence can start. A horizon up to there
  // means everything known lies before the rewrite and stays true.
  const std::size_t firstNew = r.p + 1 >= m ? r.p + 1 - m : 0;
  const std::size_t horizon = k.horizon;
  if (horizon <= firstNew) return;
  const std::size_t count = k.count;
  // Everything known lies before the rewrite, and nothing new: nothing changes.
  if (freshCount == 0 && horizon == npos && count > 0 && k.starts[count - 1] < firstNew) return;

  const std::size_t removedEnd = r.p + r.removed;    // in the word before
  const std::size_t insertedEnd = r.p + r.inserted;  // in the word after
  if (horizon == npos && count <= 1 && freshCount <= 1) {
    // At most one known and at most one new, as for a marker: no merging.
    std::size_t n = 0;
    std::size_t first = 0, second = 0;
    if (count == 1) {
      const std::size_t s = k.starts[0];
      if (s < firstNew) {
        first = s;
        n = 1;
      } else if (s >= removedEnd) {
        second = s - r.removed + r.inserted;  // after the new one, if any
        n = 1;
        if (freshCount == 0) first = second;
      }
    }
    if (freshCount == 1) {
      if (n == 1 && count == 1 && k.starts[0] < firstNew)
        second = fresh[0];
      else
        first = fresh[0];
      ++n;
    }
    k.starts[0] = first;
    k.starts[1] = second;
    k.count = n;
    if (n == 0) SetLive(index, false);
    return;
  }
  if (freshCount == 0 && horizon != npos && horizon >= removedEnd && r.removed == r.inserted) {
    // Letters changed in place, none of the known occurrences among them,
    // and none new: nothing moves, so nothing changes.
    bool touched = false;
    for (std::size_t j = 0; j < count; ++j) touched |= k.starts[j] >= firstNew && k.starts[j] < removedEnd;
    if (!touched) return;
  }
  // Those wholly before the rewrite, then the new ones, then those after the
  // removed letters, shifted; as many as are kept, and the horizon comes
  // back to the first one left out. The stretch where new ones can start,
  // [firstNew, insertedEnd), is known now; after it, what was known beyond
  // the removed letters.
  std::size_t merged[2 * kKept + 1];
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < count && k.starts[i] < firstNew) merged[n++] = k.starts[i++];
  while (i < count && k.starts[i] < removedEnd) ++i;  // destroyed
  for (std::size_t j = 0; j < freshCount; ++j) merged[n++] = fresh[j];
  for (; i < count; ++i) merged[n++] = k.starts[i] - r.removed + r.inserted;
  std::size_t h = horizon == npos ? npos : horizon >= removedEnd ? horizon - r.removed + r.inserted : insertedEnd;
  if (n > kKept) {
    h = std::min(h, merged[kKept]);
    n = kKept;
  }
  for (std::size_t j = 0; j < n; ++j) k.starts[j] = merged[j];
  k.count = n;
  k.horizon = h;
  if (n == 0 && h == npos) SetLive(index, false);
}

// Each pattern up to date looks at the places where it could start anew.
// With many patterns, those whose first or last letter is nowhere near the
// rewrite are passed over at the cost of a look-up.
void IncrementalMatcher::ReplacedByRows(std::string_view work, std::size_t p, std::size_t removed,
                                        std::size_t inserted) {
  if (explored_ == 0) return;
  if (reach_ < fresh_) {
    // The patterns the last walk did not reach go stale from here on, but
    // for the next few below it.
    if (keptBelow_[reach_] < fresh_) GoStale();
    reach_ = fresh_;
  }
  if (!layers_.empty()) layers_.back().since.Then(p, p + removed, p + inserted);
  if (fresh_ != wayFresh_) {
    wayFresh_ = fresh_;
    std::fill(std::begin(ways_), std::end(ways_), Way::kUnknown);
  }
  const Way known = inserted < std::size(ways_) ? ways_[inserted] : Way::kUnknown;
  const Way way = known != Way::kUnknown ? known : ChooseWay(inserted);
  if (way == Way::kAutomaton)
    ReplacedByAutomaton(work, p, removed, inserted);
  else if (way == Way::kPattern && InPlace())
    ReplacedByPattern(work, Rewrite{p, removed, inserted});
}

void IncrementalMatcher::ReplacedByPattern(std::string_view work, const Rewrite& r) {
  const std::size_t insertedEnd = r.p + r.inserted;
  std::uint64_t near[4] = {~0ull, ~0ull, ~0ull, ~0ull};  // the letters near the rewrite
  if (fresh_ >= 16) {
    const std::size_t longest = longestAbove_[fresh_];
    const std::size_t from = r.p >= longest - 1 ? r.p - (longest - 1) : 0;
    const std::size_t to = std::min(work.size(), insertedEnd + longest - 1);
    near[0] = near[1] = near[2] = near[3] = 0;
    for (std::size_t j = from; j < to; ++j) {
      const auto c = static_cast<unsigned char>(work[j]);
      near[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
  }
  auto isNear = [&near](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (near[c >> 6] >> (c & 63)) & 1;
  };
  for (std::size_t i = 0; i < fresh_; ++i) {
    const std::size_t m = lengths_[i];
    if (m == 0) continue;
    const bool live = Live(i);
    const std::size_t firstNew = r.p + 1 >= m ? r.p + 1 - m : 0;
    if (live && known_[i].horizon <= firstNew) continue;  // new ones would lie past its horizon
    std::size_t fresh[kKept + 1];
    const std::string_view pattern = patterns_[i];
    const std::size_t count =
        isNear(pattern.front()) && isNear(pattern.back()) ? Around(i, work, firstNew, insertedEnd, fresh) : 0;
    if (!live) {
      if (count == 0) continue;
      known_[i].Nowhere();
      SetLive(i, true);
    }
    Update(i, r, fresh, count);
  }
}

// One pass of the automaton over the letters the new occurrences can cover.
void IncrementalMatcher::ReplacedByAutomaton(std::string_view work, std::size_t p, std::size_t removed,
                                             std::size_t inserted) {
  const Rewrite r{p, removed, inserted};
  const std::size_t longest = longestAbove_[fresh_];
  const std::size_t insertedEnd = r.p + r.inserted;
  ++stamp_;
  newlyFound_.clear();
  // New occurrences end at or after p and start before insertedEnd.
  const std::size_t from = r.p >= longest - 1 ? r.p - (longest - 1) : 0;
  const std::size_t to = std::min(work.size(), insertedEnd + longest - 1);
  automaton_.Scan(work.data(), from, to, r.p, insertedEnd, [&](std::int32_t pattern, std::size_t end) {
    const auto i = static_cast<std::size_t>(pattern);
    if (i < fresh_) Found(i, end + 1 - lengths_[i]);
  });
  UpdateFound(r);
}

// A small program's pattern (with last bit b) that is unsure from pos_[b]:
// searched on from there, up to its last possible start.
void IncrementalMatcher::Settle(int b, std::string_view work) {
  unsure_ &= ~(std::uint64_t{1} << b);
  const std::size_t from = pos_[b];
  const std::size_t limit = limit_[b];
  std::size_t q = npos;
  if (from < limit && from <= work.size()) {
    const std::size_t span = limit == npos ? npos : limit - from + backOf_[b];
    q = FindBytes(work.substr(from, span), patterns_[patternOfBit_[b]]);
  }
  if (q == npos) {
    Nowhere(b);
    return;
  }
  pos_[b] = from + q;
  at_ |= std::uint64_t{1} << b;
}

// A small program after work[p, p + removed) was replaced by `inserted`
// letters. A new occurrence of a pattern of m letters starts in
// [p + 1 - m, p + inserted) and so ends at or after p: one pass of the
// word-sized automaton from longest - 1 letters before p to as many after
// the inserted letters finds the first and the last of each pattern. Every
// occurrence that started in [p + 1 - m, p + removed) before was destroyed,
// and those after it moved by the change in length.
void IncrementalMatcher::ReplacedSmall(std::string_view work, std::size_t p, std::size_t removed,
                                       std::size_t inserted) {
  // Most steps of a walking marker keep the word's length: their pass has
  // nothing to move.
  if (removed == inserted)
    ReplacedSmallPass<true>(work, p, removed, inserted);
  else
    ReplacedSmallPass<false>(work, p, removed, inserted);
}

template <bool kSameLength>
void IncrementalMatcher::ReplacedSmallPass(std::string_view work, std::size_t p, std::size_t removed,
                                           std::size_t inserted) {
  const std::size_t insertedEnd = p + inserted;
  const std::size_t removedEnd = p + removed;
  const std::size_t from = p >= back_ ? p - back_ : 0;
  const std::size_t to = std::min(work.size(), insertedEnd + back_);
  const std::uint64_t starts = firstBits_;
  const std::uint64_t lastBits = lastBits_;
  const std::uint64_t* const bitsOf = bitsOf_.data();
  const char* const text = work.data();
  auto next = [&](std::uint64_t state, char c) {
    // A pattern's first bit is set whatever came before it (a bit shifted
    // into it from the pattern above is set anyway), so no mask is needed.
    return ((state << 1) | starts) & bitsOf[static_cast<unsigned char>(c)];
  };
  // Bit b of found: the pattern whose last bit it is occurs anew, its first
  // new occurrence ending at firstEnd[b], its last at lastEnd[b].
  std::uint64_t found = 0;
  std::size_t firstEnd[64], lastEnd[64];
  auto record = [&](std::uint64_t ends, std::size_t j) {
    for (std::uint64_t fresh = ends & ~found; fresh != 0; fresh &= fresh - 1) {
      const int b = std::countr_zero(fresh);
      firstEnd[b] = lastEnd[b] = j;
    }
    // A pattern found again in so few letters is rare: most passes skip this.
    for (std::uint64_t again = ends & found; again != 0; again &= again - 1) lastEnd[std::countr_zero(again)] = j;
    found |= ends;
  };
  std::uint64_t state = 0;
  std::size_t j = from;
  // Occurrences that end before p are known already; those that end in the
  // inserted letters are all new; of those that end after them, only those
  // long enough to start before their end.
  for (const std::size_t end = std::min(p, to); j < end; ++j) state = next(state, text[j]);
  for (const std::size_t end = std::min(insertedEnd, to); j < end; ++j) {
    state = next(state, text[j]);
    if (const std::uint64_t ends = state & lastBits) record(ends, j);
  }
  for (; j < to; ++j) {
    state = next(state, text[j]);
    if (const std::uint64_t ends = state & longerThan_[j + 1 - insertedEnd]) record(ends, j);
  }
  // Wraps when the word shrinks: added modulo 2^64.
  const std::size_t shift = kSameLength ? 0 : inserted - removed;
  // Every occurrence starts before the limit: those before the rewrite, the
  // new ones, and those after it, moved.
  auto limitAfter = [&](std::size_t limit, std::size_t firstNew, std::size_t lastNew) {
    if (!kSameLength && limit == npos) return limit;  // npos stays npos unmoved
    return limit > removedEnd ? limit + shift : std::max(std::min(limit, firstNew), lastNew);
  };
  // Worked on in registers: the stores to pos_ and limit_ could otherwise
  // alias them.
  std::uint64_t at = at_, unsure = unsure_;
  // The patterns found anew: nothing starts before the first new one but
  // what stands before the rewrite, and what stood after the removed
  // letters now stands after the inserted.
  std::uint64_t firstIsNew = 0;
  for (std::uint64_t todo = found; todo != 0; todo &= todo - 1) {
    const int b = std::countr_zero(todo);
    const std::size_t back = backOf_[b];
    const std::size_t firstNew = p >= back ? p - back : 0;
    limit_[b] = limitAfter(limit_[b], firstNew, lastEnd[b] + 1 - back);
    if (pos_[b] < firstNew) continue;  // its leftmost stands before the rewrite (npos: it occurred nowhere)
    pos_[b] = firstEnd[b] - back;
    firstIsNew |= std::uint64_t{1} << b;
  }
  // The others it knew of.
  for (std::uint64_t todo = (at | unsure) & ~found; todo != 0; todo &= todo - 1) {
    const int b = std::countr_zero(todo);
    const std::size_t back = backOf_[b];
    const std::size_t firstNew = p >= back ? p - back : 0;
    const std::size_t pos = pos_[b];
    const std::size_t limit = limit_[b];
    // Everything it knows lies wholly before the rewrite (what it knows
    // starts before its limit), or, the length unchanged, wholly after the
    // removed letters.
    if (limit <= firstNew || (kSameLength && pos >= removedEnd)) continue;
    const std::size_t newLimit = limitAfter(limit, firstNew, 0);
    limit_[b] = newLimit;
    if (pos < firstNew) continue;  // its leftmost stands before the rewrite
    if (pos >= removedEnd) {
      pos_[b] = pos + shift;  // after the rewrite: moved, and as sure as before
      continue;
    }
    // Its leftmost occurrence (or the place it was known to start from) was
    // among the letters destroyed: none starts before the end of the
    // inserted letters, and after it nothing is known but the limit.
    const std::uint64_t bit = std::uint64_t{1} << b;
    at &= ~bit;
    if (insertedEnd < newLimit) {
      pos_[b] = insertedEnd;
      unsure |= bit;
    } else {
      unsure &= ~bit;
      Nowhere(b);
    }
  }
  at |= firstIsNew;
  unsure &= ~firstIsNew;
  at_ = at;
  unsure_ = unsure;
}

void IncrementalMatcher::UpdateFound(const Rewrite& r) {
  for (std::size_t w = 0; w * 64 < fresh_; ++w) {
    for (std::uint64_t bits = live_[w]; bits != 0; bits &= bits - 1) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (i >= fresh_) break;
      if (lengths_[i] == 0) continue;
      const NewOccurrences& fresh = new_[i];
      Update(i, r, fresh.starts, fresh.stamp == stamp_ ? fresh.count : 0);
    }
  }
  // A pattern known to occur nowhere now occurs exactly where it was found.
  for (std::uint32_t i : newlyFound_) {
    KnownOnlyAt(known_[i], new_[i].starts, new_[i].count);
    SetLive(i, true);
  }
}

// The patterns below the last walk's reach go stale from here on, but for
// the next few, up to kFreshLetters of them: the walk is likely to reach
// them again soon.
void IncrementalMatcher::GoStale() {
  layers_.push_back(StaleGroup{keptBelow_[reach_], Covering{}});
  fresh_ = keptBelow_[reach_];
}

// How the patterns up to date look for new occurrences around a rewrite
// that puts in `inserted` letters. The choice holds while the same patterns
// are up to date, unless it waits for the automaton to pay for itself.
IncrementalMatcher::Way IncrementalMatcher::ChooseWay(std::size_t inserted) {
  bool lasting = true;
  const Way way = WayFor(inserted, lasting);
  if (lasting && inserted < std::size(ways_)) ways_[inserted] = way;
  return way;
}

IncrementalMatcher::Way IncrementalMatcher::WayFor(std::size_t inserted, bool& lasting) {
  const std::size_t longest = longestAbove_[fresh_];
  if (longest == 0) return Way::kNone;
  // What each way looks at: every place where a pattern up to date could
  // start anew (for a long one about as many letters), against every letter
  // around the rewrite at about twice the cost of a place (the word-sized
  // automaton: once).
  const std::size_t byPattern = lengthsAbove_[fresh_] + fresh_ * inserted;
  const std::size_t byAutomaton = 2 * (2 * longest + inserted);
  const OccurrenceSearch search = settings_.search;
  bool automaton = search == OccurrenceSearch::kByAutomaton || search == OccurrenceSearch::kByBits;
  if (search == OccurrenceSearch::kCheaper && byAutomaton < byPattern) {
    if (!built_) {
      // Built once the letters it would have saved pay for building it.
      const std::size_t letters = lengthsAbove_.back();
      overspent_ += byPattern - byAutomaton;
      if (letters <= kMaxAutomatonLetters && overspent_ >= 32 * letters && InPlace()) BuildAutomaton();
      lasting = built_ || letters > kMaxAutomatonLetters;  // else chosen afresh at every step until built
    }
    automaton = built_;
  }
  return automaton ? Way::kAutomaton : Way::kPattern;
}

}  // namespace divere
