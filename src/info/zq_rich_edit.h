#pragma once
// Rich-text views: TzqRichEdit, a rich edit that can be kept to a single
// line, and TzqHideRichEdit, a read-only page that never shows a caret,
// scrolls line by line with the Up and Down keys, and goes to its start and
// its end with Ctrl+Home and Ctrl+End (and Home and End).

#include <QTextEdit>

namespace divere {

class TzqRichEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit TzqRichEdit(QWidget* parent = nullptr);

  // A single-line edit: no wrapping and no scroll bars; Enter is left to
  // the window (its default button), and pasted text stops at its first
  // line break.
  bool SingleLine() const { return singleLine_; }
  void SetSingleLine(bool singleLine);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool singleLine_ = false;
};

class TzqHideRichEdit : public TzqRichEdit {
  Q_OBJECT
 public:
  explicit TzqHideRichEdit(QWidget* parent = nullptr);

  // Scrolls by whole lines of the page: positive down, negative up.
  void ScrollLines(int lines);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The top of the nearest line that begins below `y` (direction > 0) or
  // above it (direction < 0), in document pixels; the page's first line
  // begins at its top. Only the lines near `y` are looked at.
  int AdjacentLineTop(int y, int direction) const;
};

}  // namespace divere
