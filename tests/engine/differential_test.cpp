// The gate of the incremental rule finder: random programs run by it and by
// the simplest reference must agree at every step on the row, the position
// and the word. DIVERE_DIFFERENTIAL_PROGRAMS sets how many programs run (a
// long local run); DIVERE_DIFFERENTIAL_SEED the first seed (a failure names
// its seed); DIVERE_DIFFERENTIAL_SECONDS the time after which it stops early.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/find_rule.h"
#include "engine/program_table.h"
#include "reference_run.h"

using namespace divere;

namespace {

// The sanitizers' Debug build runs some fifteen times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kDefaultPrograms = 5000;
#else
constexpr std::uint64_t kDefaultPrograms = 20000;
#endif

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  if (!text || !*text) return otherwise;
  return std::strtoull(text, nullptr, 10);
}

class ProgramMaker {
 public:
  explicit ProgramMaker(std::uint64_t seed) : random_(seed) {}

  int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  // A word over the program's letters, in runs, so uniform stretches and
  // overlapping occurrences are common; now and then a letter no pattern has.
  std::string Word(std::size_t length) {
    std::string w;
    while (w.size() < length) {
      const char c = Chance(3) ? 'z' : Letter();
      w.append(std::min<std::size_t>(length - w.size(), static_cast<std::size_t>(1 + Below(Chance(20) ? 12 : 3))), c);
    }
    return w;
  }

  std::size_t WordLength() {
    const int kind = Below(10);
    if (kind < 6) return static_cast<std::size_t>(Below(21));
    if (kind < 9) return static_cast<std::size_t>(20 + Below(280));
    return static_cast<std::size_t>(300 + Below(2700));
  }

  TableRows Rows(const std::string& word) {
    letters_ = 2 + Below(3);
    const int kind = Below(10);
    const int count = kind < 7 ? 1 + Below(8) : kind < 9 ? 9 + Below(22) : 31 + Below(110);
    TableRows rows;
    for (int i = 0; i < count; ++i) {
      std::string pattern;
      if (Chance(2) && word.size() > 20) {
        // A long pattern taken from the word, so it occurs at first.
        const std::size_t length = 20 + static_cast<std::size_t>(Below(41));
        const std::size_t at = static_cast<std::size_t>(Below(static_cast<int>(word.size() - 19)));
        pattern = word.substr(at, length);
      } else {
        pattern = Word(static_cast<std::size_t>(Chance(8) ? 0 : 1 + Below(5)));
      }
      std::string replacement = Word(static_cast<std::size_t>(Below(Chance(10) ? 9 : 4)));
      if (Chance(10)) replacement = Chance(50) ? "." + replacement : replacement + ".";
      rows.push_back({pattern, replacement, ""});
    }
    return rows;
  }

 private:
  char Letter() { return static_cast<char>('a' + Below(letters_)); }

  std::mt19937_64 random_;
  int letters_ = 3;
};

}  // namespace

TEST(RuleFinderDifferential, AgreesWithTheReferenceOnRandomPrograms) {
  const std::uint64_t programs = FromEnvironment("DIVERE_DIFFERENTIAL_PROGRAMS", kDefaultPrograms);
  const std::uint64_t firstSeed = FromEnvironment("DIVERE_DIFFERENTIAL_SEED", 1);
  // A bound for slow builds: the sanitizers' build must finish well within a minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(
      static_cast<long>(FromEnvironment("DIVERE_DIFFERENTIAL_SECONDS", 30)));
  std::uint64_t ran = 0;
  std::uint64_t steps = 0;
  for (std::uint64_t seed = firstSeed; seed < firstSeed + programs; ++seed) {
    if ((ran & 63) == 0 && std::chrono::steady_clock::now() > deadline) break;
    ++ran;
    ProgramMaker make(seed);
    std::string word = make.Word(make.WordLength());
    ProgramTable table(make.Rows(word));
    // The reference costs rows times letters a step: big programs get fewer steps.
    const std::size_t cost = (table.Rows().size() + 1) * (word.size() + 10);
    const int maxSteps = static_cast<int>(std::clamp<std::size_t>(100000 / cost, 20, 200));
    RuleFinder finder(reference::kEveryWay[seed % std::size(reference::kEveryWay)]);

    std::uint64_t revision = 0;
    std::string failure;
    for (int round = 0; round < 3 && failure.empty(); ++round) {
      const TableRows rowsBefore = table.Rows();
      const std::string wordBefore = word;
      failure = reference::Compare(finder, table, word, maxSteps, revision, &steps);
      if (!failure.empty())
        failure += "run " + std::to_string(round + 1) + " of\n" + reference::Describe(rowsBefore, wordBefore);
      // Between runs the user edits the word (keeping its length, now and
      // then) or the table, as the window allows.
      if (make.Chance(50)) {
        ++revision;
        if (make.Chance(50) && !word.empty()) {
          word[static_cast<std::size_t>(make.Below(static_cast<int>(word.size())))] = 'a';
        } else {
          word = make.Word(make.WordLength());
        }
      } else if (!table.Rows().empty()) {
        auto& rows = table.Edit();
        rows[static_cast<std::size_t>(make.Below(static_cast<int>(rows.size())))].PatternCell =
            make.Word(static_cast<std::size_t>(make.Below(4)));
      }
    }
    if (!failure.empty()) {
      ADD_FAILURE() << "seed " << seed << ", " << failure;
      break;
    }
  }
  std::printf("[ differential ] %llu random programs, %llu steps, agreed with the reference\n",
              static_cast<unsigned long long>(ran), static_cast<unsigned long long>(steps));
  EXPECT_GT(ran, 0u);
}
