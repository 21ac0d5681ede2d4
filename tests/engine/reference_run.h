#pragma once
// The simplest rule selection there is, to check the rule finder against:
// every row searched afresh from the top with std::string::find at every
// step, then the leftmost occurrence replaced. And a runner that performs the same
// program with both, step by step, and says where they first disagree.

#include <sstream>
#include <string>
#include <vector>

#include "engine/find_rule.h"
#include "engine/program_table.h"
#include "engine/substitution.h"

namespace reference {

constexpr std::size_t npos = std::string::npos;

// Every way the rule finder can look for new occurrences after a rewrite,
// and bring a stale row up to date.
inline const divere::MatcherSettings kEveryWay[] = {
    {divere::OccurrenceSearch::kCheaper, divere::PatternAutomaton::kDenseLimit, 8, 4096},
    // Every pattern searched place by place; stale rows brought up to date exactly.
    {divere::OccurrenceSearch::kByPattern, divere::PatternAutomaton::kDenseLimit, 1000, 1u << 30},
    // Every pattern searched linearly; stale rows searched again from the change.
    {divere::OccurrenceSearch::kByPattern, divere::PatternAutomaton::kDenseLimit, 1, 0},
    {divere::OccurrenceSearch::kByAutomaton, divere::PatternAutomaton::kDenseLimit, 8, 4096},
    {divere::OccurrenceSearch::kByAutomaton, 0, 8, 16},  // the sparse automaton
    // The word-sized automaton, for programs of at most 64 pattern letters.
    {divere::OccurrenceSearch::kByBits, divere::PatternAutomaton::kDenseLimit, 8, 4096},
};

struct Step {
  int row = -1;                 // -1: no row applies
  std::size_t position = npos;  // npos: the replacement goes in front
  const divere::Substitution* rule = nullptr;
};

// Every row of the table read as a substitution, in order.
inline std::vector<divere::Substitution> ReadRows(const divere::TableRows& rows) {
  std::vector<divere::Substitution> program;
  for (const divere::TableRow& r : rows) program.push_back(divere::ReadRow(r.PatternCell, r.ReplacementCell));
  return program;
}

inline Step Select(const std::vector<divere::Substitution>& program, const std::string& work) {
  for (std::size_t r = 0; r < program.size(); ++r) {
    const divere::Substitution& s = program[r];
    const int row = static_cast<int>(r) + 1;
    if (s.Pattern.empty()) {
      if (!s.Replacement.empty()) return {row, npos, &s};
      continue;
    }
    const std::size_t at = work.find(s.Pattern);
    if (at != npos) return {row, at, &s};
  }
  return {};
}

inline void Rewrite(std::string& work, const Step& step) {
  if (step.position == npos)
    work.insert(0, step.rule->Replacement);
  else
    work.replace(step.position, step.rule->Pattern.size(), step.rule->Replacement);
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
  const std::vector<divere::Substitution> program = ReadRows(table.Rows());
  for (int step = 0; step < maxSteps; ++step) {
    if (performed) ++*performed;
    const Step want = Select(program, expected);
    const divere::Selection got = finder.Select(table, word, revision);
    std::string diff;
    if (got.Row != want.row)
      diff = "row " + std::to_string(got.Row) + " instead of " + std::to_string(want.row);
    else if (got.Row >= 0 && got.Position != want.position)
      diff = "position " + std::to_string(static_cast<long long>(got.Position)) + " instead of " +
             std::to_string(static_cast<long long>(want.position));
    if (diff.empty() && want.row >= 0) {
      Rewrite(expected, want);
      finder.Rewrite(word, got, revision);
      if (word != expected) diff = "word \"" + word + "\" instead of \"" + expected + "\"";
    }
    if (!diff.empty()) return "step " + std::to_string(step + 1) + ": " + diff + "\n";
    if (want.row < 0 || want.rule->Terminal) break;
  }
  return {};
}

}  // namespace reference
