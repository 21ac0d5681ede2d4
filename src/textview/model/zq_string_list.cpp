/*
 * Keeps the colouring word lists as a vector of text and style entries; every indexed read and
 * delete is checked against the current count, so a bad index raises EListError instead of
 * reaching the vector.
 */
#include "textview/model/zq_string_list.h"

#include "textview/model/zq_errors.h"

namespace divere {

void TzqStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("Incorrect index of list item " + std::to_string(index));
}

const std::string& TzqStringList::Strings(int index) const {
  CheckIndex(index);
  return items_[index].Text;
}

// Gives the entry's style index, not an object.
int TzqStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[index].Style;
}

int TzqStringList::Add(std::string_view text, int style) {
  items_.push_back(Entry{std::string(text), style});
  return Count() - 1;
}

void TzqStringList::Insert(int index, std::string_view text, int style) {
  // Count() itself is accepted here, unlike in CheckIndex, so inserting at the end appends and an
  // empty list takes only 0.
  if (index < 0 || index > Count()) throw EListError("Incorrect index of list item " + std::to_string(index));
  items_.insert(items_.begin() + index, Entry{std::string(text), style});
}

void TzqStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

}  // namespace divere
