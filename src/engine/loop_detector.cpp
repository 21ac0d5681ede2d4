#include "engine/loop_detector.h"

#include <algorithm>
#include <cstring>

namespace divere {
namespace {

std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The first i in [from, to) where a[i] != b[i], or `to`. Eight letters at a
// time over long equal stretches.
std::size_t FirstDifference(const char* a, const char* b, std::size_t from, std::size_t to) {
  while (from < to && to - from >= 8 && Load8(a + from) == Load8(b + from)) from += 8;
  while (from < to && a[from] == b[from]) ++from;
  return from;
}

}  // namespace

std::string LoopFoundMessage(const LoopProof& proof) {
  std::string text = "Алгорифм зациклился: слово после шага " + std::to_string(proof.Step);
  if (proof.RepeatOf == 0)
    text += " совпадает с исходным словом";
  else
    text += " совпадает со словом после шага " + std::to_string(proof.RepeatOf);
  text += " (период " + std::to_string(proof.Period()) + "). Выполнение остановлено.";
  return text;
}

void LoopDetector::Restart(std::string_view word, std::uint64_t step, bool keepStart) {
  base_ = step_ = step;
  keepStart_ = keepStart && word.size() <= maxKept_;
  if (keepStart_)
    start_.assign(word);
  else
    std::string().swap(start_);
  Save(word);
}

void LoopDetector::Save(std::string_view word) {
  tracking_ = true;
  changed_ = false;
  kept_.clear();
  savedLength_ = word.size();
  savedStep_ = step_;
  prefix_ = word.size();
  const std::uint64_t since = step_ - base_;
  nextSave_ = step_ + (since == 0 ? 1 : since);
}

// The step reaches past the stretch changed so far: the saved letters it
// reaches are kept first. In the word before the step they are the letters
// between the step and the stretch (still in the word now) and those the
// step removed.
void LoopDetector::Widen(std::string_view word, std::size_t p, std::string_view removed, std::size_t inserted) {
  const std::size_t r = removed.size();
  if (!changed_) {
    changed_ = true;
    lo_ = p;
    hi_ = p + inserted;
    kept_.assign(removed);
  } else {
    if (p < lo_) {
      const std::size_t fromRemoved = std::min(r, lo_ - p);
      kept_.insert(0, removed.substr(0, fromRemoved));
      if (p + r < lo_) kept_.insert(fromRemoved, word.substr(p + inserted, lo_ - p - r));
    }
    if (p + r > hi_) {
      if (hi_ < p) kept_.append(word.substr(hi_, p - hi_));
      kept_.append(removed.substr(std::max(p, hi_) - p));
    }
    hi_ = std::max(hi_, p + r) - r + inserted;
    lo_ = std::min(lo_, p);
  }
  if (kept_.size() > maxKept_) {
    tracking_ = false;  // until the next save
    kept_ = WorkText();
  }
}

// Both words have the same length: the prefix goes on to the first difference.
bool LoopDetector::Equal(std::string_view word) {
  prefix_ = lo_ + FirstDifference(word.data() + lo_, kept_.data(), prefix_ - lo_, hi_ - lo_);
  return prefix_ == hi_;
}

}  // namespace divere
