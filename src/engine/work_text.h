#pragma once
// A byte string kept in one block with room before and after it, so that a
// rewrite moves whichever side of it is shorter: letters put in front of the
// word or after it, or a rewrite near either end, cost what they change, not
// the word's length. The letters are always contiguous, so searches and
// views see one plain string.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace divere {

class WorkText {
 public:
  WorkText() = default;
  explicit WorkText(std::string_view s) { assign(s); }
  // Takes over the string's memory: no copy of a long word is made.
  explicit WorkText(std::string&& s) : block_(std::move(s)), end_(block_.size()) {}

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
  void replace(std::size_t p, std::size_t removed, std::string_view text) {
    if (text.size() == removed) {
      if (removed != 0) std::memmove(block_.data() + begin_ + p, text.data(), removed);
      return;
    }
    Splice(p, removed, text);
  }
  void insert(std::size_t p, std::string_view text) { replace(p, 0, text); }
  void append(std::string_view text) { replace(size(), 0, text); }

  // The bytes the block takes.
  std::size_t capacity() const { return block_.size(); }
  // Gives the room back when it is far more than the letters need.
  void shrink();

 private:
  void Splice(std::size_t p, std::size_t removed, std::string_view text);

  std::string block_;  // the letters are [begin_, end_) of it
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace divere
