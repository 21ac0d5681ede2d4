/*
 * Stores run steps in fixed-size blocks held in a deque: Push fills the back block, and past the
 * limit the front block is forgotten whole. Emptied blocks go to a small spare pool, so later
 * steps reuse that memory. begin_ marks the oldest kept step in the front block and end_ the next
 * free slot in the back one; end_ equal to kBlockSteps means the next Push opens a block.
 */
#include "engine/step_history.h"

namespace divere {

void StepHistory::Clear() {
  while (!blocks_.empty()) DropBack();
  begin_ = 0;
  end_ = kBlockSteps;
  size_ = 0;
  forgotten_ = 0;
  rules_.clear();
}

void StepHistory::Intern(int row, const Substitution& rule) {
  const auto r = static_cast<std::size_t>(row);
  if (r >= rules_.size()) rules_.resize(r + 1);
  rules_[r] = std::make_unique<Substitution>(rule);
}

void StepHistory::NewBlock() {
  if (spare_.empty()) {
    blocks_.push_back(std::make_unique_for_overwrite<Entry[]>(kBlockSteps));
  } else {
    blocks_.push_back(std::move(spare_.back()));
    spare_.pop_back();
  }
  back_ = blocks_.back().get();
  end_ = 0;
}

void StepHistory::DropBack() {
  if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(blocks_.back()));
  blocks_.pop_back();
  back_ = blocks_.empty() ? nullptr : blocks_.back().get();
}

void StepHistory::ForgetOldest() {
  // The front block holds kBlockSteps minus begin_ steps; with begin_ at 0, all 65536 go.
  const std::size_t dropped = kBlockSteps - begin_;
  if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(blocks_.front()));
  blocks_.pop_front();
  begin_ = 0;
  size_ -= dropped;
  forgotten_ += dropped;
}

StepHistory::Step StepHistory::Last() const {
  if (size_ == 0) return {};
  const Entry e = back_[end_ - 1];
  // The stored kFront marker turns back into npos.
  return {static_cast<int>(e.row), rules_[e.row].get(), e.position == kFront ? npos : e.position};
}

void StepHistory::Pop() {
  if (size_ == 0) return;
  --size_;
  --end_;
  if (size_ == 0) {
    DropBack();  // the only block
    begin_ = 0;
    end_ = kBlockSteps;
  } else if (end_ == 0) {
    DropBack();
    end_ = kBlockSteps;
  }
}

void StepHistory::DropNewest(std::size_t count) {
  // Clear would reset forgotten_, which still counts from the last real Clear, so it is restored.
  if (count >= size_) {
    const std::uint64_t forgotten = forgotten_;
    Clear();
    forgotten_ = forgotten;
    return;
  }
  size_ -= count;
  // The steps in the back block first, then whole blocks.
  while (count >= end_) {
    count -= end_;
    DropBack();
    end_ = kBlockSteps;
  }
  end_ -= count;
}

}  // namespace divere
