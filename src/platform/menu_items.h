#pragma once
// A menu as the components see it: a row of items, each with a caption and a
// visibility. The window wraps its Qt menu in one (qt_menu_items.h); the
// recent files list keeps its entries in a run of these items.

#include <string>

namespace divere {

class MenuItem {
 public:
  virtual ~MenuItem() = default;
  // The caption as it was set: "&" marks the keyboard accelerator; bytes as
  // given (a file name in the system's encoding stays as it was).
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
};

class Menu {
 public:
  virtual ~Menu() = default;
  virtual int Count() const = 0;
  // The item at `index` (0 .. Count() - 1), or null.
  virtual MenuItem* Item(int index) = 0;

  // The position of `item` in the menu, or -1.
  int IndexOf(const MenuItem* item) {
    for (int i = 0; i < Count(); ++i)
      if (Item(i) == item) return i;
    return -1;
  }
};

}  // namespace divere
