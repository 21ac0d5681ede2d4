// Keys of the text view: the key table (KeyDown), the character path
// (KeyPress and KeyCommand), text from input methods, and the clipboard. The
// text is CP1251 inside the view; what arrives from Qt is converted at the
// door, and a character that CP1251 cannot hold is refused with a message.

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QToolTip>

#include <optional>

#include "platform/cp1251.h"
#include "platform/qt_text.h"
#include "textview/zq_clipboard_text.h"
#include "textview/zq_custom_memo.h"

namespace divere {

namespace {

constexpr Qt::KeyboardModifiers kShiftCtrlAlt = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The control character a key produces, as the platform's character
// messages give it: Backspace 8 (with Ctrl 127), Enter 13, Tab 9, Escape 27,
// Ctrl with a letter 1 to 26. Nothing for keys without a character and for
// Alt combinations, which belong to menus.
std::optional<int> ControlCode(int key, Qt::KeyboardModifiers mods) {
  const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  switch (key) {
    case Qt::Key_Backspace:
      if (alt) return std::nullopt;
      return ctrl ? 127 : 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return ctrl ? 10 : 13;
    case Qt::Key_Tab:
      return ctrl || alt ? std::nullopt : std::optional<int>(9);
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Escape:
      return 27;
    default:
      break;
  }
  if (ctrl && !alt && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
  return std::nullopt;
}

// Keys whose text the platform may fill with a control character of its
// own (Delete as 127, for one) but which type nothing.
bool TypesNothing(int key) {
  switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- Qt's key events ---

bool TzqCustomMemo::event(QEvent* e) {
  // The keys the view acts on reach it before any shortcut of its window.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    const auto mods = k->modifiers() & kShiftCtrlAlt;
    const int key = k->key();
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier));
    const bool ours = TypesNothing(key) || key == Qt::Key_Backspace || key == Qt::Key_Return ||
                      key == Qt::Key_Enter || key == Qt::Key_Tab ||
                      (mods == Qt::ControlModifier &&
                       (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_Y ||
                        key == Qt::Key_Z)) ||
                      (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z) ||
                      (plain && !k->text().isEmpty() && k->text().at(0).unicode() >= 32);
    if (ours) {
      e->accept();
      return true;
    }
  }
  return TzqScrollableObject::event(e);
}

// Tab and Shift+Tab are the view's own keys, not focus moves.
bool TzqCustomMemo::focusNextPrevChild(bool) { return false; }

void TzqCustomMemo::keyPressEvent(QKeyEvent* e) {
  e->accept();
  try {
    const auto mods = e->modifiers() & kShiftCtrlAlt;
    KeyDown(e->key(), mods);
    if (const auto code = ControlCode(e->key(), mods)) {
      KeyPress(*code);
    } else if (const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
               !TypesNothing(e->key()) && ctrl == alt) {
      // Plain characters, dead-key and AltGr compositions alike; AltGr
      // arrives as Ctrl+Alt on some platforms.
      const QString text = e->text();
      if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127) TypeText(text);
    }
  } catch (const std::exception& err) {
    qWarning("TzqCustomMemo: %s", err.what());
  }
}

void TzqCustomMemo::keyReleaseEvent(QKeyEvent* e) {
  int key = e->key();
  if (OnKeyUp) OnKeyUp(this, key, e->modifiers() & kShiftCtrlAlt);
  e->accept();
}

void TzqCustomMemo::inputMethodEvent(QInputMethodEvent* e) {
  try {
    if (!e->commitString().isEmpty()) TypeText(e->commitString());
  } catch (const std::exception& err) {
    qWarning("TzqCustomMemo: %s", err.what());
  }
  e->accept();
}

QVariant TzqCustomMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return !readOnly_;
    case Qt::ImCursorRectangle:
      return CaretRect().ToQRect();
    case Qt::ImFont:
      return font_;
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
      return CaretX;
    case Qt::ImSurroundingText:
      return CaretY < Lines.Count() ? ToQString(Lines.Get(CaretY)) : QString();
    default:
      return QWidget::inputMethodQuery(query);
  }
}

// Text typed by the user, from a key or an input method: every character
// goes through KeyPress; text that CP1251 cannot hold is refused whole.
void TzqCustomMemo::TypeText(const QString& text) {
  if (readOnly_) return;
  QString bad;
  const std::optional<std::string> bytes = FromQString(text, &bad);
  if (!bytes) {
    Refuse(bad);
    return;
  }
  for (char c : *bytes) KeyPress(static_cast<unsigned char>(c));
}

void TzqCustomMemo::Refuse(const QString& character) {
  lastRefusal_ = RefusedCharacterMessage(character);
  if (isVisible()) {
    const ZqRect caret = CaretRect();
    QToolTip::showText(mapToGlobal(QPoint(caret.Left, caret.Bottom + 2)), lastRefusal_, this);
  }
  QApplication::beep();
}

// --- The key table ---

void TzqCustomMemo::KeyDown(int key, Qt::KeyboardModifiers shift) {
  UpdateCaret(false);
  if (OnKeyDown) OnKeyDown(this, key, shift);
  const bool withShift = shift & Qt::ShiftModifier;
  const bool withCtrl = shift & Qt::ControlModifier;
  const bool withAlt = shift & Qt::AltModifier;
  switch (key) {
    case Qt::Key_Left: MoveCaret(-1, 0, shift); break;
    case Qt::Key_Up: MoveCaret(0, -1, shift); break;
    case Qt::Key_Right: MoveCaret(1, 0, shift); break;
    case Qt::Key_Down: MoveCaret(0, 1, shift); break;
    case Qt::Key_PageUp: MovePage(-1, shift); break;
    case Qt::Key_PageDown: MovePage(1, shift); break;
    case Qt::Key_End: MoveEnd(shift); break;
    case Qt::Key_Home: MoveHome(shift); break;
    case Qt::Key_Insert:
      // A read-only view takes no paste: it changes nothing by any key.
      if (withShift && !readOnly_) PasteFromClipboard();
      if (withCtrl) CopyToClipboard();
      break;
    case Qt::Key_Delete:
      if (readOnly_) break;
      if (withShift)
        CutToClipboard();
      else if (delErase_ && !SelectionEmpty())
        DeleteSelection(true);
      else
        DeleteChar(-1, -1);
      break;
    case Qt::Key_Z:  // Ctrl+Z undoes, Ctrl+Shift+Z redoes
      if (withCtrl && !withAlt && !readOnly_) withShift ? Redo() : Undo();
      break;
    case Qt::Key_Backspace:  // Alt+Backspace undoes, Shift+Alt+Backspace redoes
      if (withAlt && !withCtrl && !readOnly_) withShift ? Redo() : Undo();
      break;
    case Qt::Key_C:  // the character path ignores every key of a read-only view
      if (withCtrl && !withAlt && readOnly_) CopyToClipboard();
      break;
    default:
      break;
  }
  UpdateCaret(true);
}

void TzqCustomMemo::KeyPress(int key) {
  if (readOnly_) return;
  UpdateCaret(false);
  if (OnKeyPress) OnKeyPress(this, key);
  key &= 0xFF;
  if (key < 32 ? key != '\t' : key == 127) {
    KeyCommand(key, {});
  } else {
    if (delErase_ && !SelectionEmpty()) DeleteSelection(true);
    InsertChar(static_cast<char>(key));
  }
  UpdateCaret(true);
}

void TzqCustomMemo::KeyCommand(int code, Qt::KeyboardModifiers) {
  switch (code) {
    case 3: CopyToClipboard(); break;
    case 8: BackSpace(); break;
    case 13: NewLine(); break;
    case 22: PasteFromClipboard(); break;
    case 24: CutToClipboard(); break;
    case 25: DeleteLine(-1, -1, -1, -1, -1, true); break;
    case 127: DeleteWordLeft(); break;
    default: break;
  }
}

// --- Clipboard ---

void TzqCustomMemo::CopyToClipboard() {
  QGuiApplication::clipboard()->setMimeData(new TzqClipboardText(SelectedBytes("\n")));
}

void TzqCustomMemo::CutToClipboard() {
  CopyToClipboard();
  DeleteSelection(true);
}

void TzqCustomMemo::PasteFromClipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return;
  QString text = data->text();
  if (text.isEmpty()) return;
  // Every CR LF, lone CR and lone LF becomes one CR LF.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  QString bad;
  const std::optional<std::string> bytes = FromQString(text, &bad);
  if (!bytes) {
    Refuse(bad);
    return;
  }
  InsertText(*bytes);
}

}  // namespace divere
