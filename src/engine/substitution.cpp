#include "engine/substitution.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace divere {
namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Compares n bytes. Patterns are short: a loop beats a call to memcmp.
bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The first place in [p, last) where c0 is followed by c1 (last[0] is still
// inside the text). On little-endian machines eight places at a time: a zero
// byte in (x ^ c0) | (y ^ c1) marks a start, and the lowest marked byte is
// always a true one.
const char* FindPair(const char* p, const char* last, char c0, char c1) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    const std::uint64_t first = ones * static_cast<unsigned char>(c0);
    const std::uint64_t second = ones * static_cast<unsigned char>(c1);
    for (; last - p >= 8; p += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, p, 8);
      std::memcpy(&y, p + 1, 8);
      const std::uint64_t v = (x ^ first) | (y ^ second);
      const std::uint64_t zero = (v - ones) & ~v & highs;
      if (zero != 0) return p + std::countr_zero(zero) / 8;
    }
  }
  for (; p < last; ++p)
    if (p[0] == c0 && p[1] == c1) return p;
  return nullptr;
}

// Strips one pair of equal quote characters when `s` has at least `minLength` characters.
std::string_view Unquote(std::string_view s, std::size_t minLength) {
  if (s.size() >= minLength && IsQuote(s.front()) && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

std::size_t FindBytes(std::string_view haystack, std::string_view needle) {
  constexpr std::size_t npos = std::string_view::npos;
  if (needle.empty()) return 0;
  if (needle.size() > haystack.size()) return npos;
  const char* const base = haystack.data();
  if (needle.size() == 1) {
    const void* hit = std::memchr(base, needle[0], haystack.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : npos;
  }
  const char* p = base;
  // One past the last place where the needle could start.
  const char* const last = base + (haystack.size() - needle.size()) + 1;
  const std::size_t tail = needle.size() - 1;
  // memchr for the first letter is the fastest search while that letter is
  // rare; after a run of false starts fall back to a search that stays linear
  // however often the letter occurs.
  for (int falseStarts = 0; p < last; ++falseStarts) {
    p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<std::size_t>(last - p)));
    if (!p) return npos;
    if (SameBytes(p + 1, needle.data() + 1, tail)) return static_cast<std::size_t>(p - base);
    ++p;
    if (falseStarts == 16) {
      if (needle.size() == 2) {
        const char* hit = FindPair(p, last, needle[0], needle[1]);
        return hit ? static_cast<std::size_t>(hit - base) : npos;
      }
      const std::string_view rest(p, static_cast<std::size_t>(base + haystack.size() - p));
#if defined(__GLIBC__)
      const void* hit = memmem(rest.data(), rest.size(), needle.data(), needle.size());
      return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : npos;
#else
      const std::size_t hit = rest.find(needle);
      return hit == npos ? npos : static_cast<std::size_t>(p - base) + hit;
#endif
    }
  }
  return npos;
}

std::string_view TrimControls(std::string_view s) {
  while (!s.empty() && IsControlOrBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsControlOrBlank(s.back())) s.remove_suffix(1);
  return s;
}

RowView ReadRowInPlace(std::string_view patternCell, std::string_view replacementCell) {
  RowView result;
  result.Pattern = Unquote(TrimControls(patternCell), 3);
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
  result.Replacement = Unquote(replacement, 2);
  return result;
}

Substitution ReadRow(std::string_view patternCell, std::string_view replacementCell) {
  const RowView row = ReadRowInPlace(patternCell, replacementCell);
  return Substitution{std::string(row.Pattern), std::string(row.Replacement), row.Terminal};
}

bool Applies(const Substitution& s, std::string_view work) {
  if (s.Pattern.empty()) return !s.Replacement.empty();
  return FindBytes(work, s.Pattern) != std::string_view::npos;
}

std::size_t MatchPosition(const Substitution& s, std::string_view work) {
  if (s.Pattern.empty()) return std::string_view::npos;
  return FindBytes(work, s.Pattern);
}

void Rewrite(std::string& work, const Substitution& s, std::size_t match) {
  if (match == std::string::npos) {
    work.insert(0, s.Replacement);
  } else if (s.Replacement.size() == s.Pattern.size()) {
    // As common as any step: the letters change, nothing moves.
    char* at = work.data() + match;
    for (char c : s.Replacement) *at++ = c;
  } else {
    work.replace(match, s.Pattern.size(), s.Replacement);
  }
}

}  // namespace divere
