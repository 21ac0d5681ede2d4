/*
 * Builds an Aho–Corasick automaton over byte patterns and answers transitions for Scan. Build
 * first grows a trie whose children sit in linked lists, then flattens it into sorted per-state
 * ranges for binary search by Child. A breadth-first pass sets failure links and output chains,
 * and SparseNext uses them to follow failures. When states times letter classes fits the limit,
 * Build also fills a dense table of pre-shifted next states; otherwise dense_ stays empty and
 * shift_ is 0.
 */
#include "engine/pattern_automaton.h"

#include <algorithm>
#include <utility>

namespace divere {

std::int32_t PatternAutomaton::Child(std::int32_t state, unsigned char c) const {
  const auto s = static_cast<std::size_t>(state);
  const auto begin = childLetter_.begin() + childBegin_[s];
  const auto end = childLetter_.begin() + childBegin_[s + 1];
  // The range is sorted by letter, so a binary search finds the child; -1 means no edge on c.
  const auto it = std::lower_bound(begin, end, c);
  if (it == end || *it != c) return -1;
  return childState_[static_cast<std::size_t>(it - childLetter_.begin())];
}

std::int32_t PatternAutomaton::SparseNext(std::int32_t state, unsigned char c) const {
  for (;;) {
    // The root's row in rootNext_ has an entry for every letter, 0 where it has no child, so the
    // failure walk always ends here.
    if (state == 0) return rootNext_[c];
    const std::int32_t child = Child(state, c);
    if (child >= 0) return child;
    state = fail_[static_cast<std::size_t>(state)];
  }
}

void PatternAutomaton::Build(const std::vector<std::string_view>& patterns, std::size_t denseLimit) {
  // The trie, first with each state's children in a list: its first child,
  // and each child's next sibling (-1 ends a list).
  std::size_t letters = 0;
  for (std::string_view p : patterns) letters += p.size();
  std::vector<std::int32_t> firstChild(1, -1), nextSibling(1, -1);
  std::vector<unsigned char> letterOfState(1, 0);
  firstChild.reserve(letters + 1);
  nextSibling.reserve(letters + 1);
  letterOfState.reserve(letters + 1);
  std::vector<std::int32_t> output(1, -1);
  output.reserve(letters + 1);
  std::vector<std::uint32_t> depth(1, 0);
  depth.reserve(letters + 1);
  longest_ = 0;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string_view p = patterns[i];
    // An empty pattern would mark the start state itself, so it is skipped and never reported.
    if (p.empty()) continue;
    longest_ = std::max(longest_, p.size());
    std::int32_t state = 0;
    for (char ch : p) {
      const auto c = static_cast<unsigned char>(ch);
      const auto s = static_cast<std::size_t>(state);
      std::int32_t child = firstChild[s];
      while (child >= 0 && letterOfState[static_cast<std::size_t>(child)] != c)
        child = nextSibling[static_cast<std::size_t>(child)];
      if (child < 0) {
        child = static_cast<std::int32_t>(firstChild.size());
        firstChild.push_back(-1);
        // The new child goes to the head of its parent's list, so lists are in reverse insertion
        // order until the sort below.
        nextSibling.push_back(firstChild[s]);
        firstChild[s] = child;
        letterOfState.push_back(c);
        output.push_back(-1);
        depth.push_back(depth[s] + 1);
      }
      state = child;
    }
    // A second equal pattern would overwrite the first here, leaving only one of them reportable.
    output[static_cast<std::size_t>(state)] = static_cast<std::int32_t>(i);
  }

  // The same trie with the children of all states in one array, sorted by letter.
  const std::size_t states = firstChild.size();
  childBegin_.assign(states + 1, 0);
  childLetter_.clear();
  childState_.clear();
  childLetter_.reserve(states - 1);
  childState_.reserve(states - 1);
  std::vector<std::pair<unsigned char, std::int32_t>> kids;
  for (std::size_t s = 0; s < states; ++s) {
    kids.clear();
    for (std::int32_t c = firstChild[s]; c >= 0; c = nextSibling[static_cast<std::size_t>(c)])
      kids.emplace_back(letterOfState[static_cast<std::size_t>(c)], c);
    // Pairs sort by letter first, which gives Child its sorted range.
    std::sort(kids.begin(), kids.end());
    childBegin_[s] = static_cast<std::uint32_t>(childLetter_.size());
    for (const auto& [c, t] : kids) {
      childLetter_.push_back(c);
      childState_.push_back(t);
    }
  }
  childBegin_[states] = static_cast<std::uint32_t>(childLetter_.size());
  // Swapping with empty vectors frees the list arrays, which later steps do not use.
  std::vector<std::int32_t>().swap(firstChild);
  std::vector<std::int32_t>().swap(nextSibling);
  std::vector<unsigned char>().swap(letterOfState);
  output_ = std::move(output);
  depth_ = std::move(depth);

  // Failure links and output chains, breadth first so that every state's
  // suffixes are done before it.
  for (int c = 0; c < 256; ++c) rootNext_[c] = std::max(Child(0, static_cast<unsigned char>(c)), 0);
  fail_.assign(states, 0);
  firstOutput_.assign(states, -1);
  nextOutput_.assign(states, -1);
  std::vector<std::int32_t> order{0};
  order.reserve(states);
  // Queue order is breadth first, so fail_[u] and the rows of shallower states are done before u's
  // children need them.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto u = static_cast<std::size_t>(order[i]);
    for (std::uint32_t k = childBegin_[u]; k < childBegin_[u + 1]; ++k) {
      const std::int32_t v = childState_[k];
      const auto vi = static_cast<std::size_t>(v);
      // Children of the root fail to the root; deeper ones take their parent's failure state and
      // step it on their own letter.
      fail_[vi] = u == 0 ? 0 : SparseNext(fail_[u], childLetter_[k]);
      const std::int32_t suffixOutput = firstOutput_[static_cast<std::size_t>(fail_[vi])];
      // Failure states are shallower, so each chain lists outputs from longest to shortest.
      firstOutput_[vi] = output_[vi] >= 0 ? v : suffixOutput;
      nextOutput_[vi] = suffixOutput;
      order.push_back(v);
    }
  }

  // The dense table, when it is small enough: every transition looked up once.
  std::fill(std::begin(letterClass_), std::end(letterClass_), std::uint16_t{0});
  std::vector<unsigned char> letterOf{0};
  for (unsigned char c : childLetter_) {
    if (letterClass_[c] != 0) continue;
    letterClass_[c] = static_cast<std::uint16_t>(letterOf.size());
    letterOf.push_back(c);
  }
  shift_ = 0;
  while ((std::size_t{1} << shift_) < letterOf.size()) ++shift_;
  // Classes are rounded up to a power of two: three pattern letters plus class 0 give shift 2 and
  // 4 classes, while a fifth class would need shift 3 and 8.
  const std::size_t classes = std::size_t{1} << shift_;
  dense_.clear();
  // The 2^31 cap keeps every shifted state below 2^32 in the uint32 table. Zeroing shift_ also
  // makes state >> shift in Run a plain index.
  if (states * classes > std::min<std::size_t>(denseLimit, std::size_t{1} << 31)) {
    shift_ = 0;
    return;
  }
  std::vector<std::uint32_t> dense(states * classes, 0);
  for (std::int32_t u : order) {
    const std::size_t row = static_cast<std::size_t>(u) << shift_;
    const std::size_t failRow = static_cast<std::size_t>(fail_[static_cast<std::size_t>(u)]) << shift_;
    for (std::size_t k = 1; k < letterOf.size(); ++k) {
      const std::int32_t child = Child(u, letterOf[k]);
      // A missing edge copies the failure state's entry, already filled in breadth-first order.
      // The root and class 0 stay 0, the start state.
      dense[row + k] = child >= 0 ? static_cast<std::uint32_t>(child) << shift_ : u == 0 ? 0 : dense[failRow + k];
    }
  }
  dense_ = std::move(dense);
}

}  // namespace divere
