#pragma once
// One program table row read as a substitution, and its effect on a work string.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/work_text.h"

namespace divere {

struct Substitution {
  std::string Pattern;      // may be empty
  std::string Replacement;  // may be empty
  bool Terminal = false;    // the run ends after this substitution fired
};

// The 0-based start of the leftmost occurrence of `needle` in `haystack`, or
// npos. Linear in the haystack whatever the letters, so a long work string
// full of a pattern's first letter costs no more than any other.
std::size_t FindBytes(std::string_view haystack, std::string_view needle);

// Removes every leading and trailing character with code 0..32.
std::string_view TrimControls(std::string_view s);

// Reads a row from its pattern and replacement cells: trimming, quote removal
// on the pattern (3 characters at least), the terminal mark, quote removal on
// the replacement (2 characters at least).
Substitution ReadRow(std::string_view patternCell, std::string_view replacementCell);
// The same reading without a copy: the pattern and the replacement are views
// into the cells.
struct RowView {
  std::string_view Pattern;
  std::string_view Replacement;
  bool Terminal = false;
};
RowView ReadRowInPlace(std::string_view patternCell, std::string_view replacementCell);

// An empty pattern applies whenever the replacement is not empty; any other
// pattern applies when it occurs in `work`.
bool Applies(const Substitution& s, std::string_view work);

// Where the substitution acts in `work`: the 0-based start of the leftmost
// occurrence of the pattern, or npos when it puts its replacement in front
// (an empty pattern, or a pattern that does not occur).
std::size_t MatchPosition(const Substitution& s, std::string_view work);

// The length `work` has after the substitution fired.
inline std::size_t LengthAfter(const Substitution& s, std::string_view work, std::size_t match) {
  const std::size_t removed = match == std::string_view::npos ? 0 : s.Pattern.size();
  return work.size() - removed + s.Replacement.size();
}

// Performs the substitution on `work` in place, given its MatchPosition.
void Rewrite(std::string& work, const Substitution& s, std::size_t match);
[[gnu::always_inline]] inline void Rewrite(WorkText& work, const Substitution& s, std::size_t match) {
  if (match == std::string_view::npos)
    work.insert(0, s.Replacement);
  else
    work.replace(match, s.Pattern.size(), s.Replacement);
}

}  // namespace divere
