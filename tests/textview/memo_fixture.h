#pragma once
// A text view in a window for the widget tests: a fixed size, an unsmoothed
// monospace font (so that text pixels have exactly their colour), helpers to
// set the text and the caret, to press keys and to read the text back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

#include <string>
#include <vector>

#include "cp.h"
#include "platform/qt_text.h"
#include "textview/zq_custom_memo.h"

namespace divere::test {

template <class Memo>
class MemoFixtureOf : public ::testing::Test {
 public:
  static constexpr int W = 300;
  static constexpr int H = 200;

  void SetUp() override {
    parent.resize(W + 20, H + 20);
    m = new Memo(&parent);
    m->setGeometry(0, 0, W, H);
    QFont f(QStringLiteral("Courier New"), 10);
    f.setStyleStrategy(QFont::NoAntialias);
    m->SetFont(f);
  }

  // The window shown and the view focused, so that the caret exists.
  void Show() {
    parent.show();
    QApplication::setActiveWindow(&parent);
    m->setFocus();
    QApplication::processEvents();
  }

  // The text, a fresh undo list, the caret at (x, y) and nothing selected.
  void Set(const std::vector<std::string>& lines, int x = 0, int y = 0) {
    m->SetLines(lines);
    m->SetCaretX(0);
    m->SetCaretY(y);
    m->SetCaretX(x);
    m->ResetSelection();
    m->ClearUndo();
  }

  // The lines joined by '|', blanks and all.
  std::string Text() const {
    std::string t;
    for (int i = 0; i < m->Lines.Count(); ++i) t += (i ? "|" : "") + std::string(m->Lines[i]);
    return t;
  }

  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(m, Qt::Key(key), mods); }

  // Characters as a keyboard delivers them, Unicode text and all.
  void Type(const QString& text) {
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(m, &press);
    }
  }

  QImage Render() { return m->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QWidget parent;
  Memo* m = nullptr;
};

using MemoFixture = MemoFixtureOf<TzqCustomMemo>;

}  // namespace divere::test
