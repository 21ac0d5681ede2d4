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
// The comparison costs what the step changed. The length of the common
// prefix of the word and the saved word is kept as a lower bound: a rewrite
// of the letters from p on can only cut it to p. Only while both words have
// the same length is it extended, letter by letter up to the first
// difference; it reaches the end exactly when the words are equal. A step
// that leaves a difference before its own rewrite (a marker walking away
// from where it was saved) costs one comparison of letters. Only a doubling
// step copies the word.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
  // Starts over from `word`, the word after `step` steps. With `keepStart`
  // a copy of it stays available as Start().
  void Restart(std::string_view word, std::uint64_t step, bool keepStart = false);

  // After the next step rewrote the letters from `p` on; `word` is the word
  // now. True when it equals the saved word: Proof() then says which steps.
  // Runs at every step, so the usual case is inline: the bound cut, the
  // lengths compared, and when they are equal one letter at the bound.
  bool Stepped(std::string_view word, std::size_t p) {
    ++step_;
    if (prefix_ > p) prefix_ = p;
    if (word.size() == saved_.size() && (prefix_ == word.size() || word[prefix_] == saved_[prefix_]) &&
        Equal(word))
      return true;
    if (step_ == nextSave_) Save(word);
    return false;
  }

  // After the last step was undone (step back), rewriting the letters from
  // `p` on. False when the saved word came after the
  // word now: the check must Restart.
  bool SteppedBack(std::size_t p) {
    if (step_ <= savedStep_) return false;
    --step_;
    if (prefix_ > p) prefix_ = p;
    return true;
  }

  LoopProof Proof() const { return {step_, savedStep_}; }
  // The step Restart started from, and the word then if it was kept.
  std::uint64_t Base() const { return base_; }
  const std::string* Start() const { return keepStart_ ? &start_ : nullptr; }

 private:
  bool Equal(std::string_view word);
  void Save(std::string_view word);

  std::string saved_;
  std::string start_;
  bool keepStart_ = false;
  std::uint64_t base_ = 0;       // the step Restart started from
  std::uint64_t savedStep_ = 0;  // the step after which saved_ was the word
  std::uint64_t step_ = 0;       // the step after which the word is what Stepped saw last
  std::uint64_t nextSave_ = 1;
  // The word and saved_ agree in at least their first prefix_ letters.
  std::size_t prefix_ = 0;
};

}  // namespace divere
