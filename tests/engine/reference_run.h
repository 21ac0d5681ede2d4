#pragma once
// The simplest rule selection there is, to check the rule finder against:
// every row read and searched afresh from the top with std::string::find,
// then the leftmost occurrence replaced. And a runner that performs the same
// program with both, step by step, and says where they first disagree.

#include <sstream>
#include <string>

#include "engine/find_rule.h"
#include "engine/program_table.h"
#include "engine/substitution.h"

namespace reference {

constexpr std::size_t npos = std::string::npos;

// Every way the rule finder can look for new occurrences after a rewrite.
inline const divere::MatcherSettings kEveryWay[] = {
    {divere::OccurrenceSearch::kCheaper, divere::PatternAutomaton::kDenseLimit},
    {divere::OccurrenceSearch::kByPattern, divere::PatternAutomaton::kDenseLimit},
    {divere::OccurrenceSearch::kByAutomaton, divere::PatternAutomaton::kDenseLimit},
    {divere::OccurrenceSearch::kByAutomaton, 0},  // the sparse automaton
};

struct Step {
  int row = -1;               // -1: no row applies
  std::size_t position = npos; // npos: the replacement goes in front
  divere::Substitution rule;
};

inline Step Select(const divere::TableRows& rows, const std::string& work) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    divere::Substitution s = divere::ReadRow(rows[r].PatternCell, rows[r].ReplacementCell);
    const int row = static_cast<int>(r) + 1;
    if (s.Pattern.empty()) {
      if (!s.Replacement.empty()) return {row, npos, s};
      continue;
    }
    const std::size_t at = work.find(s.Pattern);
    if (at != npos) return {row, at, s};
  }
  return {};
}

inline void Rewrite(std::string& work, const Step& step) {
  if (step.position == npos)
    work = step.rule.Replacement + work;
  else
    work = work.substr(0, step.position) + step.rule.Replacement + work.substr(step.position + step.rule.Pattern.size());
}

inline std::string Describe(const divere::TableRows& rows, const std::string& word) {
  std::ostringstream out;
  for (std::size_t r = 0; r < rows.size(); ++r)
    out << "  " << r + 1 << ": \"" << rows[r].PatternCell << "\" -> \"" << rows[r].ReplacementCell << "\"\n";
  out << "  word \"" << word << "\"\n";
  return out.str();
}

// Runs `table` on `word` for at most `maxSteps` steps with `finder` and with
// the reference. Returns an empty string when they agree at every step on
// the row, the position and the word, or what differed first. `word` ends as
// the word after the last step.
inline std::string Compare(divere::RuleFinder& finder, const divere::ProgramTable& table, std::string& word,
                           int maxSteps, std::uint64_t revision = 0, std::uint64_t* performed = nullptr) {
  std::string expected = word;
  for (int step = 0; step < maxSteps; ++step) {
    if (performed) ++*performed;
    const Step want = Select(table.Rows(), expected);
    const divere::Selection got = finder.Select(table, word, revision);
    std::ostringstream diff;
    if (got.Row != want.row)
      diff << "row " << got.Row << " instead of " << want.row;
    else if (got.Row >= 0 && got.Position != want.position)
      diff << "position " << static_cast<long long>(got.Position) << " instead of "
           << static_cast<long long>(want.position);
    if (diff.str().empty() && want.row >= 0) {
      Rewrite(expected, want);
      finder.Rewrite(word, got, revision);
      if (word != expected) diff << "word \"" << word << "\" instead of \"" << expected << "\"";
    }
    if (!diff.str().empty()) {
      std::ostringstream out;
      out << "step " << step + 1 << ": " << diff.str() << "\n";
      return out.str();
    }
    if (want.row < 0 || want.rule.Terminal) break;
  }
  return {};
}

}  // namespace reference
