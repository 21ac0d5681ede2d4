/*
 * Hooks a tokenizer into TzqCustomMemo as its line-colouring handler. The constructor adds three
 * styles to Styles, gives their indices to the tokenizer and installs GetSyntaxAttrs as
 * OnGetLineAttrs. GetSyntaxAttrs colours one line from the comment and bracket state stored on it,
 * then stores its end state on the next line and marks that line invalid when the state changed,
 * so a change travels down line by line. Paint copies the three public styles into Styles first
 * and holds Painting set meanwhile.
 */
#include "textview/zq_syntax_memo.h"

namespace divere {

TzqSyntaxMemo::TzqSyntaxMemo(QWidget* parent) : TzqCustomMemo(parent) {
  setObjectName(QStringLiteral("TzqSyntaxMemo"));
  // AddStyle returns the index each style takes in Styles; these indices are what the tokenizer is
  // given below.
  DelimiterStyleIndex = Styles.AddStyle(DelimiterStyle.TextColor, DelimiterStyle.BkColor, DelimiterStyle.Style);
  CommentStyleIndex = Styles.AddStyle(CommentStyle.TextColor, CommentStyle.BkColor, CommentStyle.Style);
  NumberStyleIndex = Styles.AddStyle(NumberStyle.TextColor, NumberStyle.BkColor, NumberStyle.Style);
  tokenizer_.DelimiterStyleIndex = DelimiterStyleIndex;
  tokenizer_.CommentStyleIndex = CommentStyleIndex;
  tokenizer_.NumberStyleIndex = NumberStyleIndex;
  OnGetLineAttrs = [this](TzqCustomMemo* sender, int lineNo, std::string& attrs) {
    GetSyntaxAttrs(sender, lineNo, attrs);
  };
}

// which must be 0, 1 or 2, the order of both arrays; it is used as an index without a check.
void TzqSyntaxMemo::SetStyle(int which, const TCharStyle& s) {
  TCharStyle* own[] = {&DelimiterStyle, &CommentStyle, &NumberStyle};
  const int index[] = {DelimiterStyleIndex, CommentStyleIndex, NumberStyleIndex};
  *own[which] = s;
  Styles.UpdateStyle(index[which], s.TextColor, s.BkColor, s.Style);
  if (!Painting) InvalidateRect(TextRect());
}

void TzqSyntaxMemo::CopyStylesToList() {
  Styles.UpdateStyle(DelimiterStyleIndex, DelimiterStyle.TextColor, DelimiterStyle.BkColor, DelimiterStyle.Style);
  Styles.UpdateStyle(CommentStyleIndex, CommentStyle.TextColor, CommentStyle.BkColor, CommentStyle.Style);
  Styles.UpdateStyle(NumberStyleIndex, NumberStyle.TextColor, NumberStyle.BkColor, NumberStyle.Style);
}

void TzqSyntaxMemo::SetCaseSensitive(bool v) {
  if (v == tokenizer_.CaseSensitive) return;
  tokenizer_.CaseSensitive = v;
  // Case sensitivity changes how every line matches, so the cached attributes of all lines from 0
  // on are marked stale.
  Lines.MarkStaleFrom(0);
  Invalidate();
}

void TzqSyntaxMemo::Paint(QPainter& p, const QRegion& region) {
  Painting = true;
  // The catch clears Painting before rethrowing, so a failed paint cannot leave the setters
  // without repaints.
  try {
    CopyStylesToList();
    TzqCustomMemo::Paint(p, region);
  } catch (...) {
    Painting = false;
    throw;
  }
  Painting = false;
}

void TzqSyntaxMemo::GetSyntaxAttrs(TzqCustomMemo*, int lineNo, std::string& attrs) {
  const std::string_view text = Lines.Get(lineNo);
  // The state carried into this line was stored on it when the line above was coloured.
  tokenizer_.InComment = Lines.InComment(lineNo);
  tokenizer_.OpenBracket = Lines.OpenBracket(lineNo);
  tokenizer_.LineAttrs(text, attrs);
  // The last line has no next line to take its end state.
  if (lineNo + 1 >= Lines.Count()) return;
  const int next = lineNo + 1;
  if (Lines.InComment(next) != tokenizer_.InComment) {
    Lines.SetInComment(next, tokenizer_.InComment);
    Lines.SetAttrsValid(next, false);
  }
  if (Lines.OpenBracket(next) != tokenizer_.OpenBracket) {
    Lines.SetOpenBracket(next, tokenizer_.OpenBracket);
    Lines.SetAttrsValid(next, false);
  }
}

}  // namespace divere
