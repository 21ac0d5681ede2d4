#pragma once
// Comparing a program with a reference program on every word over an
// alphabet up to a length: the words on which the two give different
// results, with both outcomes. Each word is run on its own on both programs,
// at full speed, with the limits of a case; the words are spread over worker
// threads, each with its own copy of both programs, and the result does not
// depend on how many there are.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/case_runner.h"
#include "engine/program_table.h"

namespace divere {

// The words over an alphabet of distinct letters up to a length: shortest
// first, and words of one length in the order of the alphabet's letters:
// "", a, b, aa, ab, ba, bb, aaa, ... for the alphabet "ab".
class WordList {
 public:
  // No list holds more words than this.
  static constexpr std::uint64_t kMaxWords = 100'000'000;
  // How many words `letters` letters give up to `maxLength`; nothing when
  // that is more than kMaxWords.
  static std::optional<std::uint64_t> Count(std::size_t letters, std::size_t maxLength);

  // The letters of `alphabet` (CP1251), each once, in the order of their
  // first place in it. When Count has no value for them, the list is empty.
  WordList(std::string_view alphabet, std::size_t maxLength);

  std::uint64_t Size() const { return size_; }
  // Word number `index` (0: the empty word).
  std::string Word(std::uint64_t index) const;
  // Turns a word of the list into the one after it.
  void Next(std::string& word) const;

 private:
  std::string alphabet_;
  std::array<std::uint8_t, 256> place_{};  // a letter's place in the alphabet
  std::uint64_t size_ = 0;
};

// How a run ended, as a comparison or a grading keeps it: a very long word
// is kept cut short, with its length.
struct RunSummary {
  static constexpr std::size_t kKeptWordLength = 1000;

  CaseOutcome Outcome = CaseOutcome::kEnded;
  std::string Word;  // CP1251; its first kKeptWordLength letters
  std::size_t WordLength = 0;
  std::uint64_t Steps = 0;
  std::optional<LoopProof> Loop;  // kLoop
  std::string Message;            // kFailed: why (UTF-8)

  static RunSummary Of(CaseResult result);
  bool Ended() const { return Outcome == CaseOutcome::kEnded; }
};

// Two runs agree when both ended with the same word, or when neither ended
// (a loop, a limit or a failure each leave no result).
bool SameResult(const CaseResult& a, const CaseResult& b);

struct ReferenceDifference {
  std::uint64_t Index = 0;  // the word's number in the list
  std::string Input;        // CP1251
  RunSummary Program;
  RunSummary Reference;
};

// The differing words found so far by the workers of one comparison, and
// the point past which no word can change the result: once the first
// `maxDifferences` differences are known, later words need no run.
class DifferenceLog {
 public:
  // 0: keep every difference.
  explicit DifferenceLog(std::size_t maxDifferences) : max_(maxDifferences) {}

  bool Needed(std::uint64_t index) const { return index <= cutoff_.load(std::memory_order_relaxed); }
  void Add(ReferenceDifference difference);
  // The word whose difference completed the first maxDifferences; nothing
  // while fewer are known.
  std::optional<std::uint64_t> Cutoff() const;
  // The differences in word order, before word `end`.
  std::vector<ReferenceDifference> Take(std::uint64_t end);

 private:
  std::size_t max_;
  mutable std::mutex mutex_;
  std::vector<ReferenceDifference> found_;  // in word order, at most max_
  std::atomic<std::uint64_t> cutoff_{UINT64_MAX};
};

// Runs `word` on both programs and, when they disagree, logs the difference.
// False when a run was cancelled (the word then counts as not checked).
bool CompareWord(CaseRunner& program, CaseRunner& reference, std::uint64_t index, const std::string& word,
                 DifferenceLog& log);

// Words a worker takes at a time.
inline constexpr std::uint64_t kWordsPerItem = 16;

struct ComparisonOptions {
  // The limits of every run (step limit, time limit, loop check); its Stop
  // and OnStep are not used.
  CaseOptions Case;
  unsigned Jobs = 1;
  // The comparison ends once this many differing words are known; 0: it
  // checks every word.
  std::size_t MaxDifferences = 1;
  // Asked on the calling thread about every 10 ms; true stops the
  // comparison. Progress is told there too, how many words were checked.
  std::function<bool()> Stop;
  std::function<void(std::uint64_t checked)> Progress;
};

struct ComparisonResult {
  // The first differing words, in the list's order, at most MaxDifferences.
  std::vector<ReferenceDifference> Differences;
  // Words compared, counted from the first: all of them; or up to the last
  // difference reported when MaxDifferences ended the comparison; or, when
  // it was stopped, the words before the first one left unchecked.
  std::uint64_t WordsChecked = 0;
  std::uint64_t WordCount = 0;  // the words up to the length
  bool Stopped = false;
};

// Compares `program` with `reference` on every word of WordList(alphabet,
// maxLength) (none when WordList::Count has no value for them). Each worker
// runs its own copies of both programs. The calling thread only waits, asks
// Stop and tells Progress; neither program is read after the call returns.
ComparisonResult CompareWithReference(const TableRows& program, const TableRows& reference,
                                      const std::string& alphabet, std::size_t maxLength,
                                      const ComparisonOptions& options);

}  // namespace divere
