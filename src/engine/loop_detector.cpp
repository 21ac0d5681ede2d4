#include "engine/loop_detector.h"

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
  keepStart_ = keepStart;
  if (keepStart)
    start_.assign(word);
  else
    std::string().swap(start_);
  Save(word);
}

void LoopDetector::Save(std::string_view word) {
  saved_.assign(word);
  savedStep_ = step_;
  prefix_ = word.size();
  const std::uint64_t since = step_ - base_;
  nextSave_ = step_ + (since == 0 ? 1 : since);
}

// Both words have the same length: the prefix goes on to the first difference.
bool LoopDetector::Equal(std::string_view word) {
  prefix_ = FirstDifference(word.data(), saved_.data(), prefix_, word.size());
  return prefix_ == word.size();
}

}  // namespace divere
