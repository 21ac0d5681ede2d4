#pragma once
// Proof that a run can never end: each step depends only on the table and
// the word, so once the work string is a word it held before (after a step
// that was not terminal), the run repeats itself for ever.
//
// Brent's cycle detection. The word is saved at step 0, 1, 2, 4, 8, ...
// (counted from the last Restart) and every later word is compared with the
// saved one until the count doubles. A repeat is found at the latest three
// times as many steps after the start as its first occurrence, and the steps
// it names are exactly a period apart: the least period of the loop.
//
// Saving a word copies none of it. The steps after it change one stretch of
// the word, [lo, hi) now, that was [lo, oldHi) of the saved word; outside it
// the two agree (shifted by the change of length after it). Only the saved
// letters of that stretch are kept, taken as each step first reaches them:
// what it removed, and any letters between it and the stretch. So the check
// costs memory in proportion to what the steps since the save changed, at
// most kMaxKept bytes: past that the save is dropped, and the check resumes
// at the next one (a loop whose every period changes more letters than that
// is found only by the step limit).
//
// The comparison costs what the step changed. The length of the common
// prefix of the word and the saved word is kept as a lower bound: a rewrite
// of the letters from p on can only cut it to p, and it is at least lo.
// Only while both words have the same length is it extended, letter by
// letter up to the first difference; it reaches hi exactly when the words
// are equal. A step that leaves a difference before its own rewrite (a
// marker walking away from where it was saved) costs one comparison of
// letters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/work_text.h"

namespace divere {

// The word after `Step` steps equals the word after `RepeatOf` steps (0: the
// word the run began with).
struct LoopProof {
  std::uint64_t Step = 0;
  std::uint64_t RepeatOf = 0;
  std::uint64_t Period() const { return Step - RepeatOf; }
  bool operator==(const LoopProof&) const = default;
};

// "Алгорифм зациклился: слово после шага 12 совпадает со словом после шага 8
// (период 4). Выполнение остановлено."
std::string LoopFoundMessage(const LoopProof& proof);

class LoopDetector {
 public:
  // The most letters of a saved word that are kept.
  static constexpr std::size_t kMaxKept = std::size_t{2} << 20;

  explicit LoopDetector(std::size_t maxKept = kMaxKept) : maxKept_(maxKept) {}

  // Starts over from `word`, the word after `step` steps. With `keepStart`
  // a copy of it stays available as Start(), when it is at most as many
  // letters as are kept of a saved word.
  void Restart(std::string_view word, std::uint64_t step, bool keepStart = false);

  // After the next step replaced `removed`, the letters at `p`, by
  // `inserted` letters; `word` is the word now. True when it equals the
  // saved word: Proof() then says which steps. Runs at every step, so the
  // usual case is inline: the stretch grown inside itself, the bound cut,
  // the lengths compared, and when they are equal one letter at the bound.
  [[gnu::always_inline]] bool Stepped(std::string_view word, std::size_t p, std::string_view removed,
                                      std::size_t inserted) {
    ++step_;
    if (tracking_) {
      Track(word, p, removed, inserted);
      if (word.size() == savedLength_ && Same(word)) return true;
    }
    if (step_ == nextSave_) Save(word);
    return false;
  }

  // After the last step was undone (step back): `removed`, the letters at
  // `p`, were put back to the `inserted` letters that stood there; `word` is
  // the word now. False when the saved word came after the word now: the
  // check must Restart.
  bool SteppedBack(std::string_view word, std::size_t p, std::string_view removed, std::size_t inserted) {
    if (step_ <= savedStep_) return false;
    --step_;
    if (tracking_) Track(word, p, removed, inserted);
    return true;
  }

  LoopProof Proof() const { return {step_, savedStep_}; }
  // The step Restart started from, and the word then if it was kept.
  std::uint64_t Base() const { return base_; }
  const std::string* Start() const { return keepStart_ ? &start_ : nullptr; }
  // The letters of the saved word kept now.
  std::size_t Kept() const { return kept_.size(); }

 private:
  [[gnu::always_inline]] void Track(std::string_view word, std::size_t p, std::string_view removed,
                                    std::size_t inserted) {
    const std::size_t r = removed.size();
    if (changed_ && p >= lo_ && p + r <= hi_) {
      hi_ = hi_ - r + inserted;  // inside the stretch: nothing more of the saved word to keep
    } else if (changed_ && p >= lo_ && p <= hi_ && kept_.size() + (p + r - hi_) <= maxKept_) {
      // Reaching past its end (a marker walking on): the saved letters it removed there are kept.
      kept_.append(std::string_view(removed.data() + (hi_ - p), p + r - hi_));  // p <= hi_ < p + r
      hi_ = p + inserted;
    } else {
      Widen(word, p, removed, inserted);
    }
    if (prefix_ > p) prefix_ = p;
  }
  // The words have the same length: they differ only in [lo_, hi_).
  [[gnu::always_inline]] bool Same(std::string_view word) {
    if (!changed_) return true;
    if (prefix_ < lo_) prefix_ = lo_;
    if (prefix_ >= hi_) return true;
    if (word[prefix_] != kept_[prefix_ - lo_]) return false;
    return Equal(word);
  }
  void Widen(std::string_view word, std::size_t p, std::string_view removed, std::size_t inserted);
  bool Equal(std::string_view word);
  void Save(std::string_view word);

  std::size_t maxKept_;
  std::string start_;
  bool keepStart_ = false;
  std::uint64_t base_ = 0;       // the step Restart started from
  std::uint64_t savedStep_ = 0;  // the step after which the saved word was the word
  std::uint64_t step_ = 0;       // the step after which the word is what Stepped saw last
  std::uint64_t nextSave_ = 1;
  bool tracking_ = false;        // a saved word is being compared with
  std::size_t savedLength_ = 0;
  // What the steps since the save changed: nothing, or [lo_, hi_) of the
  // word now, which was the letters kept_ of the saved word, from lo_ on.
  bool changed_ = false;
  std::size_t lo_ = 0, hi_ = 0;
  WorkText kept_;
  // The word and the saved word agree in at least their first prefix_ letters.
  std::size_t prefix_ = 0;
};

}  // namespace divere
