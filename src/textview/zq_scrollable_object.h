#pragma once
// Base of the self-drawn controls that own internal scroll bars: a widget that
// the bars notify when they are clicked or dragged.

#include <QWidget>

#include "textview/zq_int_scroll_bar.h"

namespace divere {

class TzqScrollableObject : public QWidget, public TzqScrollBarOwner {
 public:
  explicit TzqScrollableObject(QWidget* parent = nullptr) : QWidget(parent) {}
  void InvalidateBarRect(const QRect& r) override { update(r); }
};

}  // namespace divere
