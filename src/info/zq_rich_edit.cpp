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
#include <limits>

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
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    ScrollLines(event->key() == Qt::Key_Up ? -1 : 1);
    event->accept();
    return;
  }
  // Without a caret there is nothing for Ctrl+Home and Ctrl+End to move:
  // they take the page to its start and its end, as Home and End do.
  if ((mods == Qt::NoModifier || mods == Qt::ControlModifier) &&
      (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
    event->accept();
    return;
  }
  TzqRichEdit::keyPressEvent(event);
}

namespace {

// The top of line `i` of `block` in document pixels; the page's first line
// stands for the top of the page, its margin included.
int LineTop(const QTextBlock& block, int i) {
  if (i == 0 && !block.previous().isValid()) return 0;
  const QTextLayout* layout = block.layout();
  return int(std::lround(layout->position().y() + layout->lineAt(i).y()));
}

}  // namespace

int TzqHideRichEdit::AdjacentLineTop(int y, int direction) const {
  QAbstractTextDocumentLayout* documentLayout = document()->documentLayout();
  const int position = documentLayout->hitTest(QPointF(0, y), Qt::FuzzyHit);
  const QTextBlock start = document()->findBlock(std::max(position, 0));
  if (direction > 0) {
    for (QTextBlock block = start; block.isValid(); block = block.next()) {
      documentLayout->blockBoundingRect(block);  // lays the block out
      for (int i = 0; i < block.layout()->lineCount(); ++i)
        if (LineTop(block, i) > y) return LineTop(block, i);
    }
    return std::numeric_limits<int>::max();
  }
  for (QTextBlock block = start; block.isValid(); block = block.previous()) {
    documentLayout->blockBoundingRect(block);
    for (int i = block.layout()->lineCount() - 1; i >= 0; --i)
      if (LineTop(block, i) < y) return LineTop(block, i);
  }
  return 0;
}

void TzqHideRichEdit::ScrollLines(int lines) {
  QScrollBar* bar = verticalScrollBar();
  int y = bar->value();
  for (; lines > 0 && y < bar->maximum(); --lines) y = std::min(AdjacentLineTop(y, 1), bar->maximum());
  for (; lines < 0 && y > 0; ++lines) y = AdjacentLineTop(y, -1);
  bar->setValue(y);
}

}  // namespace divere
