#pragma once
// A byte string kept in one block with room before and after it, so that a
// rewrite moves whichever side of it is shorter: letters put in front of the
// word or after it, or a rewrite near either end, cost what they change, not
// the word's length. The letters are always contiguous, so searches and
// views see one plain string.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace divere {

class WorkText {
 public:
  WorkText() = default;
  explicit WorkText(std::string_view s) { assign(s); }
  // Takes over the string's memory: no copy of a long word is made, and
  // the room the string had to spare is room after the word.
  explicit WorkText(std::string&& s) : block_(std::move(s)), end_(block_.size()) { block_.resize(block_.capacity()); }

  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return end_ == begin_; }
  const char* data() const { return block_.data() + begin_; }
  char operator[](std::size_t i) const { return data()[i]; }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  // The letters as a string, in the memory the word had; leaves it empty.
  std::string take();
  bool operator==(std::string_view s) const { return view() == s; }

  void assign(std::string_view s);
  void clear() { begin_ = end_ = block_.size() / 2; }
  // Replaces the `removed` letters at p by `text`; p + removed <= size().
  // The commonest rewrites are inline: a few letters changed in place, put
  // in front or after the end where there is room.
  [[gnu::always_inline]] void replace(std::size_t p, std::size_t removed, std::string_view text) {
    const std::size_t n = text.size();
    if (n == removed && n <= kShort && !Inside(text)) {
      Copy(block_.data() + begin_ + p, text);
    } else if (removed == 0 && p == 0 && n <= begin_ && n <= kShort) {
      begin_ -= n;
      Copy(block_.data() + begin_, text);
    } else if (removed == 0 && p == size() && n <= block_.size() - end_ && n <= kShort) {
      Copy(block_.data() + end_, text);
      end_ += n;
    } else {
      Splice(p, removed, text);
    }
  }
  void insert(std::size_t p, std::string_view text) { replace(p, 0, text); }
  [[gnu::always_inline]] void append(std::string_view text) { replace(size(), 0, text); }

  // The bytes the block takes.
  std::size_t capacity() const { return block_.size(); }
  // Gives the room back when it is far more than the letters need.
  void shrink();

 private:
  // Up to this many letters are copied by a loop rather than a call.
  static constexpr std::size_t kShort = 16;
  // At most kShort letters: two copies of a fixed size that overlap in the
  // middle, so no loop and no call.
  [[gnu::always_inline]] static void Copy(char* to, std::string_view text) {
    const char* from = text.data();
    const std::size_t n = text.size();
    if (n >= 8) {
      Move<8>(to, from);
      Move<8>(to + n - 8, from + n - 8);
    } else if (n >= 4) {
      Move<4>(to, from);
      Move<4>(to + n - 4, from + n - 4);
    } else if (n >= 2) {
      Move<2>(to, from);
      Move<2>(to + n - 2, from + n - 2);
    } else if (n == 1) {
      *to = *from;
    }
  }
  template <std::size_t N>
  static void Move(char* to, const char* from) {
    char buffer[N];
    std::memcpy(buffer, from, N);
    std::memcpy(to, buffer, N);
  }
  // Whether `text` lies in the block (new letters taken from the word itself).
  bool Inside(std::string_view text) const {
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    const auto base = reinterpret_cast<std::uintptr_t>(block_.data());
    return at - base < block_.size();
  }
  void Splice(std::size_t p, std::size_t removed, std::string_view text);

  std::string block_;  // the letters are [begin_, end_) of it
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace divere
