#pragma once
// Selecting the substitution that fires next: the first row from the top that
// applies to the work string.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/incremental_matcher.h"
#include "engine/rule_source.h"
#include "engine/substitution.h"

namespace divere {

// Reads every row afresh. Returns the row number and its substitution in
// `found`, or -1 when no row applies (then `found` means nothing).
int FindRule(const RuleSource& rows, std::string_view work, Substitution& found);

// What fires next, and where.
struct Selection {
  int Row = -1;                        // the table row, or -1 when no row applies
  const Substitution* Rule = nullptr;  // owned by the finder; valid until its next Select
  std::size_t Position = std::string_view::npos;  // the leftmost occurrence; npos: in front
};

// The same selection for the run loop, which calls it once per step. The
// parsed rows are kept while the table's revision stays the same, read in
// place: the table must stay alive while the finder works on it. What
// is known of each row's occurrences is kept while the word changes only by
// Rewrite: a step then costs what the rewrite changed. Any other change of
// the word (an edit, a load) must come with a new `workRevision`; the finder
// then starts afresh, so every edit takes effect at the next Select.
class RuleFinder {
 public:
  RuleFinder() = default;
  // Tests choose how the matcher looks for new occurrences.
  explicit RuleFinder(MatcherSettings settings) : settings_(settings) {}

  // Inline: the run loop calls it at every step.
  Selection Select(const RuleSource& rows, std::string_view work, std::uint64_t workRevision) {
    if (source_ != &rows || tableRevision_ != rows.Revision()) Parse(rows);
    if (!Tracks(work, workRevision)) TakeUpWord(work, workRevision);
    return SelectTracked(work);
  }

  // Whether the finder knows `work` as it is, read from `rows` as they are:
  // nothing but Rewrite has changed either since the last Select.
  bool Tracking(const RuleSource& rows, std::string_view work, std::uint64_t workRevision) const {
    return Parsed(rows) && Tracks(work, workRevision);
  }
  // Select for a word and a table that Tracking found known.
  [[gnu::always_inline]] Selection SelectTracked(std::string_view work) {
    const IncrementalMatcher::Hit hit = matcher_.First(work);
    selectionPending_ = hit.index >= 0;
    if (hit.index < 0) return Selection{};
    ParsedRow& c = candidates_[static_cast<std::size_t>(hit.index)];
    return Selection{c.row, c.rule != nullptr ? c.rule : MakeRule(c), hit.position};
  }

  // Where the last selection acts on `work` now: where Select found it, or,
  // when the word has been replaced since, where the pattern stands now
  // (npos: the replacement goes in front).
  std::size_t PositionNow(const Selection& s, std::string_view work, std::uint64_t workRevision) const {
    return PlaceNow(s, work, workRevision).position;
  }

  // Performs the last selection on `work` (a std::string or a WorkText) at
  // PositionNow and keeps what is known of the word up to date.
  template <class Word>
  void Rewrite(Word& work, const Selection& s, std::uint64_t workRevision) {
    const Place place = PlaceNow(s, work, workRevision);
    Rewrite(work, s, place);
  }

  // PositionNow, and whether the finder still knows the word there: for a
  // caller that needs the position before the rewrite and performs it with
  // the word unchanged in between.
  struct Place {
    std::size_t position;
    bool tracked;
  };
  Place PlaceNow(const Selection& s, std::string_view work, std::uint64_t workRevision) const {
    const bool tracked = Current(work, workRevision);
    return {tracked ? s.Position : MatchPosition(*s.Rule, work), tracked};
  }
  template <class Word>
  [[gnu::always_inline]] void Rewrite(Word& work, const Selection& s, const Place& place) {
    selectionPending_ = false;
    const std::size_t at = place.position;
    const std::size_t removed = at == std::string_view::npos ? 0 : s.Rule->Pattern.size();
    divere::Rewrite(work, *s.Rule, at);
    Rewritten(work, place.tracked, at == std::string_view::npos ? 0 : at, removed, s.Rule->Replacement.size());
  }

  // Replaces work[p, p + removed) by `text` (a step undone) and keeps what is
  // known of the word up to date.
  template <class Word>
  void Replace(Word& work, std::size_t p, std::size_t removed, std::string_view text, std::uint64_t workRevision) {
    const bool tracked = Tracks(work, workRevision);
    selectionPending_ = false;
    work.replace(p, removed, text);
    Rewritten(work, tracked, p, removed, text.size());
  }

  // Counts the readings of a table: selections made under the same count
  // come from the same rows. Parsed tells whether `rows` is the table read
  // last and unchanged since.
  std::uint64_t Generation() const { return generation_; }
  bool Parsed(const RuleSource& rows) const { return source_ == &rows && tableRevision_ == rows.Revision(); }
  // The table's RowCount at its last reading: every selection since names a
  // row below it, even when the table has lost rows since.
  int RowCountRead() const { return rowCountRead_; }

 private:
  [[gnu::noinline]] void Parse(const RuleSource& rows);
  void Rewritten(std::string_view work, bool tracked, std::size_t p, std::size_t removed, std::size_t inserted) {
    if (!tracked) {
      tracking_ = false;
      return;
    }
    matcher_.Replaced(work, p, removed, inserted);
    length_ = work.size();
  }
  bool Tracks(std::string_view work, std::uint64_t workRevision) const {
    return tracking_ && workRevision == workRevision_ && work.size() == length_;
  }
  // The last selection is still the one to perform where Select found it.
  bool Current(std::string_view work, std::uint64_t workRevision) const {
    return selectionPending_ && Tracks(work, workRevision);
  }

  // A row as it stands in the table's cells; its Substitution is made the
  // first time the row is selected, and kept until the table is read again.
  struct ParsedRow {
    int row;
    bool terminal;
    std::string_view pattern;
    std::string_view replacement;
    const Substitution* rule;
  };
  // The cold paths of Select, out of line: a row's Substitution made, a
  // word taken up afresh.
  [[gnu::noinline]] const Substitution* MakeRule(ParsedRow& c);
  [[gnu::noinline]] void TakeUpWord(std::string_view work, std::uint64_t workRevision);

  MatcherSettings settings_;
  const RuleSource* source_ = nullptr;
  std::uint64_t tableRevision_ = 0;
  std::uint64_t generation_ = 0;
  int rowCountRead_ = 0;
  // Only rows that can ever fire, top to bottom: not a row whose pattern and
  // replacement are both empty, not a row whose pattern an earlier row has,
  // and nothing below the first row with an empty pattern.
  std::vector<ParsedRow> candidates_;
  std::deque<Substitution> rules_;  // the rows selected since the last reading, never moved
  // Patterns of at most this many letters in all are copied for the matcher.
  static constexpr std::size_t kCopiedPatternLetters = std::size_t{64} << 10;
  std::string patternCopy_;  // reserved once per reading, so the matcher's views stay valid
  IncrementalMatcher matcher_;
  // The word the matcher knows: its revision and its length (a cheap check
  // against a host that changed the word without a new revision).
  bool tracking_ = false;
  std::uint64_t workRevision_ = 0;
  std::size_t length_ = 0;
  bool selectionPending_ = false;  // Select found a row that no Rewrite has performed yet
};

}  // namespace divere
