/*
 * Holds the view's character styles, each a text colour, background colour and font style,
 * addressed by index. Every read and write goes through CheckIndex, so an index outside
 * 0..Count()-1 raises EListError before the vector is touched.
 */
#include "textview/model/zq_style_list.h"

#include <string>

#include "textview/model/zq_errors.h"

namespace divere {

void TStyleList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("Incorrect list item index " + std::to_string(index));
}

// Returns the new style's index, which is the value word list entries store to name it.
int TStyleList::AddStyle(TRgb textColor, TRgb bkColor, TFontStyles style) {
  items_.push_back(TCharStyle{textColor, bkColor, style});
  return Count() - 1;
}

void TStyleList::UpdateStyle(int index, TRgb textColor, TRgb bkColor, TFontStyles style) {
  CheckIndex(index);
  items_[index] = TCharStyle{textColor, bkColor, style};
}

// These getters rely on Items for the index check.
TRgb TStyleList::TextColor(int index) const { return Items(index).TextColor; }
TRgb TStyleList::BkColor(int index) const { return Items(index).BkColor; }
TFontStyles TStyleList::Style(int index) const { return Items(index).Style; }

void TStyleList::SetTextColor(int index, TRgb value) {
  CheckIndex(index);
  items_[index].TextColor = value;
}

void TStyleList::SetBkColor(int index, TRgb value) {
  CheckIndex(index);
  items_[index].BkColor = value;
}

void TStyleList::SetStyle(int index, TFontStyles value) {
  CheckIndex(index);
  items_[index].Style = value;
}

const TCharStyle& TStyleList::Items(int index) const {
  CheckIndex(index);
  return items_[index];
}

// Erasing moves every later style down one place, so style N+1 becomes N.
void TStyleList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TStyleList::Clear() { items_.clear(); }

}  // namespace divere
