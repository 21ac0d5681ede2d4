#include "info/zq_rich_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace divere {

// ---------------------------------------------------------------- TzqRichEdit

TzqRichEdit::TzqRichEdit(QWidget* parent) : QTextEdit(parent) {}

void TzqRichEdit::SetSingleLine(bool singleLine) {
  singleLine_ = singleLine;
  setLineWrapMode(singleLine ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
  const Qt::ScrollBarPolicy bars = singleLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  setVerticalScrollBarPolicy(bars);
  setHorizontalScrollBarPolicy(bars);
}

void TzqRichEdit::keyPressEvent(QKeyEvent* event) {
  if (singleLine_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->ignore();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void TzqRichEdit::insertFromMimeData(const QMimeData* source) {
  if (!singleLine_ || !source->hasText()) {
    QTextEdit::insertFromMimeData(source);
    return;
  }
  const QString text = source->text();
  const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  insertPlainText(end < 0 ? text : text.left(end));
}

// ---------------------------------------------------------------- TzqHideRichEdit

TzqHideRichEdit::TzqHideRichEdit(QWidget* parent) : TzqRichEdit(parent) {
  setReadOnly(true);
  // Selecting with the mouse and copying stay; without keyboard selection
  // the view has no caret to show, whatever clicks, focus or keys do.
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setFocusPolicy(Qt::StrongFocus);
}

void TzqHideRichEdit::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
      ScrollLines(event->key() == Qt::Key_Up ? -1 : 1);
      event->accept();
      return;
    }
  }
  TzqRichEdit::keyPressEvent(event);
}

std::vector<int> TzqHideRichEdit::LineTops() const {
  std::vector<int> tops;
  QAbstractTextDocumentLayout* documentLayout = document()->documentLayout();
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    documentLayout->blockBoundingRect(block);  // lays the block out
    const QTextLayout* layout = block.layout();
    if (!layout) continue;
    for (int i = 0; i < layout->lineCount(); ++i) {
      const int top = int(std::lround(layout->position().y() + layout->lineAt(i).y()));
      if (tops.empty() || top > tops.back()) tops.push_back(top);
    }
  }
  // The first line stands for the top of the page, margin included.
  if (tops.empty()) tops.push_back(0);
  tops.front() = 0;
  return tops;
}

void TzqHideRichEdit::ScrollLines(int lines) {
  QScrollBar* bar = verticalScrollBar();
  const std::vector<int> tops = LineTops();
  int y = bar->value();
  for (; lines > 0 && y < bar->maximum(); --lines) {
    const auto next = std::upper_bound(tops.begin(), tops.end(), y);
    y = next == tops.end() ? bar->maximum() : *next;
  }
  for (; lines < 0 && y > 0; ++lines) {
    const auto here = std::lower_bound(tops.begin(), tops.end(), y);
    y = here == tops.begin() ? 0 : *std::prev(here);
  }
  bar->setValue(y);
}

}  // namespace divere
