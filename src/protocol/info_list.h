#pragma once
// InfoList: one TInfo per recorded step, in step order. Kept in chunks of
// fixed size, so that a list of millions of records grows without copying
// itself (and without holding the old and the new copy at once), and an
// emptied list gives its memory back.

#include <cstddef>
#include <memory>
#include <vector>

#include "protocol/protocol_lines.h"

namespace divere {

class TInfoList {
 public:
  static constexpr std::size_t kChunk = 16384;  // records per chunk (256 KiB)

  std::size_t Count() const { return count_; }
  const TInfo& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  // The record of step i, or null when there is none.
  const TInfo* Find(std::size_t i) const { return i < count_ ? &(*this)[i] : nullptr; }

  void Add(const TInfo& info) {
    if (count_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<TInfo[]>(kChunk));
    chunks_[count_ / kChunk][count_ % kChunk] = info;
    ++count_;
  }
  void RemoveLast() {
    if (count_ == 0) return;
    --count_;
    // A chunk goes when a whole one more than needed is left empty, so that
    // stepping back and forth at a chunk's edge does not allocate each time.
    if (chunks_.size() * kChunk >= count_ + 2 * kChunk) chunks_.pop_back();
  }
  void Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    count_ = 0;
  }

 private:
  std::vector<std::unique_ptr<TInfo[]>> chunks_;
  std::size_t count_ = 0;
};

}  // namespace divere
