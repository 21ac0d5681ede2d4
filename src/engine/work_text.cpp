#include "engine/work_text.h"

#include <algorithm>
#include <initializer_list>

#include "platform/long_string.h"

namespace divere {
namespace {
// A new block holding the letters of `pieces` one after another, with room
// for half as many again split between both ends, so that growing at either
// end reallocates ever more rarely; sets `begin` to where they start. Each
// byte is written once. A long block is asked for in huge pages: filled page
// by page, tens of megabytes cost thousands of page faults, which a user
// waits for on an edit.
std::string BlockOf(std::initializer_list<std::string_view> pieces, std::size_t& begin) {
  std::size_t letters = 0;
  for (std::string_view piece : pieces) letters += piece.size();
  const std::size_t bytes = letters + letters / 2 + 64;
  std::string block;
  ReserveLong(block, bytes);
  begin = (bytes - letters) / 2;
  block.append(begin, '\0');
  for (std::string_view piece : pieces) block.append(piece);
  block.append(bytes - block.size(), '\0');
  return block;
}
}  // namespace

void WorkText::assign(std::string_view s) {
  if (block_.size() < s.size()) {
    std::size_t begin = 0;
    std::string block = BlockOf({s}, begin);
    block_ = std::move(block);  // after the copy: `s` may lie in the old block
    begin_ = begin;
    end_ = begin + s.size();
    return;
  }
  const std::size_t begin = (block_.size() - s.size()) / 2;
  if (!s.empty()) std::memmove(block_.data() + begin, s.data(), s.size());
  begin_ = begin;
  end_ = begin + s.size();
}

std::string WorkText::take() {
  std::string letters = std::move(block_);
  letters.resize(end_);
  letters.erase(0, begin_);
  block_.clear();
  begin_ = end_ = 0;
  return letters;
}

void WorkText::shrink() {
  if (block_.size() <= 4 * size() + 4096) return;
  WorkText smaller(view());
  *this = std::move(smaller);
}

void WorkText::Splice(std::size_t p, std::size_t removed, std::string_view text) {
  if (text.size() == removed) {
    // Nothing moves, however long the letters (they may come from the word itself).
    if (removed != 0) std::memmove(block_.data() + begin_ + p, text.data(), removed);
    return;
  }
  if (Inside(text)) {
    const std::string copy(text);  // the new letters come from the word itself
    Splice(p, removed, copy);
    return;
  }
  const std::size_t n = size();
  const std::size_t inserted = text.size();
  const std::size_t left = p;
  const std::size_t right = n - p - removed;
  char* b = block_.data();
  if (inserted > removed) {
    const std::size_t grow = inserted - removed;
    // The shorter side moves, when there is room for it; otherwise the word
    // moves to a new block, with room on both sides again.
    if (left <= right && begin_ >= grow) {
      std::memmove(b + begin_ - grow, b + begin_, left);
      begin_ -= grow;
    } else if (left > right && block_.size() - end_ >= grow) {
      std::memmove(b + begin_ + p + inserted, b + begin_ + p + removed, right);
      end_ += grow;
    } else {
      const std::size_t letters = n + grow;
      std::size_t begin = 0;
      std::string block = BlockOf({{b + begin_, left}, text, {b + begin_ + p + removed, right}}, begin);
      block_ = std::move(block);
      begin_ = begin;
      end_ = begin + letters;
      return;
    }
  } else {
    const std::size_t cut = removed - inserted;
    if (left <= right) {
      std::memmove(b + begin_ + cut, b + begin_, left);
      begin_ += cut;
    } else {
      std::memmove(b + begin_ + p + inserted, b + begin_ + p + removed, right);
      end_ -= cut;
    }
  }
  if (inserted != 0) std::memcpy(b + begin_ + p, text.data(), inserted);
}

}  // namespace divere
