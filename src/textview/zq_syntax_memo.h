#pragma once
// The text view that windows place: TzqCustomMemo with syntax colouring. Its
// own tokenizer (zq_syntax_tokenizer.h) is the default OnGetLineAttrs
// handler; an application that assigns a handler of its own replaces it
// completely. It appends three styles of its own at construction: delimiter
// (index 1), comment (2) and number (3).

#include "textview/model/zq_syntax_tokenizer.h"
#include "textview/zq_custom_memo.h"

namespace divere {

class TzqSyntaxMemo : public TzqCustomMemo {
 public:
  explicit TzqSyntaxMemo(QWidget* parent = nullptr);

  // True while the view paints: the style setters then repaint nothing.
  bool Painting = false;

  // The three styles. Changes made to these objects directly show at the
  // next paint; the setters copy into them and repaint the text.
  TCharStyle DelimiterStyle{TRgb{0, 0, 255}, clWhite, 0};
  TCharStyle CommentStyle{clSilver, clWhite, fsItalic};
  TCharStyle NumberStyle{clNavy, clWhite, fsBold};
  int DelimiterStyleIndex = 0;
  int CommentStyleIndex = 0;
  int NumberStyleIndex = 0;
  void SetDelimiterStyle(const TCharStyle& s) { SetStyle(0, s); }
  void SetCommentStyle(const TCharStyle& s) { SetStyle(1, s); }
  void SetNumberStyle(const TCharStyle& s) { SetStyle(2, s); }

  // The word lists: the owned lists stay; writing one copies the given list
  // into it. Nothing is repainted or recoloured.
  TzqStringList& WordList() { return tokenizer_.WordList; }
  TzqStringList& SpecialList() { return tokenizer_.SpecialList; }
  TzqStringList& BracketList() { return tokenizer_.BracketList; }
  void SetWordList(const TzqStringList& l) { tokenizer_.WordList.Assign(l); }
  void SetSpecialList(const TzqStringList& l) { tokenizer_.SpecialList.Assign(l); }
  void SetBracketList(const TzqStringList& l) { tokenizer_.BracketList.Assign(l); }
  const std::string& LineComment() const { return tokenizer_.LineComment; }
  const std::string& MultiCommentLeft() const { return tokenizer_.MultiCommentLeft; }
  const std::string& MultiCommentRight() const { return tokenizer_.MultiCommentRight; }
  void SetLineComment(const std::string& s) { tokenizer_.LineComment = s; }
  void SetMultiCommentLeft(const std::string& s) { tokenizer_.MultiCommentLeft = s; }
  void SetMultiCommentRight(const std::string& s) { tokenizer_.MultiCommentRight = s; }
  // A change recolours every line.
  bool CaseSensitive() const { return tokenizer_.CaseSensitive; }
  void SetCaseSensitive(bool v);

  // The tokenizer's state: inside a comment that spans lines, and the open
  // bracketed region (-1 for none).
  bool InCommentState() const { return tokenizer_.InComment; }
  int OpenBracketState() const { return tokenizer_.OpenBracket; }

  // The default OnGetLineAttrs handler: colours line `lineNo` from the state
  // carried into it, and hands the state it ends with to the next line,
  // marking that line stale when the state changed.
  void GetSyntaxAttrs(TzqCustomMemo* sender, int lineNo, std::string& attrs);
  // One step of the tokenizer (1-based pos, advanced past the token).
  bool NextToken(std::string_view text, int& pos, int& style, std::string_view& token) {
    return tokenizer_.NextToken(text, pos, style, token);
  }

 protected:
  void Paint(QPainter& p, const QRegion& region) override;

 private:
  void SetStyle(int which, const TCharStyle& s);
  void CopyStylesToList();

  TzqSyntaxTokenizer tokenizer_;
};

}  // namespace divere
