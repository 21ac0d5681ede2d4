#pragma once
// The work string field: a single-line edit for a string of any length, up to
// the run's 64 MiB, that costs only what is visible. Every character is one
// cell of the monospace font (11 pixels wide, as the ruler counts), so a
// position is found by arithmetic and only the visible cells are ever drawn;
// nothing is laid out beyond them. The field edits a CP1251 string that its
// owner keeps, so a run's rewrites reach it without a copy: the owner changes
// the string and calls TextReplaced. Characters that CP1251 cannot hold are
// refused whole wherever they come from (typing, pasting, dropping, input
// methods) and reported through OnRefusedCharacter. The names of the editing
// operations are QLineEdit's.

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/work_text.h"

class QMenu;
class QStyleOptionFrame;

namespace divere {

class TWorkEdit : public QWidget {
  Q_OBJECT
 public:
  // `text` is the string the field shows and edits; it must outlive the field.
  explicit TWorkEdit(WorkText& text, QWidget* parent = nullptr);
  ~TWorkEdit() override;

  // The owner has changed the string itself: the caret goes to its end, the
  // selection and the undo history are dropped. No textChanged.
  void TextReplaced();
  // Replaces the text, as setText does, from CP1251 bytes.
  void SetBytes(std::string bytes);
  std::string_view Bytes() const { return text_.view(); }

  // Called with the first refused character.
  std::function<void(const QString&)> OnRefusedCharacter;

  // A stretch of the text, the letters [From, To), marked in a colour; an
  // empty one marks the place before From with a bar.
  struct Mark {
    std::size_t From = 0;
    std::size_t To = 0;
    QColor Color;
    bool operator==(const Mark&) const = default;
  };
  // Two marks at most: `match` on a background of its colour, `inserted`
  // drawn in its colour (both where they meet). The owner keeps them in step
  // with the text; an edit by the user drops them. A change of the marks
  // scrolls, as little as it takes, so they are seen, the match first.
  void SetMarks(const std::optional<Mark>& match, const std::optional<Mark>& inserted);
  const std::optional<Mark>& MatchMark() const { return match_; }
  const std::optional<Mark>& InsertedMark() const { return inserted_; }

  // ---- QLineEdit's operations
  QString text() const;
  // Replaces the text; refused (OnRefusedCharacter) when a character has no CP1251 form.
  void setText(const QString& text);
  int cursorPosition() const { return static_cast<int>(cursor_); }
  void setCursorPosition(int position);
  bool hasSelectedText() const { return cursor_ != anchor_; }
  QString selectedText() const;
  int selectionStart() const;
  void setSelection(int start, int length);
  void selectAll();
  void deselect();
  void home(bool mark);
  void end(bool mark);
  void cursorForward(bool mark, int steps = 1);
  void cursorBackward(bool mark, int steps = 1);
  void cursorWordForward(bool mark);
  void cursorWordBackward(bool mark);
  void backspace();
  void del();
  // Inserts text at the caret as typing does, replacing the selection.
  void insert(const QString& text);
  void cut();
  void copy() const;
  void paste();
  void undo();
  void redo();
  bool isUndoAvailable() const { return !undo_.empty(); }
  bool isRedoAvailable() const { return !redo_.empty(); }

  // The index of the first character shown, perhaps in part.
  std::size_t FirstVisible() const;
  // Pixels of the text scrolled out on the left.
  long long ScrollPixels() const { return scroll_; }
  // Where the letter at `position` is drawn, as the field is scrolled now.
  QRect LetterRect(std::size_t position) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 signals:
  // After every change of the text except TextReplaced.
  void textChanged();
  // The text was scrolled sideways (ScrollPixels changed).
  void scrolled();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // One undoable change: at `position`, `removed` gave way to `inserted`.
  struct Change {
    std::size_t position = 0;
    std::string removed;
    std::string inserted;
  };

  // The CP1251 bytes of text that comes from outside, or nothing when a
  // character is refused (and reported).
  std::optional<std::string> Accept(const QString& text);
  // Replaces [from, to) with `bytes`, records the change and puts the caret after it.
  void Replace(std::size_t from, std::size_t to, std::string_view bytes, bool typing = false);
  void Apply(const Change& change, bool forward);
  void MoveCursor(std::size_t position, bool mark);
  std::size_t SelectionFrom() const { return std::min(cursor_, anchor_); }
  std::size_t SelectionTo() const { return std::max(cursor_, anchor_); }
  std::size_t WordEndFrom(std::size_t position) const;
  std::size_t WordStartBefore(std::size_t position) const;
  bool IsWordCharacter(std::size_t position) const;

  // Geometry: the rectangle of the text line, the cell width, and the
  // character boundary nearest to an x.
  void InitStyleOption(QStyleOptionFrame* option) const;
  QRect LineRect() const;
  int CellWidth() const;
  std::size_t VisibleCells() const;
  std::size_t PositionAt(int x) const;
  int XOf(std::size_t position) const;
  QRect CaretRect() const;
  void EnsureCursorVisible();
  void EnsureMarkVisible();
  void Changed();  // after an edit by the user or setText
  void RestartBlink();
  QMenu* CreateContextMenu();

  WorkText& text_;
  std::size_t cursor_ = 0;  // where the caret stands, 0 .. size
  std::size_t anchor_ = 0;  // the other end of the selection
  long long scroll_ = 0;     // pixels of text scrolled out on the left
  std::vector<Change> undo_;
  std::vector<Change> redo_;
  bool mergeTyping_ = false;  // the next typed character joins the last change
  bool caretShown_ = true;
  bool selecting_ = false;    // a mouse button is selecting
  int scrollStep_ = 0;        // -1 or 1 while a selection is dragged past an edge
  std::size_t dropAt_ = SIZE_MAX;  // where dragged text would go
  std::optional<Mark> match_;
  std::optional<Mark> inserted_;
  QBasicTimer blink_;
  QBasicTimer autoScroll_;
};

}  // namespace divere
