#pragma once
// The record of a run: every step since the protocol was cleared, kept in
// bounded memory whatever the number of steps and the word's length.
//
// A step follows from the word before it and the table: its row is the
// first that applies, its position the pattern's leftmost occurrence. So the
// record keeps only what cannot be recomputed:
//  - checkpoints: the word before some steps; always before the first step
//    and before the first step after an edit of the word or the table (a
//    break), and otherwise every `spacing` steps;
//  - the rows that fired between two breaks (a segment), each with the
//    substitution it had then;
//  - for the most recent steps, eight bytes each: which substitution fired
//    and where, so that the steps in view and the steps just made need no
//    search.
// The word before any step is found by replaying from the checkpoint before
// it: a step with its eight bytes is rewritten where it acted; an older one
// is selected again among the segment's rows, in row order. Those are the
// only rows that fired between the breaks, so the first of them that
// applies is the first row of the table that applied.
//
// A long word is not copied to be replayed: the replay borrows the
// checkpoint's own word while every step after it keeps its eight bytes,
// and goes back and forth on it by doing and undoing steps. The word goes
// back to its checkpoint, undone to it, before the steps' bytes or the
// checkpoint are let go, or when the replay needs another checkpoint. So
// the steps in view at the end of a run of a 32 MB word cost no copy of it.
//
// A checkpoint of a long word is a copy of it: where the steps change a few
// letters, replaying them costs far less than the copy, so checkpoints of
// such a word stand further apart than `spacing` steps, once replaying the
// steps since the last would cost several copies of the word.
//
// When the record would pass its budget, older steps lose their eight
// bytes, and then every other checkpoint between breaks goes and the
// spacing doubles. Only a word that alone takes more than the budget, or
// breaks so many that their checkpoints do, stop the recording; the steps
// are still counted.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/substitution.h"
#include "engine/work_text.h"
#include "protocol/protocol_lines.h"

namespace divere {

class StepRecord {
 public:
  static constexpr std::size_t kBudget = std::size_t{256} << 20;
  static constexpr std::size_t npos = std::string_view::npos;

  struct Limits {
    std::size_t Budget = kBudget;          // bytes for the whole record
    std::size_t RecentBytes = kBudget / 4;  // of which at most this for the recent steps' eight bytes
    std::uint64_t Spacing = 1u << 16;       // steps between checkpoints at the start
    std::size_t ChunkSteps = 1u << 16;      // recent steps are kept and let go in blocks of this many (rounded up to a power of two)
    std::size_t BorrowFrom = 1u << 20;      // words of this length and longer are replayed without a copy
  };

  // One step as the record knows it.
  struct Step {
    int Row = -1;
    const Substitution* Rule = nullptr;  // valid until the record is cleared
    std::size_t Position = npos;         // where the pattern stood; npos: the replacement went in front
  };

  StepRecord() : StepRecord(Limits{}) {}
  explicit StepRecord(const Limits& limits);
  StepRecord(const StepRecord&) = delete;
  StepRecord& operator=(const StepRecord&) = delete;

  // Forgets every step and gives the memory back.
  void Clear();
  // Other limits, for a record that starts afresh.
  void SetLimits(const Limits& limits);
  // Records a step: row `row`, read as `s`, rewrites `workBefore` at
  // `position` (npos: in front). `continues`: the word is the one the
  // previous step left and the table has not changed since (a substitution
  // passed again for a row, as the same object, reads as before); otherwise (and
  // for a word of another length than the last step left) the step begins
  // a segment. After recording stopped, only counts the step.
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position, bool continues) {
    if (!continues || !AddUsualStep(row, s, workBefore, position)) AddStepAnew(row, s, workBefore, position, continues);
  }
  // AddStep for a step that AddUsualStep did not take.
  void AddStepAnew(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
                   bool continues);
  // The usual step of a run, recorded inline: it continues the word the
  // last step left, its pattern stands where it rewrites (or its
  // replacement goes in front), its row reads as at its last step in the
  // segment, and it needs no new chunk and no checkpoint. Returns false,
  // having changed nothing, for any other step. The record's size stays the
  // same, so it stays within its budget.
  [[gnu::always_inline]] bool AddUsualStep(int row, const Substitution& s, std::string_view workBefore,
                                           std::size_t position) {
    const bool front = position == npos;
    const std::size_t length = workBefore.size(), m = front ? 0 : s.Pattern.size();
    if (length != lengthAfter_ || (!front && (position > length || m > length - position)) ||
        recorded_ != nextStep_ || next_ == chunkEnd_ || !firesValid_ || breakNext_ || !Recording() ||
        segments_.empty())
      return false;
    const Segment& seg = segments_.back();
    const auto r = static_cast<std::size_t>(std::max(row, 0));
    if (r >= seg.sources.size() || seg.sources[r] != &s || r >= fires_.size()) return false;
    if (recorded_ - lastCheckpoint_ >= spacing_ && replayCost_ >= kReplayPerCopy * length) return false;
    if (!front && !SameLetters(workBefore.data() + position, s.Pattern)) return false;
    ++steps_;
    // As AddStepAnew counts it: a rewrite in place moves its letters, any other the rest of the word.
    replayCost_ += kStepReplayCost + (front ? length : s.Replacement.size() == m ? m : length - position);
    *next_++ = EntryOf(static_cast<std::uint32_t>(seg.byRow[r]), position);
    ++nextStep_;
    ++recorded_;
    ++fires_[r];
    lengthAfter_ = length - m + s.Replacement.size();
    return true;
  }
  // Takes back the newest step (for a step back).
  void RemoveLastStep();

  // Steps performed since Clear, recorded or not.
  std::uint64_t StepCount() const { return steps_; }
  // Steps the record holds: 0 .. Recorded()-1.
  std::uint64_t Recorded() const { return recorded_; }
  bool Recording() const { return stopReason_.empty(); }
  // Why recording stopped (CP1251), empty while it goes on.
  const std::string& StopReason() const { return stopReason_; }
  // Bytes the record holds, as its budget counts them.
  std::size_t Bytes() const { return checkpointBytes_ + recentBytes_ + ruleBytes_; }
  std::size_t CheckpointCount() const { return checkpoints_.size(); }
  std::uint64_t Spacing() const { return spacing_; }
  // The first step that still has its eight bytes.
  std::uint64_t RecentFrom() const { return recentFrom_; }

  // Step `i` while it has its eight bytes; nothing otherwise.
  std::optional<Step> RecentStep(std::uint64_t i) const;
  // Whether step `i` (< Recorded()) begins a segment: the word or the table
  // may have been edited just before it.
  bool BeginsSegment(std::uint64_t i) const { return SegmentOf(i).first == i; }

  // Step `i` (< Recorded()) and the word before it, which stays until the
  // record is read or changed again. Steps read in ascending order cost one
  // replayed step each.
  Step Locate(std::uint64_t i, std::string_view& word);
  // The word before step `i`, or, for i == Recorded() > 0, after the last
  // step; it stays until the record is read or changed again.
  std::string_view WordBefore(std::uint64_t i);
  // The step of the last checkpoint at or before step `i`: replaying from
  // there reaches step `i` without going back further.
  std::uint64_t CheckpointAtOrBefore(std::uint64_t i) const;
  // The two protocol lines of step `i`, as the protocol shows them.
  void StepLines(std::uint64_t i, std::string& ruleLine, std::string& workLine, TInfo& info);

  // How often each row fired in the steps before step `i` (<= Recorded()),
  // by row number. Costs a replay from the checkpoint before it, as the word
  // does, and leaves the word before step `i` ready for At and Locate.
  std::vector<std::uint64_t> FiresBefore(std::uint64_t i);
  // Drops every step from step `n` (<= StepCount()) on, as many step backs
  // would, but at once: the steps' eight bytes, the checkpoints after it and
  // the segments that begin after it go; recording stopped before `n` goes
  // on from there. The next step begins a segment where steps of a later
  // segment were dropped: the table it reads may not be the one of step `n`.
  void TruncateTo(std::uint64_t n);

 private:
  struct Entry {
    std::uint32_t rule;
    std::uint32_t position;  // kFront: in front
  };
  static constexpr std::uint32_t kFront = 0xFFFFFFFFu;
  static Entry EntryOf(std::uint32_t rule, std::size_t position) {
    return Entry{rule, position == npos ? kFront : static_cast<std::uint32_t>(position)};
  }
  // What replaying a step costs besides moving letters, in bytes moved.
  static constexpr std::uint64_t kStepReplayCost = 64;
  // Replaying from a checkpoint may cost this many copies of its word.
  static constexpr std::uint64_t kReplayPerCopy = 4;
  // Whether the letters at `at` are `pattern`'s; a short pattern without a call.
  [[gnu::always_inline]] static bool SameLetters(const char* at, std::string_view pattern) {
    if (pattern.size() > 8) return std::memcmp(at, pattern.data(), pattern.size()) == 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
      if (at[i] != pattern[i]) return false;
    return true;
  }
  struct Rule {
    int row;
    Substitution s;
  };
  struct Segment {
    std::uint64_t first;              // its first step
    std::vector<std::uint32_t> rules;  // rule indices, by row
    std::vector<std::int32_t> byRow;   // row -> rule index, -1: none
    std::vector<const Substitution*> sources;  // row -> the caller's substitution it came from
  };
  struct Checkpoint {
    std::string word;  // empty while the replay borrows it
    std::size_t length;
    bool mandatory;  // before a segment's first step
    // How often rows had fired before it, as (row, count): before a
    // segment, every row that had; otherwise the rows of its segment, the
    // others being as before the segment.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> fires;
  };
  static std::size_t Weight(const Checkpoint& c);

  void Stop(std::string why);
  std::string BudgetText() const;
  // Forgets the newest recorded step.
  void TakeBack();
  void EraseLastCheckpoint();
  // The rule index of `s` fired as `row` in `seg`.
  std::uint32_t Intern(Segment& seg, int row, const Substitution& s, bool& conflict);
  void BeginSegment(std::string_view word);
  // Writes step recorded_'s entry, and where the next one goes for AddUsualStep.
  void PushEntry(std::uint32_t rule, std::size_t position);
  void PopEntry();
  const Entry* EntryAt(std::uint64_t i) const;
  void PutCheckpoint(std::uint64_t at, std::string_view word, bool mandatory);
  // Brings the record back within its budget; false when it cannot.
  bool Fit();
  const Segment& SegmentOf(std::uint64_t i) const;
  Step Select(const Segment& seg, std::string_view word) const;
  // Replays up to the word before step `i` into cache_.
  void ReplayTo(std::uint64_t i);
  // Undoes step cacheStep_ - 1 on cache_.
  void UndoCached();
  // Whether the steps from `from` on can be undone from their eight bytes.
  bool Undoable(std::uint64_t from) const;
  // Gives the borrowed word back to its checkpoint; the replay has no word.
  void GiveBack();
  // Before the steps from `step` on lose their eight bytes.
  void ForgettingBefore(std::uint64_t step);
  std::map<std::uint64_t, Checkpoint>::iterator EraseCheckpoint(std::map<std::uint64_t, Checkpoint>::iterator it);
  Step StepAt(std::uint64_t i);

  Limits limits_;
  std::size_t chunk_;  // entries per chunk, a power of two
  int chunkShift_;     // its logarithm
  std::uint64_t steps_ = 0;
  std::uint64_t recorded_ = 0;
  std::string stopReason_;

  std::vector<std::unique_ptr<Rule>> rules_;
  std::size_t ruleBytes_ = 0;
  std::vector<Segment> segments_;

  std::deque<std::unique_ptr<Entry[]>> chunks_;  // entries of steps recentFrom_ .. recorded_-1
  // Where the entry of step nextStep_ goes, up to the newest chunk's end:
  // valid while recorded_ is nextStep_ (anything else that changes
  // recorded_ or the chunks leaves them apart).
  static constexpr std::uint64_t kNoStep = UINT64_MAX;
  std::uint64_t nextStep_ = kNoStep;
  Entry* next_ = nullptr;
  Entry* chunkEnd_ = nullptr;
  std::uint64_t recentFrom_ = 0;
  std::uint64_t chunkBase_ = 0;  // the step of chunks_.front()[0]
  std::size_t recentBytes_ = 0;

  // The length of the word after the last step, npos when not known: a word
  // of another length did not come from it, whatever the caller says.
  std::size_t lengthAfter_ = npos;

  std::map<std::uint64_t, Checkpoint> checkpoints_;
  std::size_t checkpointBytes_ = 0;
  std::uint64_t spacing_;
  std::uint64_t lastCheckpoint_ = 0;
  // About what replaying the steps since lastCheckpoint_ costs, in bytes moved.
  std::uint64_t replayCost_ = 0;

  // How often each row fired in the recorded steps, by row number; when
  // not firesValid_ (a step taken back without its eight bytes), found again
  // at the next step.
  std::vector<std::uint64_t> fires_;
  bool firesValid_ = true;
  // Steps of a later segment were dropped: the next step begins a segment.
  bool breakNext_ = false;

  // The word before step cacheStep_, when cacheValid_. Kept with room at
  // both ends, so that replaying a word that grows at its front costs what
  // each step changes.
  WorkText cache_;
  std::uint64_t cacheStep_ = 0;
  bool cacheValid_ = false;
  // cache_ is the word of the checkpoint at borrowedFrom_, replayed on.
  bool borrowed_ = false;
  std::uint64_t borrowedFrom_ = 0;
  // Steps whose eight bytes do not give their word back: the pattern did
  // not stand where they rewrote. In order; the engine makes none.
  std::vector<std::uint64_t> inexact_;
};

}  // namespace divere
