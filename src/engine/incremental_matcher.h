#pragma once
// Which of a list of patterns comes first in the work string, and where its
// leftmost occurrence stands, kept up to date through the run's rewrites.
//
// For every pattern the matcher remembers its first few occurrences and a
// horizon before which it knows them all ("none to the end" included). A
// rewrite of [p, p + removed) by `inserted` letters destroys the occurrences
// that overlap the removed letters, shifts those after them, and can create
// new ones only where they touch an inserted letter or the join: starting in
// [p - m + 1, p + inserted - 1] for a pattern of m letters. Those few places
// are all it looks at, so a step costs what the rewrite changed, not the
// word's length.
//
// Only the patterns that the walk from the top reached at the last step are
// kept up to date: those of the rows below the row that fired go stale. For
// them the matcher keeps one covering edit per group that went stale at the
// same step (the letters [lo, oldHi) of the word then are now [lo, newHi)),
// and brings a pattern up to date from it only when the walk reaches it
// again. So a step costs nothing for the rows below the one that fires,
// however many there are.
//
// A small program (at most 64 letters in its patterns) keeps less and does
// less per step: see bits_ below.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pattern_automaton.h"

namespace divere {

// How new occurrences are looked for after a rewrite: pattern by pattern
// (cheap for a few patterns), or in one pass of the multi-pattern automaton
// over the letters around the rewrite (cheap for many). A small program
// (at most 64 letters in its patterns) has its automaton as one machine
// word, each pattern's letters a run of bits, which a pass advances by a
// shift and two masks per letter. kCheaper takes the word-sized automaton
// wherever the program is small enough, else picks per step, and builds the
// automaton only once it has paid for itself; the others are for tests
// (kByBits: as kCheaper for a small program, else the automaton).
enum class OccurrenceSearch { kCheaper, kByPattern, kByAutomaton, kByBits };

struct MatcherSettings {
  OccurrenceSearch search = OccurrenceSearch::kCheaper;
  std::size_t denseLimit = PatternAutomaton::kDenseLimit;
  // Patterns of at least this many letters are looked for around a rewrite
  // with a search linear in the letters, shorter ones place by place.
  std::size_t linearFrom = 8;
  // A stale pattern is brought up to date exactly when the letters its
  // group's covering edit can touch are at most this many; past that, what
  // it knew from the edit on is dropped and searched again when needed.
  std::size_t exactCatchUp = 4096;
};

class IncrementalMatcher {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  // The automaton is never built for patterns of more letters than this in
  // all: past it the pattern-by-pattern search, whose cost per row is that of
  // one search of the letters around the rewrite, stays within the memory a
  // few times the program's own.
  static constexpr std::size_t kMaxAutomatonLetters = std::size_t{1} << 18;

  struct Hit {
    int index = -1;               // the first pattern (in list order) that occurs; -1: none
    std::size_t position = npos;  // its leftmost occurrence; npos for an empty pattern
  };

  // Takes a new list of patterns, none of them twice. An empty pattern
  // stands for a row that fires at every step, so it may only come last.
  // The matcher reads the patterns where they are, so they must outlive it
  // or the next SetPatterns; where they may change in the meantime,
  // `inPlace` says whether they still stand (asked before Replaced reads
  // them: when they do not, it forgets the word instead). Forgets the word.
  void SetPatterns(std::vector<std::string_view> patterns, MatcherSettings settings = {},
                   std::function<bool()> inPlace = {});

  // Forgets everything known of the word: the next First searches afresh.
  void Forget() {
    explored_ = fresh_ = reach_ = 0;
    layers_.clear();
    at_ = 0;
    unsure_ = lastBits_;
    std::fill(std::begin(pos_), std::end(pos_), std::size_t{0});
    std::fill(std::begin(limit_), std::end(limit_), npos);
  }

  // The first pattern that occurs in `work` and where. Searches a pattern's
  // unexplored part, or brings a stale pattern up to date, only when the walk
  // from the top reaches it.
  [[gnu::always_inline]] Hit First(std::string_view work) {
    if (bits_) return FirstSmall(work);
    // The usual step: the first pattern that may occur is up to date and
    // known to occur.
    for (std::size_t w = 0; w * 64 < fresh_; ++w) {
      if (live_[w] == 0) continue;
      const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(live_[w]));
      if (i < fresh_ && known_[i].count > 0) {
        reach_ = i + 1;
        return Hit{static_cast<int>(i), known_[i].starts[0]};
      }
      break;
    }
    return FirstFromTop(work);
  }

  // Brings what is known up to date after work[p, p + removed) of the word
  // that First or the last Replaced saw was replaced by `inserted` letters;
  // `work` is the word after the rewrite. Patterns below the last hit of
  // First go stale.
  void Replaced(std::string_view work, std::size_t p, std::size_t removed, std::size_t inserted) {
    if (bits_)
      ReplacedSmall(work, p, removed, inserted);
    else
      ReplacedByRows(work, p, removed, inserted);
  }

 private:
  // How many occurrences of a pattern are remembered.
  static constexpr std::size_t kKept = 4;
  // Below the last pattern the walk reached, the next ones whose letters
  // (plus one each) add up to at most this many are kept up to date too:
  // bringing a short pattern up to date later costs more than keeping it,
  // and this few cost a bounded amount per step.
  static constexpr std::size_t kFreshLetters = 48;

  // What is known of one pattern's occurrences: every occurrence that
  // starts before `horizon` is in `starts` (in order, all before the
  // horizon); horizon npos: every occurrence in the word is.
  struct Knowledge {
    std::size_t horizon = 0;
    std::size_t count = 0;
    std::size_t starts[kKept];
    // Known to occur nowhere in the word.
    void Nowhere() {
      horizon = npos;
      count = 0;
    }
  };
  // The occurrences a rewrite created, in order; one more than is kept, so
  // the horizon can be set where the kept ones end.
  struct NewOccurrences {
    std::uint64_t stamp = 0;
    std::size_t count = 0;
    std::size_t starts[kKept + 1];
  };
  struct Rewrite {
    std::size_t p, removed, inserted;
  };
  // One edit covering a run of rewrites: the letters [lo, oldHi) of the word
  // before them are the letters [lo, newHi) after. lo npos: no change.
  struct Covering {
    std::size_t lo = npos, oldHi = 0, newHi = 0;
    void Then(std::size_t p, std::size_t oldEnd, std::size_t newEnd);
  };
  // Patterns [begin, the next older group's begin, or explored_ for the
  // oldest) went stale at the same step; `since` covers every rewrite after it.
  struct StaleGroup {
    std::size_t begin;
    Covering since;
  };

  Hit FirstFromTop(std::string_view work);
  bool Probe(std::size_t index, std::string_view work);
  void Update(std::size_t index, const Rewrite& r, const std::size_t* fresh, std::size_t freshCount);
  // The first few occurrences of pattern `index` starting in [from, to), in
  // order, at most kKept + 1.
  std::size_t Around(std::size_t index, std::string_view work, std::size_t from, std::size_t to,
                     std::size_t* found) const;
  std::size_t AroundLong(std::size_t index, std::string_view work, std::size_t from, std::size_t to,
                         std::size_t* found) const;
  void CatchUp(std::size_t index, std::string_view work);
  void GoStale();
  // How Replaced looks for new occurrences: not yet chosen, no pattern up to
  // date, or one of the ways.
  enum class Way : std::uint8_t { kUnknown, kNone, kAutomaton, kPattern };
  Way ChooseWay(std::size_t inserted);
  // `lasting`: the choice holds while the same patterns are up to date.
  Way WayFor(std::size_t inserted, bool& lasting);
  void ReplacedByPattern(std::string_view work, const Rewrite& r);
  void ReplacedByAutomaton(std::string_view work, std::size_t p, std::size_t removed, std::size_t inserted);
  // A small program: see bits_.
  [[gnu::always_inline]] Hit FirstSmall(std::string_view work) {
    for (;;) {
      const std::uint64_t candidates = at_ | unsure_;
      if (candidates == 0) return empty_ >= 0 ? Hit{empty_, npos} : Hit{};
      const int b = std::countr_zero(candidates);
      if ((at_ >> b) & 1) return Hit{patternOfBit_[b], pos_[b]};
      Settle(b, work);
    }
  }
  void Settle(int b, std::string_view work);
  void Nowhere(int b) {
    pos_[b] = npos;
    limit_[b] = 0;
  }
  void ReplacedSmall(std::string_view work, std::size_t p, std::size_t removed, std::size_t inserted);
  // kSameLength: removed == inserted, so nothing after the rewrite moves.
  template <bool kSameLength>
  void ReplacedSmallPass(std::string_view work, std::size_t p, std::size_t removed, std::size_t inserted);
  // Replaced for a program that is not small.
  void ReplacedByRows(std::string_view work, std::size_t p, std::size_t removed, std::size_t inserted);
  // Records a new occurrence found by the automaton.
  void Found(std::size_t index, std::size_t start) {
    NewOccurrences& fresh = new_[index];
    if (fresh.stamp != stamp_) {
      fresh.stamp = stamp_;
      fresh.count = 0;
      if (!Live(index)) newlyFound_.push_back(static_cast<std::uint32_t>(index));
    }
    if (fresh.count <= kKept) fresh.starts[fresh.count++] = start;
  }
  // Every pattern up to date, given the occurrences Found since stamp_ moved.
  void UpdateFound(const Rewrite& r);
  bool Live(std::size_t index) const { return (live_[index / 64] >> (index % 64)) & 1; }
  void SetLive(std::size_t index, bool live);
  void BuildAutomaton();
  // The patterns still stand where SetPatterns found them; forgets the word when not.
  bool InPlace() {
    if (!inPlace_ || inPlace_()) return true;
    Forget();
    return false;
  }

  std::vector<std::string_view> patterns_;
  std::function<bool()> inPlace_;
  std::vector<std::size_t> lengths_;       // the patterns' lengths, looked up at every step
  std::vector<std::size_t> lengthsAbove_;  // lengthsAbove_[i]: the sum of lengths_[0 .. i - 1]
  std::vector<std::size_t> longestAbove_;  // longestAbove_[i]: the longest of lengths_[0 .. i - 1]
  std::vector<std::size_t> keptBelow_;     // after a walk that reached [0, r): [0, keptBelow_[r]) stay up to date
  MatcherSettings settings_;
  PatternAutomaton automaton_;
  bool built_ = false;  // automaton_ holds patterns_
  // Letters the pattern-by-pattern search looked at where the automaton
  // would have looked at fewer, while it is not built: it is built once they
  // pass what building it costs.
  std::size_t overspent_ = 0;

  std::vector<Knowledge> known_;
  // Bit i: pattern i may occur (it knows an occurrence or has a horizon).
  std::vector<std::uint64_t> live_;
  // Patterns [0, explored_) were reached by First since the word was last
  // forgotten; the others hold the starting knowledge (nothing known), which
  // no rewrite changes, and are left alone. Of those reached, [0, fresh_)
  // are up to date, and the rest went stale in the groups of layers_ (the
  // newest last, beginning at fresh_). The last First looked at [0, reach_).
  std::size_t explored_ = 0;
  std::size_t fresh_ = 0;

  std::size_t reach_ = 0;
  std::vector<StaleGroup> layers_;

  // How Replaced looks for new occurrences with wayFresh_ patterns up to
  // date, by the number of letters put in.
  std::size_t wayFresh_ = npos;
  Way ways_[8] = {};

  // A small program (bits_; at most 64 letters in its patterns, so at most
  // 64 patterns that are not empty) keeps for each pattern only where its
  // leftmost occurrence stands, or a place before which none starts, under
  // the bit b that stands for its last letter (the bits go in the patterns'
  // order, so the lowest one set is the first pattern):
  //   bit b of at_:     its leftmost occurrence starts at pos_[b];
  //   bit b of unsure_: none starts before pos_[b], and after it nothing is known;
  //   neither:          it occurs nowhere (pos_[b] npos, limit_[b] 0).
  // A rewrite is followed by one pass of the word-sized automaton over the
  // letters around it, which gives every pattern's first new occurrence at
  // once; a pattern whose leftmost occurrence the rewrite destroyed, with
  // none new, becomes unsure from the end of the inserted letters, and is
  // searched on from there only when the walk from the top reaches it. A
  // bound on where its occurrences can start (limit_), kept from the same
  // pass, tells at once when the one destroyed was the last.
  // The automaton: each pattern's letters are a run of bits, the patterns in
  // order from bit 0; a bit is set in the state after a letter when the
  // pattern's letters up to the one it stands for end there.
  bool bits_ = false;
  std::vector<std::uint64_t> bitsOf_;           // by letter: the bits that stand for it
  std::uint64_t firstBits_ = 0, lastBits_ = 0;  // each pattern's first and last letter
  std::uint8_t patternOfBit_[64] = {};
  std::uint8_t backOf_[64] = {};  // at a pattern's last bit: its letters but one
  // longerThan_[k]: the last bits of the patterns of more than k letters.
  std::uint64_t longerThan_[64] = {};
  std::size_t back_ = 0;  // the longest pattern's letters but one
  int empty_ = -1;        // the empty pattern's index, which stands last; -1: none
  std::uint64_t at_ = 0, unsure_ = 0;
  std::size_t pos_[64] = {};
  // Every occurrence of the pattern starts before limit_[b] (npos: not
  // known), and so does pos_[b] of a pattern in at_ or unsure_.
  std::size_t limit_[64] = {};

  // What the last automaton pass found: valid where the stamp is stamp_.
  // Sized when an automaton is made.
  std::vector<NewOccurrences> new_;
  std::uint64_t stamp_ = 0;
  std::vector<std::uint32_t> newlyFound_;  // patterns it found that occurred nowhere before
};

}  // namespace divere
