#pragma once
// The steps of the current run or step sequence, newest last, with what
// undoing each one needs: the row that fired and where it acted. A row's
// substitution is kept once, however often it fired, so a step costs eight
// bytes: a million steps take 8 MB.
//
// The history describes one reading of the table: whoever keeps it clears it
// when the table or the word changes by anything but the run's own steps.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/substitution.h"

namespace divere {

class StepHistory {
 public:
  // Steps are stored in blocks of this many.
  static constexpr std::size_t kBlockSteps = std::size_t{1} << 16;
  // At most this many steps (64 MiB) are kept: beyond it the oldest block is
  // forgotten, so a run that never ends cannot take all of the memory.
  static constexpr std::size_t kMaxSteps = std::size_t{1} << 23;

  static constexpr std::size_t npos = std::string_view::npos;

  struct Step {
    int Row = -1;
    const Substitution* Rule = nullptr;  // valid until Clear
    std::size_t Position = npos;         // where the pattern stood; npos: the replacement went in front
  };

  StepHistory() = default;
  // At most about `maxSteps` steps (whole blocks, at least two) from now on;
  // for a test that reaches the limit without running millions of steps.
  void SetMaxSteps(std::size_t maxSteps) { maxSteps_ = std::max(maxSteps, 2 * kBlockSteps); }
  StepHistory(const StepHistory&) = delete;
  StepHistory& operator=(const StepHistory&) = delete;

  void Clear();
  bool Empty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }
  // Steps forgotten at the old end since the last Clear.
  std::uint64_t Forgotten() const { return forgotten_; }

  // Records that row `row`, read as `rule`, fired at `position` (npos: in
  // front). Positions stay below 4 GiB, since words stay below 64 MiB.
  void Push(int row, const Substitution& rule, std::size_t position) {
    const auto r = static_cast<std::size_t>(row);
    if (r >= rules_.size() || !rules_[r]) Intern(row, rule);
    if (end_ == kBlockSteps) NewBlock();
    back_[end_++] = Entry{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(position)};
    if (++size_ > maxSteps_) ForgetOldest();
  }

  Step Last() const;
  void Pop();
  // Forgets the newest `count` steps (at most Size()) at once.
  void DropNewest(std::size_t count);

  // Whether the steps at `a` and `b` (0: the oldest kept) fired the same row at the same place.
  bool SameStep(std::size_t a, std::size_t b) const {
    const Entry& x = At(a);
    const Entry& y = At(b);
    return x.row == y.row && x.position == y.position;
  }

 private:
  struct Entry {
    std::uint32_t row;
    std::uint32_t position;  // kFront: in front
  };
  static constexpr std::uint32_t kFront = 0xFFFFFFFFu;
  using Block = std::unique_ptr<Entry[]>;

  const Entry& At(std::size_t index) const {
    const std::size_t i = begin_ + index;
    return blocks_[i / kBlockSteps][i % kBlockSteps];
  }
  void Intern(int row, const Substitution& rule);
  void NewBlock();
  void DropBack();
  void ForgetOldest();

  // The steps, oldest first: blocks_.front() from begin_, blocks_.back() up to end_.
  std::deque<Block> blocks_;
  Entry* back_ = nullptr;  // blocks_.back()
  std::size_t begin_ = 0;
  std::size_t end_ = kBlockSteps;  // no block yet: the first Push makes one
  std::size_t size_ = 0;
  std::size_t maxSteps_ = kMaxSteps;
  std::uint64_t forgotten_ = 0;
  // Emptied blocks, a few kept for the next steps: a new record, or stepping
  // back and forth across a block's edge, then touches no fresh memory.
  static constexpr std::size_t kSpareBlocks = 4;
  std::vector<Block> spare_;
  // The substitution of each row that fired, by row number.
  std::vector<std::unique_ptr<Substitution>> rules_;
};

}  // namespace divere
