#include "engine/substitution.h"

namespace divere {
namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Strips one pair of equal quote characters when `s` has at least `minLength` characters.
std::string_view Unquote(std::string_view s, std::size_t minLength) {
  if (s.size() >= minLength && IsQuote(s.front()) && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

std::string_view TrimControls(std::string_view s) {
  while (!s.empty() && IsControlOrBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsControlOrBlank(s.back())) s.remove_suffix(1);
  return s;
}

Substitution ReadRow(std::string_view patternCell, std::string_view replacementCell) {
  Substitution result;
  const std::string_view pattern = Unquote(TrimControls(patternCell), 3);
  std::string_view replacement = TrimControls(replacementCell);
  // The terminal mark is found on the trimmed cell before quote removal, so a
  // dot inside quotes belongs to the word. The leading dot is tested first.
  if (!replacement.empty()) {
    if (replacement.front() == '.') {
      result.Terminal = true;
      replacement = TrimControls(replacement.substr(1));
    } else if (replacement.back() == '.') {
      result.Terminal = true;
      replacement = TrimControls(replacement.substr(0, replacement.size() - 1));
    }
  }
  replacement = Unquote(replacement, 2);
  result.Pattern.assign(pattern);
  result.Replacement.assign(replacement);
  return result;
}

bool Applies(const Substitution& s, std::string_view work) {
  if (s.Pattern.empty()) return !s.Replacement.empty();
  return work.find(s.Pattern) != std::string_view::npos;
}

std::size_t MatchPosition(const Substitution& s, std::string_view work) {
  if (s.Pattern.empty()) return std::string_view::npos;
  return work.find(s.Pattern);
}

std::size_t LengthAfter(const Substitution& s, std::string_view work, std::size_t match) {
  const std::size_t removed = match == std::string_view::npos ? 0 : s.Pattern.size();
  return work.size() - removed + s.Replacement.size();
}

void Rewrite(std::string& work, const Substitution& s, std::size_t match) {
  if (match == std::string::npos)
    work.insert(0, s.Replacement);
  else
    work.replace(match, s.Pattern.size(), s.Replacement);
}

}  // namespace divere
