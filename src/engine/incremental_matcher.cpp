#include "engine/incremental_matcher.h"

#include <algorithm>
#include <bit>

#include "engine/substitution.h"

namespace divere {

void IncrementalMatcher::SetPatterns(std::vector<std::string> patterns, MatcherSettings settings) {
  patterns_ = std::move(patterns);
  search_ = settings.search;
  automaton_.Build(patterns_, settings.denseLimit);
  const std::size_t n = patterns_.size();
  lengths_.resize(n);
  lengthsAbove_.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    lengths_[i] = patterns_[i].size();
    lengthsAbove_[i + 1] = lengthsAbove_[i] + lengths_[i];
  }
  known_.assign(n, Knowledge{});
  live_.assign((n + 63) / 64, 0);
  new_.assign(n, NewOccurrences{});
  stamp_ = 0;
  newlyFound_.clear();
  newlyFound_.reserve(n);
  explored_ = 0;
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
  const std::string& pattern = patterns_[index];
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

IncrementalMatcher::Hit IncrementalMatcher::First(std::string_view work) {
  auto hit = [this](std::size_t i) { return Hit{static_cast<int>(i), known_[i].count > 0 ? known_[i].starts[0] : npos}; };
  // Patterns already reached: only those that may still occur.
  for (std::size_t w = 0; w * 64 < explored_; ++w) {
    for (std::uint64_t bits = live_[w]; bits != 0; bits &= bits - 1) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (i >= explored_) break;
      if (known_[i].count > 0 || Probe(i, work)) return hit(i);
    }
  }
  // Then, one at a time, patterns the walk has not reached before.
  while (explored_ < patterns_.size()) {
    const std::size_t i = explored_++;
    known_[i] = Knowledge{};
    SetLive(i, true);
    if (Probe(i, work)) return hit(i);
  }
  return Hit{};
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
  if (k.horizon <= firstNew) return;
  const std::size_t removedEnd = r.p + r.removed;  // in the word before
  std::size_t kept = 0;                            // occurrences wholly before the rewrite: unchanged
  while (kept < k.count && k.starts[kept] + m <= r.p) ++kept;
  std::size_t after = kept;  // occurrences after the removed letters: shifted
  while (after < k.count && k.starts[after] < removedEnd) ++after;
  if (freshCount == 0 && after == kept && (r.removed == r.inserted || kept == k.count) && k.horizon == npos) {
    if (k.count == 0) SetLive(index, false);  // known to occur nowhere: no longer looked at
    return;                                   // none destroyed, none created, none moved
  }

  // The stretch where new ones can start, [firstNew, insertedEnd), is known
  // now; after it, what was known beyond the removed letters.
  const std::size_t insertedEnd = r.p + r.inserted;  // in the word after
  if (k.horizon != npos) k.horizon = k.horizon >= removedEnd ? k.horizon - r.removed + r.inserted : insertedEnd;
  std::size_t shifted[kKept];
  std::size_t shiftedCount = 0;
  for (std::size_t i = after; i < k.count; ++i) shifted[shiftedCount++] = k.starts[i] - r.removed + r.inserted;
  // New occurrences, then the shifted ones, after those kept; as many as
  // fit, and the horizon comes back to the first one left out.
  std::size_t n = kept;
  auto put = [&](std::size_t start) {
    if (n < kKept)
      k.starts[n++] = start;
    else if (start < k.horizon)
      k.horizon = start;
  };
  for (std::size_t j = 0; j < freshCount; ++j) put(fresh[j]);
  for (std::size_t j = 0; j < shiftedCount; ++j) put(shifted[j]);
  k.count = n;
  if (n == 0 && k.horizon == npos) SetLive(index, false);
}

// Each pattern reached so far looks at the places where it could start anew.
void IncrementalMatcher::ReplacedByPattern(std::string_view work, const Rewrite& r) {
  const std::size_t insertedEnd = r.p + r.inserted;
  for (std::size_t i = 0; i < explored_; ++i) {
    const std::size_t m = lengths_[i];
    if (m == 0) continue;
    const bool live = Live(i);
    const std::size_t firstNew = r.p + 1 >= m ? r.p + 1 - m : 0;
    if (live && known_[i].horizon <= firstNew) continue;  // new ones would lie past its horizon
    std::size_t fresh[kKept + 1];
    std::size_t count = 0;
    const char* pattern = patterns_[i].data();
    const std::size_t end = work.size() >= m ? std::min(insertedEnd, work.size() - m + 1) : 0;
    for (std::size_t s = firstNew; s < end && count <= kKept; ++s) {
      std::size_t j = 0;
      while (j < m && work[s + j] == pattern[j]) ++j;
      if (j == m) fresh[count++] = s;
    }
    if (!live) {
      if (count == 0) continue;
      known_[i] = Knowledge{npos, 0, {}};
      SetLive(i, true);
    }
    Update(i, r, fresh, count);
  }
}

// One pass of the automaton over the letters the new occurrences can cover.
void IncrementalMatcher::ReplacedByAutomaton(std::string_view work, const Rewrite& r) {
  const std::size_t longest = automaton_.Longest();
  const std::size_t insertedEnd = r.p + r.inserted;
  ++stamp_;
  newlyFound_.clear();
  // New occurrences end at or after p and start before insertedEnd.
  const std::size_t from = r.p >= longest - 1 ? r.p - (longest - 1) : 0;
  const std::size_t to = std::min(work.size(), insertedEnd + longest - 1);
  automaton_.Scan(work.data(), from, to, r.p, [&](std::int32_t pattern, std::size_t end) {
    const auto i = static_cast<std::size_t>(pattern);
    if (i >= explored_) return;
    const std::size_t start = end + 1 - lengths_[i];
    if (start >= insertedEnd) return;  // wholly after the inserted letters: not new
    NewOccurrences& fresh = new_[i];
    if (fresh.stamp != stamp_) {
      fresh.stamp = stamp_;
      fresh.count = 0;
      if (!Live(i)) newlyFound_.push_back(static_cast<std::uint32_t>(i));
    }
    if (fresh.count <= kKept) fresh.starts[fresh.count++] = start;
  });

  for (std::size_t w = 0; w * 64 < explored_; ++w) {
    for (std::uint64_t bits = live_[w]; bits != 0; bits &= bits - 1) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (i >= explored_) break;
      if (lengths_[i] == 0) continue;
      const NewOccurrences& fresh = new_[i];
      Update(i, r, fresh.starts, fresh.stamp == stamp_ ? fresh.count : 0);
    }
  }
  // A pattern known to occur nowhere now occurs exactly where the scan found it.
  for (std::uint32_t i : newlyFound_) {
    known_[i] = Knowledge{npos, 0, {}};
    Update(i, r, new_[i].starts, new_[i].count);
    SetLive(i, true);
  }
}

void IncrementalMatcher::Replaced(std::string_view work, std::size_t p, std::size_t removed, std::size_t inserted) {
  const std::size_t longest = automaton_.Longest();
  if (explored_ == 0 || longest == 0) return;
  const Rewrite r{p, removed, inserted};
  // What each way looks at: every place where a pattern reached so far could
  // start anew, against every letter around the rewrite at about twice the
  // cost of a place.
  const std::size_t byPattern = lengthsAbove_[explored_] + explored_ * inserted;
  const std::size_t byAutomaton = 2 * (2 * longest + inserted);
  const bool automaton = search_ == OccurrenceSearch::kCheaper ? byAutomaton < byPattern
                                                              : search_ == OccurrenceSearch::kByAutomaton;
  if (automaton)
    ReplacedByAutomaton(work, r);
  else
    ReplacedByPattern(work, r);
}

}  // namespace divere
