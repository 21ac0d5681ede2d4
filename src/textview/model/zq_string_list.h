#pragma once
// The word lists of the syntax colouring: each entry is a word, a special
// sequence or a bracket pair, with the index of the style it is painted in.

#include <string>
#include <string_view>
#include <vector>

namespace divere {

class TzqStringList {
 public:
  struct Entry {
    std::string Text;
    int Style = 0;  // index into the view's style list
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  int Count() const { return static_cast<int>(items_.size()); }
  // Entry `index`; raises EListError "Incorrect index of list item N"
  // outside the list.
  const std::string& Strings(int index) const;
  int Objects(int index) const;
  const std::vector<Entry>& Items() const { return items_; }

  // Appends an entry; returns its index.
  int Add(std::string_view text, int style = 0);
  void Insert(int index, std::string_view text, int style = 0);
  void Delete(int index);
  void Clear() { items_.clear(); }
  void Assign(const TzqStringList& source) { items_ = source.items_; }

  friend bool operator==(const TzqStringList&, const TzqStringList&) = default;

 private:
  void CheckIndex(int index) const;
  std::vector<Entry> items_;
};

}  // namespace divere
