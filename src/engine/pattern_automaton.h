#pragma once
// A multi-pattern automaton (Aho–Corasick): one pass over a piece of text
// reports every occurrence of every pattern in it. The rule finder runs it
// over the few letters around each rewrite. Its trie is built in a few flat
// arrays, never a heap block per state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace divere {

class PatternAutomaton {
 public:
  // Above this many table entries (states times letter classes) the
  // automaton keeps only its trie and failure links, so a huge program
  // costs memory in proportion to its patterns.
  static constexpr std::size_t kDenseLimit = std::size_t{1} << 20;

  // Builds the automaton over `patterns`; pattern i is reported as i. Empty
  // patterns are never reported; equal patterns must not be given twice.
  void Build(const std::vector<std::string_view>& patterns, std::size_t denseLimit = kDenseLimit);

  // The length of the longest pattern.
  std::size_t Longest() const { return longest_; }
  bool Dense() const { return !dense_.empty(); }

  // Runs over text[from, to) from the start state and calls
  // report(pattern, end) for every occurrence that lies wholly inside that
  // range, ends at `end` (the index of its last letter) with end >=
  // reportFrom, and starts before startBefore. It stops where no later
  // occurrence can start before startBefore.
  template <class Report>
  void Scan(const char* text, std::size_t from, std::size_t to, std::size_t reportFrom, std::size_t startBefore,
            Report&& report) const {
    if (dense_.empty()) {
      Run(text, from, to, reportFrom, startBefore, report, [this](std::uint32_t state, unsigned char c) {
        return static_cast<std::uint32_t>(SparseNext(static_cast<std::int32_t>(state), c));
      });
    } else {
      const std::uint32_t* table = dense_.data();
      const std::uint16_t* classOf = letterClass_;
      Run(text, from, to, reportFrom, startBefore, report,
          [table, classOf](std::uint32_t state, unsigned char c) { return table[state + classOf[c]]; });
    }
  }

 private:
  // `state` is a state's index, shifted left by shift_ in the dense form.
  // The outputs along a state's chain come longest first.
  template <class Report, class Next>
  void Run(const char* text, std::size_t from, std::size_t to, std::size_t reportFrom, std::size_t startBefore,
           Report& report, Next next) const {
    const std::int32_t* firstOutput = firstOutput_.data();
    const std::int32_t* nextOutput = nextOutput_.data();
    const std::int32_t* output = output_.data();
    const std::uint32_t* depth = depth_.data();
    const unsigned shift = shift_;
    std::uint32_t state = 0;
    std::size_t j = from;
    for (; j < to && j < reportFrom; ++j) state = next(state, static_cast<unsigned char>(text[j]));
    // Every occurrence ending here starts before startBefore.
    for (; j < to && j < startBefore; ++j) {
      state = next(state, static_cast<unsigned char>(text[j]));
      for (std::int32_t s = firstOutput[state >> shift]; s >= 0; s = nextOutput[s]) report(output[s], j);
    }
    // Only those longer than j + 1 - startBefore do. The state's depth is
    // the longest match that can still grow: once it starts at or after
    // startBefore, so does every later occurrence.
    for (; j < to; ++j) {
      state = next(state, static_cast<unsigned char>(text[j]));
      const std::size_t shortest = j + 1 - startBefore;
      if (depth[state >> shift] <= shortest) break;
      for (std::int32_t s = firstOutput[state >> shift]; s >= 0 && depth[s] > shortest; s = nextOutput[s])
        report(output[s], j);
    }
  }
  std::int32_t SparseNext(std::int32_t state, unsigned char c) const;
  std::int32_t Child(std::int32_t state, unsigned char c) const;

  std::size_t longest_ = 0;
  // The trie: the children of state s are childLetter_/childState_ in
  // [childBegin_[s], childBegin_[s + 1]), sorted by letter.
  std::vector<std::uint32_t> childBegin_;
  std::vector<unsigned char> childLetter_;
  std::vector<std::int32_t> childState_;
  std::vector<std::int32_t> fail_;
  std::int32_t rootNext_[256] = {};
  // Output: the pattern ending at a state (-1 none); firstOutput_ is the
  // state itself or its nearest suffix with an output, nextOutput_ the next
  // one along the failure chain; -1 ends the chain.
  std::vector<std::int32_t> output_;
  std::vector<std::int32_t> firstOutput_;
  std::vector<std::int32_t> nextOutput_;
  std::vector<std::uint32_t> depth_;  // a state's distance from the start state
  // The dense form: the transition of state s on letter c is
  // dense_[(s << shift_) + letterClass_[c]], stored as (next state << shift_),
  // so a step is one addition and one load. Letters in no pattern share
  // class 0; the classes are padded to a power of two.
  std::vector<std::uint32_t> dense_;
  unsigned shift_ = 0;
  std::uint16_t letterClass_[256] = {};
};

}  // namespace divere
