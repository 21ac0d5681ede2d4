#pragma once
// The syntax colouring of TzqSyntaxMemo: splits a line into tokens
// (comments, bracketed regions, special sequences, delimiters, numbers, words
// and blanks) and turns them into the line's attribute string. A comment that
// spans lines and a bracketed region left open are carried from one line to
// the next in InComment and OpenBracket.

#include <string>
#include <string_view>

#include "textview/model/zq_string_list.h"

namespace divere {

class TzqSyntaxTokenizer {
 public:
  // What colours what.
  TzqStringList WordList;     // whole tokens with a style of their own
  TzqStringList SpecialList;  // sequences recognised at a token's start, longer ones first
  TzqStringList BracketList;  // two characters: the opening and the closing one
  std::string LineComment;    // starts a comment that runs to the end of the line
  std::string MultiCommentLeft, MultiCommentRight;  // a comment that may span lines
  bool CaseSensitive = false;
  int DelimiterStyleIndex = 0;
  int CommentStyleIndex = 0;
  int NumberStyleIndex = 0;

  // The state carried into the line being coloured and out of it.
  bool InComment = false;
  int OpenBracket = -1;  // the BracketList entry whose region is open, -1 for none

  // LF, CR, space and " % ' ( ) * + , - . / : ; < = > [ ] ^ { }.
  static bool IsDelimiter(char ch);

  // One token of `text` from the 1-based position `pos`, which moves past
  // it; `style` and `token` receive what was found. False, with pos -1 and
  // an empty token, at the end of the line.
  bool NextToken(std::string_view text, int& pos, int& style, std::string_view& token);

  // The attribute string of a whole line, starting from InComment and
  // OpenBracket and leaving them as the line ends.
  void LineAttrs(std::string_view text, std::string& attrs);

  // Compares two words as WordList entries do: exactly when CaseSensitive,
  // otherwise with the CP1251 lower-case mapping.
  bool SameWord(std::string_view a, std::string_view b) const;

 private:
  // Length of the token at pos (1-based) under rules 7 to 11, with its style.
  int PlainToken(std::string_view text, int pos, int& style);
};

// The lower-case letter of a CP1251 character (Latin and Cyrillic), or the
// character itself.
char Cp1251Lower(char ch);

}  // namespace divere
