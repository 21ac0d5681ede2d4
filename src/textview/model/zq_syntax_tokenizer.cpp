#include "textview/model/zq_syntax_tokenizer.h"

#include <array>

#include "platform/cp1251.h"

namespace divere {

namespace {

// CP1251 lower case, from the Unicode letters the code page holds: Latin
// A-Z and the Cyrillic capitals (U+0400..U+042F).
const std::array<char, 256>& LowerTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      char32_t u = cp1251::ToUnicode(static_cast<unsigned char>(b));
      if (u >= U'A' && u <= U'Z')
        u += 32;
      else if (u >= 0x410 && u <= 0x42F)
        u += 0x20;
      else if (u >= 0x400 && u <= 0x40F)
        u += 0x50;
      const auto lower = cp1251::FromUnicode(u);
      t[b] = static_cast<char>(lower ? *lower : b);
    }
    return t;
  }();
  return table;
}

// The characters of `text` from the 1-based position p on begin with s.
bool MatchAt(std::string_view text, int p, std::string_view s) {
  const std::size_t from = static_cast<std::size_t>(p - 1);
  return from <= text.size() && text.size() - from >= s.size() && text.compare(from, s.size(), s) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char Cp1251Lower(char ch) { return LowerTable()[static_cast<unsigned char>(ch)]; }

bool TzqSyntaxTokenizer::IsDelimiter(char ch) {
  static constexpr std::string_view kSet = "\n\r \"%'()*+,-./:;<=>[]^{}";
  return kSet.find(ch) != std::string_view::npos;
}

bool TzqSyntaxTokenizer::SameWord(std::string_view a, std::string_view b) const {
  if (CaseSensitive) return a == b;
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Cp1251Lower(a[i]) != Cp1251Lower(b[i])) return false;
  return true;
}

bool TzqSyntaxTokenizer::NextToken(std::string_view text, int& pos, int& style, std::string_view& token) {
  const int len = static_cast<int>(text.size());
  style = 0;
  if (pos < 1) pos = 1;
  if (pos > len) {
    token = {};
    pos = -1;
    return false;
  }
  auto take = [&](int n, int s) {
    token = text.substr(pos - 1, n);
    style = s;
    pos += n;
    return true;
  };
  // A comment that may span lines opens, also inside a comment: comments do not nest.
  if (!MultiCommentLeft.empty() && !MultiCommentRight.empty() && MatchAt(text, pos, MultiCommentLeft)) {
    InComment = true;
    return take(static_cast<int>(MultiCommentLeft.size()), CommentStyleIndex);
  }
  // Inside such a comment: up to its closing sequence or the end of the line.
  if (InComment) {
    int n = len - pos + 1;
    if (!MultiCommentRight.empty()) {
      const std::size_t q = text.find(MultiCommentRight, pos - 1);
      if (q != std::string_view::npos) {
        InComment = false;
        n = static_cast<int>(q + MultiCommentRight.size()) - (pos - 1);
      }
    }
    return take(n, CommentStyleIndex);
  }
  // Inside a bracketed region carried from an earlier line: up to its
  // closing character, or the end of the line.
  if (OpenBracket >= 0) {
    if (OpenBracket < BracketList.Count() && !BracketList.Strings(OpenBracket).empty()) {
      const std::string& pair = BracketList.Strings(OpenBracket);
      const int s = BracketList.Objects(OpenBracket);
      int n = len - pos + 1;
      if (pair.size() >= 2) {
        const std::size_t q = text.find(pair[1], pos - 1);
        if (q != std::string_view::npos) {
          OpenBracket = -1;
          n = static_cast<int>(q) - (pos - 1) + 1;
        }
      }
      return take(n, s);
    }
    OpenBracket = -1;  // the list no longer has that entry
  }
  if (text[pos - 1] == ' ') {
    int n = 1;
    while (pos - 1 + n < len && text[pos - 1 + n] == ' ') ++n;
    return take(n, 0);
  }
  if (!LineComment.empty() && MatchAt(text, pos, LineComment)) return take(len - pos + 1, CommentStyleIndex);
  int s = 0;
  const int n = PlainToken(text, pos, s);
  const std::string_view t = text.substr(pos - 1, n);
  for (const auto& e : WordList.Items()) {
    if (SameWord(t, e.Text)) {
      s = e.Style;
      break;
    }
  }
  return take(n, s);
}

// Special sequences, bracketed regions, delimiters, numbers and words.
int TzqSyntaxTokenizer::PlainToken(std::string_view text, int pos, int& style) {
  const int len = static_cast<int>(text.size());
  const char c = text[pos - 1];
  for (const auto& e : SpecialList.Items()) {
    if (!e.Text.empty() && MatchAt(text, pos, e.Text)) {
      style = e.Style;
      return static_cast<int>(e.Text.size());
    }
  }
  for (int i = 0; i < BracketList.Count(); ++i) {
    const auto& e = BracketList.Items()[i];
    if (e.Text.empty() || e.Text[0] != c) continue;
    style = e.Style;
    OpenBracket = i;
    // An entry of one character has no closing character: its region never closes.
    if (e.Text.size() >= 2) {
      const std::size_t q = text.find(e.Text[1], pos);
      if (q != std::string_view::npos) {
        OpenBracket = -1;
        return static_cast<int>(q) - (pos - 1) + 1;
      }
    }
    return len - pos + 1;
  }
  if (IsDelimiter(c)) {
    style = DelimiterStyleIndex;
    return 1;
  }
  int n = 1;
  if (IsDigit(c)) {
    while (pos - 1 + n < len && (IsDigit(text[pos - 1 + n]) || text[pos - 1 + n] == '.')) ++n;
    style = NumberStyleIndex;
    return n;
  }
  while (pos - 1 + n < len && !IsDelimiter(text[pos - 1 + n])) ++n;
  style = 0;
  return n;
}

void TzqSyntaxTokenizer::LineAttrs(std::string_view text, std::string& attrs) {
  attrs.resize(text.size());
  int pos = 1, style = 0;
  std::string_view token;
  while (NextToken(text, pos, style, token)) {
    const int from = pos - static_cast<int>(token.size()) - 1;
    for (int i = from; i < pos - 1; ++i) attrs[i] = static_cast<char>(style & 0xFF);
  }
}

}  // namespace divere
