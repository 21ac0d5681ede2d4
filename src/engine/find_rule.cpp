#include "engine/find_rule.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace divere {

int FindRule(const RuleSource& rows, std::string_view work, Substitution& found) {
  for (int r = 1; r < rows.RowCount(); ++r) {
    found = ReadRow(rows.Cell(kPatternColumn, r), rows.Cell(kReplacementColumn, r));
    if (Applies(found, work)) return r;
  }
  return -1;
}

void RuleFinder::Parse(const RuleSource& rows) {
  candidates_.clear();
  rules_.clear();
  // Counted first, so that a big program's rows are held once, in place.
  std::size_t count = 0;
  for (int r = 1; r < rows.RowCount(); ++r) {
    const RowView s = ReadRowInPlace(rows.Cell(kPatternColumn, r), rows.Cell(kReplacementColumn, r));
    if (s.Pattern.empty() && s.Replacement.empty()) continue;  // never applies
    ++count;
    if (s.Pattern.empty()) break;  // fires whenever it is reached: no row below it ever does
  }
  candidates_.reserve(count);
  for (int r = 1; candidates_.size() < count; ++r) {
    const RowView s = ReadRowInPlace(rows.Cell(kPatternColumn, r), rows.Cell(kReplacementColumn, r));
    if (s.Pattern.empty() && s.Replacement.empty()) continue;
    candidates_.push_back({r, s.Terminal, s.Pattern, s.Replacement, nullptr});
  }
  // A row whose pattern an earlier row has is shadowed by it: dropped. The
  // rows kept so far are looked up by their pattern's hash in a table of
  // their indices, open addressing, at most half full.
  std::size_t slots = 16;
  while (slots < 2 * candidates_.size()) slots *= 2;
  constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
  std::vector<std::uint32_t> byPattern(slots, kEmpty);
  std::vector<bool> shadowed(candidates_.size(), false);
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    const std::string_view pattern = candidates_[i].pattern;
    std::size_t at = std::hash<std::string_view>{}(pattern) & (slots - 1);
    for (; byPattern[at] != kEmpty; at = (at + 1) & (slots - 1))
      if (candidates_[byPattern[at]].pattern == pattern) {
        shadowed[i] = true;
        break;
      }
    if (!shadowed[i]) byPattern[at] = static_cast<std::uint32_t>(i);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < candidates_.size(); ++i)
    if (!shadowed[i]) {
      if (kept != i) candidates_[kept] = candidates_[i];
      ++kept;
    }
  candidates_.resize(kept);
  // The matcher reads the patterns where they are: a small program's in a
  // copy of its own, a big one's in the table's cells, which are not copied.
  // The table may be edited between a selection and its rewrite (the window
  // lets events in meanwhile): the rewrite then leaves the cells alone, and
  // the next Select reads the table afresh. Only then does a step ask the
  // table whether it changed.
  std::size_t letters = 0;
  for (const ParsedRow& c : candidates_) letters += c.pattern.size();
  const bool copied = letters <= kCopiedPatternLetters;
  patternCopy_.clear();
  // On the heap even when short, so that the views stay valid if the finder moves.
  if (copied) patternCopy_.reserve(std::max<std::size_t>(letters, 2 * sizeof(std::string)));
  std::vector<std::string_view> list;
  list.reserve(kept);
  for (const ParsedRow& c : candidates_) {
    if (copied) {
      list.emplace_back(patternCopy_.data() + patternCopy_.size(), c.pattern.size());
      patternCopy_ += c.pattern;
    } else {
      list.push_back(c.pattern);
    }
  }
  std::function<bool()> inPlace;
  if (!copied) inPlace = [&rows, revision = rows.Revision()] { return rows.Revision() == revision; };
  matcher_.SetPatterns(std::move(list), settings_, std::move(inPlace));
  source_ = &rows;
  tableRevision_ = rows.Revision();
  rowCountRead_ = rows.RowCount();
  ++generation_;
  tracking_ = false;
}

const Substitution* RuleFinder::MakeRule(ParsedRow& c) {
  c.rule = &rules_.emplace_back(Substitution{std::string(c.pattern), std::string(c.replacement), c.terminal});
  return c.rule;
}

void RuleFinder::TakeUpWord(std::string_view work, std::uint64_t workRevision) {
  matcher_.Forget();
  tracking_ = true;
  workRevision_ = workRevision;
  length_ = work.size();
}

}  // namespace divere
