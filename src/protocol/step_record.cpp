#include "protocol/step_record.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "platform/cp1251.h"
#include "platform/long_string.h"

namespace divere {

namespace {
// What a checkpoint takes besides its word: its node in the map.
constexpr std::size_t kCheckpointRecord = 96;

// Entries per block: a power of two, so that finding a step's block is a
// shift, not a division, on every step.
std::size_t ChunkOf(const StepRecord::Limits& limits) {
  return std::bit_ceil(std::max<std::size_t>(limits.ChunkSteps, 1));
}

std::string Cp1251(const std::string& utf8) { return cp1251::FromUtf8(utf8).value_or(std::string()); }

// Replaces word[p, p + removed) by `text` while replaying or undoing a
// recorded step. Every step was made where its letters stood, so a place
// outside the word is a fault of the record: reported, never written through.
void ReplayRewrite(WorkText& word, std::size_t p, std::size_t removed, std::string_view text) {
  if (p > word.size() || removed > word.size() - p) throw std::logic_error("a recorded step lies outside its word");
  word.replace(p, removed, text);
}
void ReplayStep(WorkText& word, const Substitution& s, std::size_t position) {
  if (position == StepRecord::npos)
    ReplayRewrite(word, 0, 0, s.Replacement);
  else
    ReplayRewrite(word, position, s.Pattern.size(), s.Replacement);
}

// A copy of a word into `to`; a long one in huge pages (long_string.h).
void CopyWord(std::string& to, std::string_view from) {
  if (to.capacity() < from.size()) {
    to.clear();
    ReserveLong(to, from.size());
  }
  to.assign(from);
}

// Makes the pages of a new block of `bytes` bytes present at once: touched
// page by page during a run, half a megabyte of steps costs 128 page faults,
// a good part of what recording a step costs. A system that does not know
// the request leaves the faults as they were.
void Populate(void* block, std::size_t bytes) {
#if defined(__linux__)
  constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, since Linux 5.14
  constexpr std::uintptr_t kPage = 4096;
  if (bytes < 16 * kPage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, kPopulateWrite);
#else
  (void)block;
  (void)bytes;
#endif
}
}  // namespace

StepRecord::StepRecord(const Limits& limits)
    : limits_(limits), chunk_(ChunkOf(limits)), chunkShift_(std::countr_zero(chunk_)), spacing_(std::max<std::uint64_t>(limits.Spacing, 1)) {}

void StepRecord::SetLimits(const Limits& limits) {
  limits_ = limits;
  chunk_ = ChunkOf(limits);
  chunkShift_ = std::countr_zero(chunk_);
  Clear();
}

void StepRecord::Clear() {
  steps_ = 0;
  recorded_ = 0;
  std::string().swap(stopReason_);
  rules_.clear();
  rules_.shrink_to_fit();
  ruleBytes_ = 0;
  segments_.clear();
  segments_.shrink_to_fit();
  chunks_.clear();
  chunks_.shrink_to_fit();
  nextStep_ = kNoStep;
  recentFrom_ = 0;
  chunkBase_ = 0;
  recentBytes_ = 0;
  checkpoints_.clear();
  checkpointBytes_ = 0;
  spacing_ = std::max<std::uint64_t>(limits_.Spacing, 1);
  lastCheckpoint_ = 0;
  replayCost_ = 0;
  lengthAfter_ = npos;
  std::vector<std::uint64_t>().swap(fires_);
  firesValid_ = true;
  breakNext_ = false;
  cache_ = WorkText();
  cacheStep_ = 0;
  cacheValid_ = false;
  borrowed_ = false;
  inexact_.clear();
  inexact_.shrink_to_fit();
}

std::string StepRecord::BudgetText() const { return std::to_string(limits_.Budget >> 20) + " МБ"; }

void StepRecord::Stop(std::string why) {
  stopReason_ = Cp1251(why);
  if (stopReason_.empty()) stopReason_ = "-";
}

std::uint32_t StepRecord::Intern(Segment& seg, int row, const Substitution& s, bool& conflict) {
  conflict = false;
  const auto r = static_cast<std::size_t>(std::max(row, 0));
  // The substitution the caller fired this row with before in this segment:
  // the same one again needs no comparison, since the caller starts a
  // segment whenever its table changes.
  if (r < seg.sources.size() && seg.sources[r] == &s) return static_cast<std::uint32_t>(seg.byRow[r]);
  if (r < seg.byRow.size() && seg.byRow[r] >= 0) {
    const Rule& known = *rules_[static_cast<std::size_t>(seg.byRow[r])];
    if (known.s.Pattern == s.Pattern && known.s.Replacement == s.Replacement && known.s.Terminal == s.Terminal) {
      if (r < seg.sources.size()) seg.sources[r] = &s;
      return static_cast<std::uint32_t>(seg.byRow[r]);
    }
    // The row reads otherwise than before: the table changed unannounced.
    conflict = true;
    return 0;
  }
  rules_.push_back(std::make_unique<Rule>(Rule{row, s}));
  ruleBytes_ += sizeof(Rule) + s.Pattern.size() + s.Replacement.size() + 16;
  const auto index = static_cast<std::uint32_t>(rules_.size() - 1);
  if (r >= seg.byRow.size()) {
    ruleBytes_ += (r + 1 - seg.byRow.size()) * sizeof(std::int32_t);
    seg.byRow.resize(r + 1, -1);
  }
  seg.byRow[r] = static_cast<std::int32_t>(index);
  const auto at = std::lower_bound(seg.rules.begin(), seg.rules.end(), row,
                                   [&](std::uint32_t k, int rowNo) { return rules_[k]->row < rowNo; });
  seg.rules.insert(at, index);
  ruleBytes_ += sizeof(std::uint32_t);
  seg.sources.resize(seg.byRow.size(), nullptr);
  seg.sources[r] = &s;
  return index;
}

std::size_t StepRecord::Weight(const Checkpoint& c) {
  return c.length + kCheckpointRecord + c.fires.size() * sizeof(c.fires[0]);
}

void StepRecord::PutCheckpoint(std::uint64_t at, std::string_view word, bool mandatory) {
  if (auto it = checkpoints_.find(at); it != checkpoints_.end()) EraseCheckpoint(it);
  if (cacheValid_ && cacheStep_ >= at) {
    // The word may have been edited since the step the replay stands at.
    GiveBack();
    cacheValid_ = false;
  }
  Checkpoint c{std::string(), word.size(), mandatory, {}};
  CopyWord(c.word, word);
  auto count = [&](std::size_t row) { return row < fires_.size() ? fires_[row] : 0; };
  if (mandatory) {
    for (std::size_t row = 0; row < fires_.size(); ++row)
      if (fires_[row] != 0) c.fires.emplace_back(static_cast<std::uint32_t>(row), fires_[row]);
  } else {
    for (std::uint32_t k : segments_.back().rules) {
      const auto row = static_cast<std::uint32_t>(std::max(rules_[k]->row, 0));
      c.fires.emplace_back(row, count(row));
    }
  }
  checkpointBytes_ += Weight(c);
  checkpoints_.emplace(at, std::move(c));
  lastCheckpoint_ = at;
  replayCost_ = 0;
}

std::map<std::uint64_t, StepRecord::Checkpoint>::iterator StepRecord::EraseCheckpoint(
    std::map<std::uint64_t, Checkpoint>::iterator it) {
  // A borrowed word stays with the replay, which owns it from now on.
  if (borrowed_ && it->first == borrowedFrom_) borrowed_ = false;
  checkpointBytes_ -= Weight(it->second);
  return checkpoints_.erase(it);
}

bool StepRecord::Undoable(std::uint64_t from) const {
  return from >= recentFrom_ && (inexact_.empty() || inexact_.back() < from);
}

void StepRecord::ForgettingBefore(std::uint64_t step) {
  if (borrowed_ && borrowedFrom_ < step) GiveBack();
}

void StepRecord::UndoCached() {
  const Entry& e = *EntryAt(cacheStep_ - 1);
  const Substitution& s = rules_[e.rule]->s;
  if (e.position == kFront)
    ReplayRewrite(cache_, 0, s.Replacement.size(), {});
  else
    ReplayRewrite(cache_, e.position, s.Replacement.size(), s.Pattern);
  --cacheStep_;
}

void StepRecord::GiveBack() {
  if (!borrowed_) return;
  while (cacheStep_ > borrowedFrom_) UndoCached();
  borrowed_ = false;
  cacheValid_ = false;
  checkpoints_.at(borrowedFrom_).word = cache_.take();
}

void StepRecord::BeginSegment(std::string_view word) {
  if (!segments_.empty() && segments_.back().first == recorded_) {
    // A segment whose steps were all taken back: the new one takes its place.
    Segment& seg = segments_.back();
    ruleBytes_ -= std::min(ruleBytes_, seg.byRow.size() * sizeof(std::int32_t) + seg.rules.size() * 4);
    seg.rules.clear();
    seg.byRow.clear();
    seg.sources.clear();
  } else {
    segments_.push_back(Segment{recorded_, {}, {}, {}});
  }
  PutCheckpoint(recorded_, word, true);
}

void StepRecord::PushEntry(std::uint32_t rule, std::size_t position) {
  if (chunks_.empty()) chunkBase_ = recentFrom_ = recorded_;
  const std::uint64_t k = recorded_ - chunkBase_;
  if (k >> chunkShift_ == chunks_.size()) {
    chunks_.push_back(std::make_unique_for_overwrite<Entry[]>(chunk_));
    Populate(chunks_.back().get(), chunk_ * sizeof(Entry));
    recentBytes_ += chunk_ * sizeof(Entry);
  }
  Entry* const chunk = chunks_[k >> chunkShift_].get();  // the newest
  chunk[k & (chunk_ - 1)] = EntryOf(rule, position);
  next_ = chunk + (k & (chunk_ - 1)) + 1;
  chunkEnd_ = chunk + chunk_;
  nextStep_ = recorded_ + 1;
  // Over their share, the oldest steps lose their eight bytes.
  while (recentBytes_ > limits_.RecentBytes && chunks_.size() > 1) {
    ForgettingBefore(chunkBase_ + chunk_);
    chunks_.pop_front();
    chunkBase_ += chunk_;
    recentFrom_ = chunkBase_;
    recentBytes_ -= chunk_ * sizeof(Entry);
  }
}

const StepRecord::Entry* StepRecord::EntryAt(std::uint64_t i) const {
  if (i < recentFrom_ || i >= recorded_ || chunks_.empty()) return nullptr;
  const std::uint64_t k = i - chunkBase_;
  return &chunks_[k >> chunkShift_][k & (chunk_ - 1)];
}

bool StepRecord::Fit() {
  while (Bytes() > limits_.Budget) {
    bool regular = false;
    for (const auto& [at, c] : checkpoints_) regular = regular || !c.mandatory;
    if (regular) {
      // Every other checkpoint between two breaks goes; the rest stand
      // twice as far apart, and so do the next ones.
      bool drop = false;
      for (auto it = checkpoints_.begin(); it != checkpoints_.end();) {
        if (it->second.mandatory) {
          drop = false;
          ++it;
          continue;
        }
        drop = !drop;
        if (drop) {
          it = EraseCheckpoint(it);
        } else {
          ++it;
        }
      }
      spacing_ *= 2;
      lastCheckpoint_ = checkpoints_.empty() ? 0 : checkpoints_.rbegin()->first;
      if (!borrowed_) cacheValid_ = false;  // a borrowed word is still the word before its step
      continue;
    }
    if (chunks_.size() > 1) {
      ForgettingBefore(chunkBase_ + chunk_);
      chunks_.pop_front();
      chunkBase_ += chunk_;
      recentFrom_ = chunkBase_;
      recentBytes_ -= chunk_ * sizeof(Entry);
      continue;
    }
    return false;
  }
  return true;
}

void StepRecord::AddStepAnew(int row, const Substitution& s, std::string_view workBefore, std::size_t position,
                             bool continues) {
  ++steps_;
  if (!Recording()) return;
  try {
    if (!firesValid_) {
      fires_ = FiresBefore(recorded_);
      firesValid_ = true;
    }
    bool begin = !continues || breakNext_ || segments_.empty() ||
                 (lengthAfter_ != npos && workBefore.size() != lengthAfter_);
    breakNext_ = false;
    bool conflict = false;
    std::uint32_t rule = 0;
    if (position != npos &&
        (position > workBefore.size() || workBefore.substr(position, s.Pattern.size()) != s.Pattern)) {
      // Its eight bytes cannot undo it: the replay gives back what it borrowed.
      GiveBack();
      inexact_.push_back(recorded_);
    }
    if (!begin) {
      rule = Intern(segments_.back(), row, s, conflict);
      begin = conflict;
    }
    if (begin) {
      if (workBefore.size() + kCheckpointRecord > limits_.Budget) {
        Stop("слово не помещается в " + BudgetText());
        return;
      }
      BeginSegment(workBefore);
      rule = Intern(segments_.back(), row, s, conflict);
    } else if (recorded_ - lastCheckpoint_ >= spacing_ && replayCost_ >= kReplayPerCopy * workBefore.size()) {
      PutCheckpoint(recorded_, workBefore, false);
    }
    // A rewrite in place moves its letters; any other is counted as moving
    // the rest of the word, all of it for a replacement put in front. The
    // replay word, with room at both ends, moves less, but counting this
    // much keeps the checkpoints of a growing word close enough that going
    // to a step far back stays quick.
    const std::size_t from = position == npos ? 0 : std::min(position, workBefore.size());
    replayCost_ += kStepReplayCost + (position != npos && s.Replacement.size() == s.Pattern.size()
                                          ? s.Replacement.size()
                                          : workBefore.size() - from);
    PushEntry(rule, position);
    ++recorded_;
    const auto r = static_cast<std::size_t>(std::max(row, 0));
    if (r >= fires_.size()) fires_.resize(r + 1, 0);
    ++fires_[r];
    lengthAfter_ = LengthAfter(s, workBefore, position);
    if (!Fit()) {
      // Only the breaks' checkpoints are left, and they take more than the
      // budget: this step and the ones after it are counted, not recorded.
      TakeBack();
      while (!checkpoints_.empty() && checkpoints_.rbegin()->first >= recorded_) EraseLastCheckpoint();
      if (!segments_.empty() && segments_.back().first == recorded_) segments_.pop_back();
      Stop("запись заняла " + BudgetText());
    }
  } catch (const std::bad_alloc&) {
    Stop("не хватило памяти");
  }
}

void StepRecord::RemoveLastStep() {
  if (steps_ == 0) return;
  if (steps_ > recorded_) {
    --steps_;  // made after recording stopped: nothing of it was recorded
    return;
  }
  --steps_;
  TakeBack();
}

void StepRecord::EraseLastCheckpoint() {
  EraseCheckpoint(std::prev(checkpoints_.end()));
  lastCheckpoint_ = checkpoints_.empty() ? 0 : checkpoints_.rbegin()->first;
}

void StepRecord::TakeBack() {
  // A borrowed word at the step taken back goes back over it while its eight
  // bytes are there.
  if (borrowed_ && cacheStep_ == recorded_ && cacheStep_ > borrowedFrom_) UndoCached();
  const Entry* e = EntryAt(recorded_ - 1);
  if (e && lengthAfter_ != npos) {
    const Substitution& s = rules_[e->rule]->s;
    lengthAfter_ = lengthAfter_ - s.Replacement.size() + (e->position == kFront ? 0 : s.Pattern.size());
  } else {
    lengthAfter_ = npos;
  }
  if (const auto row = e ? static_cast<std::size_t>(std::max(rules_[e->rule]->row, 0)) : fires_.size();
      row < fires_.size() && fires_[row] > 0)
    --fires_[row];
  else
    firesValid_ = false;  // found again, by a replay, when needed
  --recorded_;
  if (!chunks_.empty()) {
    if ((recorded_ - chunkBase_) % chunk_ == 0) {
      chunks_.pop_back();
      recentBytes_ -= chunk_ * sizeof(Entry);
    }
    if (chunks_.empty() || recorded_ < recentFrom_) {
      chunks_.clear();
      recentBytes_ = 0;
    }
  }
  if (chunks_.empty()) chunkBase_ = recentFrom_ = recorded_;
  // The word before the step taken back stays a checkpoint: it is the word now.
  while (!checkpoints_.empty() && checkpoints_.rbegin()->first > recorded_) EraseLastCheckpoint();
  while (segments_.size() > 1 && segments_.back().first > recorded_) segments_.pop_back();
  // The step made again may come with other substitutions: they are compared.
  if (!segments_.empty()) segments_.back().sources.clear();
  while (!inexact_.empty() && inexact_.back() >= recorded_) inexact_.pop_back();
  if (cacheValid_ && cacheStep_ > recorded_) cacheValid_ = false;
}

const StepRecord::Segment& StepRecord::SegmentOf(std::uint64_t i) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), i,
                             [](std::uint64_t step, const Segment& seg) { return step < seg.first; });
  if (it == segments_.begin()) throw std::logic_error("step before the record");
  return *std::prev(it);
}

StepRecord::Step StepRecord::Select(const Segment& seg, std::string_view word) const {
  for (std::uint32_t k : seg.rules) {
    const Rule& r = *rules_[k];
    if (!Applies(r.s, word)) continue;
    return {r.row, &r.s, MatchPosition(r.s, word)};
  }
  throw std::logic_error("no recorded row applies on replay");
}

std::optional<StepRecord::Step> StepRecord::RecentStep(std::uint64_t i) const {
  const Entry* e = EntryAt(i);
  if (!e) return std::nullopt;
  const Rule& r = *rules_[e->rule];
  return Step{r.row, &r.s, e->position == kFront ? npos : e->position};
}

StepRecord::Step StepRecord::StepAt(std::uint64_t i) {
  if (const std::optional<Step> recent = RecentStep(i)) return *recent;
  return Select(SegmentOf(i), cache_);
}

void StepRecord::ReplayTo(std::uint64_t i) {
  auto it = checkpoints_.upper_bound(i);
  if (it == checkpoints_.begin()) throw std::logic_error("no checkpoint before the step");
  --it;
  if (borrowed_ && i >= borrowedFrom_ && i < cacheStep_) {
    while (cacheStep_ > i) UndoCached();
    return;
  }
  if (!(cacheValid_ && cacheStep_ <= i && cacheStep_ >= it->first)) {
    // Before the borrowed word's checkpoint, or past a later one: the replay
    // starts from that checkpoint.
    GiveBack();
    cacheValid_ = false;
    if (it->second.length >= limits_.BorrowFrom && Undoable(it->first)) {
      cache_ = WorkText(std::move(it->second.word));
      it->second.word = std::string();
      borrowed_ = true;
      borrowedFrom_ = it->first;
    } else {
      cache_.assign(it->second.word);
    }
    cacheStep_ = it->first;
    cacheValid_ = true;
  }
  while (cacheStep_ < i) {
    const Step st = StepAt(cacheStep_);
    // A rewrite that fails leaves the word as it was (a borrowed one stays
    // valid); still, no word half replayed is left behind.
    if (!borrowed_) cacheValid_ = false;
    ReplayStep(cache_, *st.Rule, st.Position);
    ++cacheStep_;
    cacheValid_ = true;
  }
}

StepRecord::Step StepRecord::Locate(std::uint64_t i, std::string_view& word) {
  ReplayTo(i);
  word = cache_.view();
  return StepAt(i);
}

std::string_view StepRecord::WordBefore(std::uint64_t i) {
  ReplayTo(std::min(i, recorded_));
  return cache_.view();
}

std::uint64_t StepRecord::CheckpointAtOrBefore(std::uint64_t i) const {
  auto it = checkpoints_.upper_bound(i);
  return it == checkpoints_.begin() ? 0 : std::prev(it)->first;
}

void StepRecord::StepLines(std::uint64_t i, std::string& ruleLine, std::string& workLine, TInfo& info) {
  ReplayTo(i);
  const Step st = StepAt(i);
  FormatStep(st.Row, *st.Rule, cache_, st.Position, ruleLine, workLine, info);
}

std::vector<std::uint64_t> StepRecord::FiresBefore(std::uint64_t i) {
  i = std::min(i, recorded_);
  std::vector<std::uint64_t> fires;
  if (i == 0 || segments_.empty()) return fires;
  auto put = [&fires](const Checkpoint& c) {
    for (const auto& [row, n] : c.fires) {
      if (row >= fires.size()) fires.resize(std::size_t{row} + 1, 0);
      fires[row] = n;
    }
  };
  // The counts before the segment, then before the checkpoint, then the
  // steps from there, replayed.
  const Segment& seg = SegmentOf(i);
  const auto start = checkpoints_.find(seg.first);
  auto from = checkpoints_.upper_bound(i);
  if (start == checkpoints_.end() || from == checkpoints_.begin()) throw std::logic_error("no checkpoint before the step");
  --from;
  put(start->second);
  if (from != start) put(from->second);
  // The replay below starts from the checkpoint's own word.
  GiveBack();
  cacheValid_ = false;
  cache_.assign(from->second.word);
  cacheStep_ = from->first;
  cacheValid_ = true;
  while (cacheStep_ < i) {
    const Step st = StepAt(cacheStep_);
    cacheValid_ = false;  // a failed rewrite leaves no word half replayed behind
    ReplayStep(cache_, *st.Rule, st.Position);
    const auto row = static_cast<std::size_t>(std::max(st.Row, 0));
    if (row >= fires.size()) fires.resize(row + 1, 0);
    ++fires[row];
    ++cacheStep_;
    cacheValid_ = true;
  }
  return fires;
}

void StepRecord::TruncateTo(std::uint64_t n) {
  if (n >= steps_) return;
  steps_ = n;
  if (n > recorded_) return;  // only steps counted after recording stopped go
  std::string().swap(stopReason_);  // recording goes on from step n
  if (n == recorded_) return;
  // A borrowed word goes back over the steps dropped while their eight bytes
  // are there.
  while (borrowed_ && cacheStep_ > n && cacheStep_ > borrowedFrom_) UndoCached();
  if (chunks_.empty() || n <= chunkBase_) {
    chunks_.clear();
    recentBytes_ = 0;
    chunkBase_ = recentFrom_ = n;
  } else {
    const std::uint64_t keep = (n - chunkBase_ + chunk_ - 1) / chunk_;
    while (chunks_.size() > keep) {
      chunks_.pop_back();
      recentBytes_ -= chunk_ * sizeof(Entry);
    }
  }
  recorded_ = n;
  firesValid_ = false;
  while (!checkpoints_.empty() && checkpoints_.rbegin()->first > n) EraseLastCheckpoint();
  const std::size_t segments = segments_.size();
  while (segments_.size() > 1 && segments_.back().first > n) segments_.pop_back();
  if (!segments_.empty()) segments_.back().sources.clear();
  breakNext_ = breakNext_ || segments_.size() != segments;
  while (!inexact_.empty() && inexact_.back() >= n) inexact_.pop_back();
  if (cacheValid_ && cacheStep_ > n) cacheValid_ = false;
  lengthAfter_ = cacheValid_ && cacheStep_ == n ? cache_.size() : npos;
}

}  // namespace divere
