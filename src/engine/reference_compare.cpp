/*
 * Enumerates every word over an alphabet up to a length, by index or by successor, and compares a
 * program with a reference on each word. CompareWithReference cuts the list into items of
 * kWordsPerItem words. Pool workers each build their own ComparisonWorker, walk an item with Word
 * and Next, and pass each word to CompareWord, which logs disagreements in one shared
 * DifferenceLog. The log's cutoff lets workers skip words past the first MaxDifferences
 * differences. After the pool ends, the checked prefix and the cutoff decide WordsChecked and
 * which differences are returned.
 */
#include "engine/reference_compare.h"

#include <algorithm>
#include <memory>

#include "engine/work_pool.h"

namespace divere {

std::optional<std::uint64_t> WordList::Count(std::size_t letters, std::size_t maxLength) {
  if (letters == 0) return 1;
  if (letters == 1) {
    // One letter gives one word per length, maxLength + 1 in all, and power never grows.
    if (maxLength >= kMaxWords) return std::nullopt;
    return maxLength + 1;
  }
  std::uint64_t total = 0;
  std::uint64_t power = 1;  // words of length `length`
  // For 2 letters and maxLength 2 the totals run 1, 3, 7, so 7 words.
  for (std::size_t length = 0;; ++length) {
    total += power;
    if (total > kMaxWords) return std::nullopt;
    if (length == maxLength) return total;
    // Checked before multiplying, so power never overflows.
    if (power > kMaxWords / letters) return std::nullopt;  // the next length alone is too many
    power *= letters;
  }
}

WordList::WordList(std::string_view alphabet, std::size_t maxLength) {
  bool seen[256] = {};
  for (const char c : alphabet) {
    const auto b = static_cast<unsigned char>(c);
    if (seen[b]) continue;
    seen[b] = true;
    // Repeated letters are skipped above, so places stay 0 .. size - 1 in first-seen order.
    place_[b] = static_cast<std::uint8_t>(alphabet_.size());
    alphabet_ += c;
  }
  size_ = Count(alphabet_.size(), maxLength).value_or(0);
}

std::string WordList::Word(std::uint64_t index) const {
  const std::uint64_t k = alphabet_.size();
  std::size_t length = 0;
  std::uint64_t ofLength = 1;
  // Skips the counts of shorter words, then writes what is left as base-k digits, last letter
  // first; for "ab", index 4 leaves 1 at length 2 and gives "ab".
  while (index >= ofLength) {
    index -= ofLength;
    ++length;
    ofLength *= k;
  }
  std::string word(length, '\0');
  for (std::size_t i = length; i-- > 0;) {
    word[i] = alphabet_[index % k];
    index /= k;
  }
  return word;
}

// For "ab", "bb" becomes "aaa" and "" becomes "a".
void WordList::Next(std::string& word) const {
  // Counting in the alphabet's letters: the last letter that is not the
  // alphabet's last moves on, and every letter after it starts over.
  for (std::size_t i = word.size(); i-- > 0;) {
    const std::size_t p = place_[static_cast<unsigned char>(word[i])];
    if (p + 1 < alphabet_.size()) {
      word[i] = alphabet_[p + 1];
      return;
    }
    word[i] = alphabet_[0];
  }
  word.push_back(alphabet_[0]);  // all letters were the last: the first word one longer
}

RunSummary RunSummary::Of(CaseResult result) {
  RunSummary s;
  s.Outcome = result.Outcome;
  // The length is taken before the word is cut.
  s.WordLength = result.Word.size();
  s.Word = std::move(result.Word);
  if (s.Word.size() > kKeptWordLength) {
    s.Word.resize(kKeptWordLength);
    // Releases the long word's storage, which resize alone keeps.
    s.Word.shrink_to_fit();
  }
  s.Steps = result.Steps;
  s.Loop = result.Loop;
  s.Message = std::move(result.Message);
  return s;
}

bool SameResult(const CaseResult& a, const CaseResult& b) {
  const bool aEnded = a.Outcome == CaseOutcome::kEnded;
  const bool bEnded = b.Outcome == CaseOutcome::kEnded;
  if (aEnded != bEnded) return false;
  return !aEnded || a.Word == b.Word;
}

void DifferenceLog::Add(ReferenceDifference difference) {
  std::lock_guard lock(mutex_);
  // Checked again under the lock, because another worker may have lowered the cutoff since this
  // word was run.
  if (!Needed(difference.Index)) return;
  // Inserting after equal or smaller indices keeps found_ in word order.
  const auto at = std::upper_bound(found_.begin(), found_.end(), difference.Index,
                                   [](std::uint64_t i, const ReferenceDifference& d) { return i < d.Index; });
  found_.insert(at, std::move(difference));
  if (max_ != 0 && found_.size() > max_) found_.pop_back();
  // A full log's cutoff is its last kept word; only words at or below it are added, so it never
  // rises.
  if (max_ != 0 && found_.size() == max_) cutoff_.store(found_.back().Index, std::memory_order_relaxed);
}

std::optional<std::uint64_t> DifferenceLog::Cutoff() const {
  std::lock_guard lock(mutex_);
  if (max_ == 0 || found_.size() < max_) return std::nullopt;
  return found_.back().Index;
}

std::vector<ReferenceDifference> DifferenceLog::Take(std::uint64_t end) {
  std::lock_guard lock(mutex_);
  // Differences at or past end are dropped below; when stopped, those words count as unchecked.
  std::vector<ReferenceDifference> taken = std::move(found_);
  // A moved-from vector has no guaranteed contents, so it is cleared before the log is used again.
  found_.clear();
  while (!taken.empty() && taken.back().Index >= end) taken.pop_back();
  return taken;
}

bool CompareWord(CaseRunner& program, CaseRunner& reference, std::uint64_t index, const std::string& word,
                 DifferenceLog& log) {
  CaseResult mine = program.Run(word, {});
  if (mine.Outcome == CaseOutcome::kCancelled) return false;
  // The reference is not run once the program's run was cancelled.
  CaseResult theirs = reference.Run(word, {});
  if (theirs.Outcome == CaseOutcome::kCancelled) return false;
  if (!SameResult(mine, theirs))
    log.Add({index, word, RunSummary::Of(std::move(mine)), RunSummary::Of(std::move(theirs))});
  return true;
}

namespace {

// One worker's own copies of both programs and a runner on each.
struct ComparisonWorker {
  ComparisonWorker(const TableRows& program, const TableRows& reference, const CaseOptions& options)
      : programTable(program),
        referenceTable(reference),
        programRunner(programTable, options),
        referenceRunner(referenceTable, options) {}
  // The tables are declared before the runners, so they are built first and each runner gets a
  // finished table.
  ProgramTable programTable;
  ProgramTable referenceTable;
  CaseRunner programRunner;
  CaseRunner referenceRunner;
};

}  // namespace

ComparisonResult CompareWithReference(const TableRows& program, const TableRows& reference,
                                      const std::string& alphabet, std::size_t maxLength,
                                      const ComparisonOptions& options) {
  const WordList words(alphabet, maxLength);
  // Items round up: 33 words make 3 items, the last holding one word.
  const std::uint64_t items = (words.Size() + kWordsPerItem - 1) / kWordsPerItem;
  const unsigned jobs = std::max(options.Jobs, 1u);
  DifferenceLog log(options.MaxDifferences);
  std::atomic<bool> cancel{false};
  std::atomic<std::uint64_t> checked{0};
  // A vector<char> rather than vector<bool>, so workers writing different elements touch different
  // bytes.
  std::vector<char> itemDone(items, 0);  // each element written by the one worker that took the item
  std::vector<std::unique_ptr<ComparisonWorker>> workers(jobs);

  CaseOptions caseOptions = options.Case;
  // Runs take the pool's cancel flag as their Stop, replacing any Stop the caller gave.
  caseOptions.Stop = [&cancel] { return cancel.load(std::memory_order_relaxed); };
  // Clamped to 1 .. 4096, with 0 becoming 1.
  caseOptions.PollSteps = std::min<std::uint64_t>(caseOptions.PollSteps == 0 ? 1 : caseOptions.PollSteps, 4096);
  caseOptions.OnStep = nullptr;

  bool stopped = false;
  RunPool(
      jobs, items, cancel,
      [&](unsigned w, std::uint64_t item) {
        // Built on the worker's first item and reused for its later ones.
        if (!workers[w]) workers[w] = std::make_unique<ComparisonWorker>(program, reference, caseOptions);
        ComparisonWorker& worker = *workers[w];
        const std::uint64_t first = item * kWordsPerItem;
        const std::uint64_t end = std::min(first + kWordsPerItem, words.Size());
        // Only the item's first word is computed from its index; the rest follow by Next.
        std::string word = words.Word(first);
        for (std::uint64_t i = first; i < end && log.Needed(i); ++i) {
          if (i > first) words.Next(word);
          // A cancelled run leaves the item unmarked, so it counts as undone below.
          if (!CompareWord(worker.programRunner, worker.referenceRunner, i, word, log)) return;
          checked.fetch_add(1, std::memory_order_relaxed);
        }
        // Also reached when the cutoff ended the loop early.
        itemDone[item] = 1;
      },
      [&] {
        if (options.Progress) options.Progress(checked.load(std::memory_order_relaxed));
        // Once set, stopped stays true, and every later call returns it.
        if (options.Stop && options.Stop()) stopped = true;
        return stopped;
      });

  ComparisonResult result;
  result.WordCount = words.Size();
  result.Stopped = stopped;
  // Every word before the first item left undone was checked, or came
  // after enough differences to need no run.
  const auto undone = std::find(itemDone.begin(), itemDone.end(), 0);
  const std::uint64_t prefix =
      std::min(static_cast<std::uint64_t>(undone - itemDone.begin()) * kWordsPerItem, words.Size());
  const std::optional<std::uint64_t> cutoff = log.Cutoff();
  // Example: item 1 undone gives a prefix of 16; a cutoff of 5 makes WordsChecked 6, and a cutoff
  // of 20 leaves it at 16.
  result.WordsChecked = cutoff && *cutoff < prefix ? *cutoff + 1 : prefix;
  // When stopped, items after the first one left unchecked count for nothing.
  result.Differences = log.Take(result.WordsChecked);
  // A last report with the final count.
  if (options.Progress) options.Progress(result.WordsChecked);
  return result;
}

}  // namespace divere
