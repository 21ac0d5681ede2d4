#pragma once
// A QMenu as a Menu of the components: its actions are the items, separators
// included. A caption's "&" marks the accelerator; any further "&" is shown
// as it is.

#include <QMenu>
#include <QPointer>

#include <map>
#include <memory>

#include "platform/menu_items.h"

class QAction;

namespace divere {

class QtMenu : public Menu {
 public:
  explicit QtMenu(QMenu* menu) : menu_(menu) {}
  int Count() const override;
  MenuItem* Item(int index) override;
  // The item of one of the menu's actions.
  MenuItem* ItemFor(QAction* action);

 private:
  QPointer<QMenu> menu_;
  std::map<QAction*, std::unique_ptr<MenuItem>> items_;
};

// The text Qt shows for a caption: only the first "&" stays an accelerator.
QString MenuText(const std::string& caption);

}  // namespace divere
