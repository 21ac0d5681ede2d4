#pragma once
// Small pieces of line arithmetic shared by the text view's files. Columns
// beyond a line's end take nothing from it.

#include <algorithm>
#include <string_view>

namespace divere::memo_text {

// The line without its trailing characters of codes 0 to 32.
inline std::string_view TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
  return s.substr(0, n);
}

// The first n characters (all of them when the line is shorter).
inline std::string_view Head(std::string_view s, int n) {
  return s.substr(0, std::clamp<std::size_t>(n < 0 ? 0 : n, 0, s.size()));
}

// The characters from column `from` on (none when the line is shorter).
inline std::string_view Tail(std::string_view s, int from) {
  if (from <= 0) return s;
  return static_cast<std::size_t>(from) >= s.size() ? std::string_view() : s.substr(from);
}

}  // namespace divere::memo_text
