/*
 * Presents a QMenu's actions as MenuItems. QtMenu makes one QtMenuItem per action on first request
 * and keeps it in items_ by action pointer, so repeated lookups return the same object. Each item
 * holds its action through a QPointer; once the action is gone, the item reports an empty caption
 * and is not visible, and its setters do nothing. Captions are stored as raw bytes on the action
 * and shown through MenuText.
 */
#include "platform/qt_menu_items.h"

#include <QAction>
#include <QMenu>

namespace divere {
namespace {

class QtMenuItem : public MenuItem {
 public:
  explicit QtMenuItem(QAction* action) : action_(action) {}

  // Once SetCaption has run, the stored bytes come back unchanged, even when they are not UTF-8.
  // Otherwise the action's shown text is returned.
  std::string Caption() const override {
    if (!action_) return {};
    // The caption as it was set is kept beside the shown text, byte for byte.
    const QVariant kept = action_->property(kCaptionProperty);
    if (kept.isValid()) {
      const QByteArray bytes = kept.toByteArray();
      return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return action_->text().toStdString();
  }
  void SetCaption(const std::string& caption) override {
    if (!action_) return;
    action_->setProperty(kCaptionProperty, QByteArray(caption.data(), static_cast<qsizetype>(caption.size())));
    action_->setText(MenuText(caption));
  }
  bool Visible() const override { return action_ && action_->isVisible(); }
  void SetVisible(bool visible) override {
    if (action_) action_->setVisible(visible);
  }

 private:
  static constexpr const char* kCaptionProperty = "divereCaption";
  QPointer<QAction> action_;
};

// A control character in a file name would move the rest of the caption into
// the shortcut column (TAB) or show as a box (ESC); it is written out instead.
QString VisibleControls(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Keeps every character except C0 controls, DEL and C1 controls.
    if (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) {
      shown += c;
    } else if (u == '\t') {
      shown += QLatin1String("\\t");
    } else if (u == '\n') {
      shown += QLatin1String("\\n");
    } else if (u == '\r') {
      shown += QLatin1String("\\r");
    } else {
      // Any other control becomes \x and at least two upper-case hex digits, so ESC shows as \x1B.
      shown += QLatin1String("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
  }
  return shown;
}

}  // namespace

// Keeps the first & and the character after it as written and doubles each later &: "A&b & c"
// becomes "A&b && c", which Qt shows as "Ab & c" with b as the accelerator.
QString MenuText(const std::string& caption) {
  QString text = VisibleControls(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  const qsizetype first = text.indexOf(QLatin1Char('&'));
  if (first < 0) return text;
  QString rest = text.mid(first + 2);
  rest.replace(QLatin1Char('&'), QLatin1String("&&"));
  return text.left(first + 2) + rest;
}

int QtMenu::Count() const { return menu_ ? static_cast<int>(menu_->actions().size()) : 0; }

MenuItem* QtMenu::Item(int index) {
  if (!menu_ || index < 0 || index >= Count()) return nullptr;
  return ItemFor(menu_->actions().at(index));
}

MenuItem* QtMenu::ItemFor(QAction* action) {
  if (!action) return nullptr;
  // operator[] adds an empty slot for a new action, and that slot is filled below.
  auto& item = items_[action];
  if (!item) item = std::make_unique<QtMenuItem>(action);
  return item.get();
}

}  // namespace divere
