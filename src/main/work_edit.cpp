/*
 * Implements a one-line text field whose text is kept as CP1251 bytes in a WorkText, each byte
 * drawn in a cell of fixed width, so positions, pixel offsets and the scroll offset are byte
 * indices times CellWidth. Every edit goes through Replace, which records a Change on the undo
 * stack (joining runs of typing), puts the caret after the new bytes and calls Changed; undo and
 * redo replay Changes through Apply. The caret and the selection are the byte positions cursor_
 * and anchor_, and MoveCursor is the common path for moves, keeping the caret in view through
 * scroll_. Text from keys, the clipboard, input methods and drops first passes Accept, which
 * converts it to CP1251 and reports a character it cannot hold. The two optional marks set by
 * SetMarks are painted over the text until the next change clears them.
 */
#include "main/work_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>
#include <array>

#include "platform/cp1251.h"
#include "platform/qt_text.h"

namespace divere {

namespace {

// Space between the frame's inside and the text, as a line edit has it.
constexpr int kHorizontalMargin = 2;
// Undo keeps at most this many bytes of old and new text.
constexpr std::size_t kMaxUndoBytes = std::size_t{64} << 20;
// Input methods see at most this much of the text around the caret.
constexpr std::size_t kSurroundingChars = 256;

// Letters, digits and '_' make up words, for word-wise moves and double clicks.
const std::array<bool, 256>& WordBytes() {
  // Built once, on the first call: each of the 256 bytes is decoded through cp1251::ToUnicode and
  // counts as a word byte when Qt calls the character a letter or digit, or when it is '_'.
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const char32_t c = cp1251::ToUnicode(static_cast<unsigned char>(b));
      t[b] = b == '_' || QChar(static_cast<char16_t>(c)).isLetterOrNumber();
    }
    return t;
  }();
  return table;
}

// Only space and tab are skipped around words; any other non-word byte is a one-byte word of its
// own.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The shortcut follows a tab, which QMenu shows at the right of the item; a key with no binding on
// this platform, such as UnknownKey, gives no text.
QString ShortcutText(QKeySequence::StandardKey key) {
  const QString s = QKeySequence(key).toString(QKeySequence::NativeText);
  return s.isEmpty() ? QString() : QLatin1Char('\t') + s;
}

}  // namespace

TWorkEdit::TWorkEdit(WorkText& text, QWidget* parent) : QWidget(parent), text_(text) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAttribute(Qt::WA_KeyCompression);
  setAttribute(Qt::WA_MacShowFocusRect);
  setCursor(Qt::IBeamCursor);
  setAcceptDrops(true);
  setBackgroundRole(QPalette::Base);
  // Grows in width but keeps a fixed height, as a line edit does.
  setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
  // The caret starts after the initial text with nothing selected.
  cursor_ = anchor_ = text_.size();
}

TWorkEdit::~TWorkEdit() = default;

// ---------------------------------------------------------------- text

void TWorkEdit::TextReplaced() {
  // The history is dropped, since the positions held in old Changes refer to the text that was
  // replaced.
  cursor_ = anchor_ = text_.size();
  undo_.clear();
  redo_.clear();
  // The next letter typed starts an undo step of its own.
  mergeTyping_ = false;
  // A run's rewrite keeps the letters it marks in view rather than the caret.
  if (match_ || inserted_)
    EnsureMarkVisible();
  else
    EnsureCursorVisible();
  update();
  updateMicroFocus();
}

void TWorkEdit::SetBytes(std::string bytes) {
  // Compared before the replacement, as afterwards the old text is gone.
  const bool same = text_ == bytes;
  if (!same) text_ = WorkText(std::move(bytes));
  TextReplaced();
  // As a line edit does, the same text again is no change.
  if (!same) emit textChanged();
}

QString TWorkEdit::text() const { return ToQString(text_); }

void TWorkEdit::setText(const QString& text) {
  // When some character has no CP1251 form, Accept returns nothing and the text stays as it was.
  if (std::optional<std::string> bytes = Accept(text)) SetBytes(std::move(*bytes));
}

std::optional<std::string> TWorkEdit::Accept(const QString& text) {
  QString bad;
  // On failure `bad` receives the character that could not be converted, which goes to
  // OnRefusedCharacter.
  std::optional<std::string> bytes = FromQString(text, &bad);
  if (!bytes && OnRefusedCharacter) OnRefusedCharacter(bad);
  return bytes;
}

void TWorkEdit::Replace(std::size_t from, std::size_t to, std::string_view bytes, bool typing) {
  // An empty replacement of an empty range records nothing and emits nothing.
  if (from == to && bytes.empty()) return;
  // The removed bytes are copied before the replacement overwrites them; from..to must lie within
  // the text.
  Change change{from, std::string(text_.view().substr(from, to - from)), std::string(bytes)};
  // The text keeps room at both ends: the next letters typed move only the
  // shorter side, within its memory.
  text_.replace(from, to - from, bytes);
  redo_.clear();
  Change* last = undo_.empty() ? nullptr : &undo_.back();
  // Typing joins the last step only when both are pure insertions, the new one starts where the
  // last one ended, and nothing moved the caret in between (MoveCursor clears mergeTyping_).
  // Typing "a" at 5 and then "b" at 6 gives one Change {5, "", "ab"}, which one undo removes.
  if (typing && mergeTyping_ && last && last->removed.empty() && change.removed.empty() &&
      last->position + last->inserted.size() == from) {
    last->inserted += change.inserted;
  } else {
    undo_.push_back(std::move(change));
    // The oldest changes go first when undo would hold too much text.
    std::size_t held = 0;
    for (const Change& c : undo_) held += c.removed.size() + c.inserted.size();
    std::size_t drop = 0;
    // Drops the oldest steps while the sum of all removed and inserted bytes exceeds 64 MiB, but
    // keeps the newest step even when it alone is larger.
    while (drop + 1 < undo_.size() && held > kMaxUndoBytes) {
      held -= undo_[drop].removed.size() + undo_[drop].inserted.size();
      ++drop;
    }
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  // Only a typing edit can be joined by the next one.
  mergeTyping_ = typing;
  // The caret ends after the new bytes with nothing selected.
  cursor_ = anchor_ = from + bytes.size();
  Changed();
}

void TWorkEdit::Apply(const Change& change, bool forward) {
  // Redo (forward) takes out the removed bytes and puts the inserted ones back; undo does the
  // reverse.
  const std::string& out = forward ? change.removed : change.inserted;
  const std::string& in = forward ? change.inserted : change.removed;
  text_.replace(change.position, out.size(), in);
  anchor_ = change.position;
  cursor_ = change.position + in.size();
  // After redo the reinserted bytes are selected; after undo the caret stands after the restored
  // bytes with nothing selected.
  if (!forward) anchor_ = cursor_;
  mergeTyping_ = false;
  Changed();
}

void TWorkEdit::SetMarks(const std::optional<Mark>& match, const std::optional<Mark>& inserted) {
  // Nothing is scrolled or repainted when both marks are the same as before.
  if (match_ == match && inserted_ == inserted) return;
  const bool had = match_ || inserted_;
  match_ = match;
  inserted_ = inserted;
  // New marks are brought into view; once the last mark is cleared the view goes back to the
  // caret.
  if (match_ || inserted_)
    EnsureMarkVisible();
  else if (had)
    EnsureCursorVisible();
  update();
}

// The marked letters come into view, with a few letters around them where
// there is room; when they do not fit, the start of the match.
void TWorkEdit::EnsureMarkVisible() {
  // Works in pixels from the start of the text: a byte index times the cell width.
  if (!match_ && !inserted_) return;
  const long long before = scroll_;
  const long long width = LineRect().width();
  const long long cell = CellWidth();
  // One pixel more than the letters, for a caret after the last one.
  const long long used = static_cast<long long>(text_.size()) * cell + 1;
  auto cells = [&](const Mark& m) {
    // Each mark is clamped into the text with To never before From.
    const std::size_t from = std::min(m.From, text_.size());
    return std::pair<long long, long long>(static_cast<long long>(from) * cell,
                                           static_cast<long long>(std::clamp(m.To, from, text_.size())) * cell);
  };
  // The match is preferred; the inserted letters are added to it only when both fit in the width
  // together.
  auto [from, to] = cells(match_ ? *match_ : *inserted_);
  if (match_ && inserted_) {
    const auto [f, t] = cells(*inserted_);
    if (std::max(to, t) - std::min(from, f) <= width) {
      from = std::min(from, f);
      to = std::max(to, t);
    }
  }
  const long long margin = std::min(3 * cell, width / 4);
  if (used <= width)
    scroll_ = 0;
  else if (from - margin < scroll_ || to - from + 2 * margin > width)
    scroll_ = from - margin;
  else if (to + margin > scroll_ + width)
    scroll_ = to + margin - width;
  // Never scrolls before the start, nor so far that space is left after the end of the text.
  scroll_ = std::clamp(scroll_, 0LL, std::max(0LL, used - width + 1));
  if (scroll_ != before) emit scrolled();
}

void TWorkEdit::Changed() {
  match_.reset();  // they stood for letters that may have moved
  inserted_.reset();
  EnsureCursorVisible();
  RestartBlink();
  update();
  updateMicroFocus();
  // Emitted after every edit, undo and redo alike.
  emit textChanged();
}

void TWorkEdit::undo() {
  // Each undone step moves onto the redo stack; Replace empties that stack, so redo only follows
  // undo.
  if (undo_.empty()) return;
  Change change = std::move(undo_.back());
  undo_.pop_back();
  Apply(change, false);
  redo_.push_back(std::move(change));
}

void TWorkEdit::redo() {
  if (redo_.empty()) return;
  Change change = std::move(redo_.back());
  redo_.pop_back();
  Apply(change, true);
  undo_.push_back(std::move(change));
}

void TWorkEdit::insert(const QString& text) {
  // Empty text still replaces a selection; empty text without one does nothing.
  if (text.isEmpty() && !hasSelectedText()) return;
  // Marked as typing, so a run of letters becomes one undo step.
  if (std::optional<std::string> bytes = Accept(text)) Replace(SelectionFrom(), SelectionTo(), *bytes, true);
}

// A selection is removed whole; otherwise the byte before the caret, and nothing at the start of
// the text.
void TWorkEdit::backspace() {
  if (hasSelectedText())
    Replace(SelectionFrom(), SelectionTo(), {});
  else if (cursor_ > 0)
    Replace(cursor_ - 1, cursor_, {});
}

void TWorkEdit::del() {
  // Like backspace, but it removes the byte after the caret and does nothing at the end of the
  // text.
  if (hasSelectedText())
    Replace(SelectionFrom(), SelectionTo(), {});
  else if (cursor_ < text_.size())
    Replace(cursor_, cursor_ + 1, {});
}

void TWorkEdit::cut() {
  if (!hasSelectedText()) return;
  // Copied before del, which removes the selection.
  copy();
  del();
}

void TWorkEdit::copy() const {
  // The clipboard is left as it was when nothing is selected.
  if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

void TWorkEdit::paste() {
  const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
  // Same rules as insert, but not marked as typing, so a paste is never joined to letters typed
  // before it.
  if (text.isEmpty() && !hasSelectedText()) return;
  if (std::optional<std::string> bytes = Accept(text)) Replace(SelectionFrom(), SelectionTo(), *bytes);
}

// ---------------------------------------------------------------- caret and selection

QString TWorkEdit::selectedText() const {
  // Only the selected bytes are converted.
  return ToQString(std::string_view(text_).substr(SelectionFrom(), SelectionTo() - SelectionFrom()));
}

// -1 when nothing is selected, as a line edit reports.
int TWorkEdit::selectionStart() const { return hasSelectedText() ? static_cast<int>(SelectionFrom()) : -1; }

void TWorkEdit::MoveCursor(std::size_t position, bool mark) {
  // The position is clamped to the text's end. With `mark` the anchor stays, so the selection
  // grows or shrinks from it.
  cursor_ = std::min(position, text_.size());
  if (!mark) anchor_ = cursor_;
  // Any move ends the joining of typed letters, so later typing is a new undo step.
  mergeTyping_ = false;
  EnsureCursorVisible();
  RestartBlink();
  update();
  updateMicroFocus();
}

void TWorkEdit::setCursorPosition(int position) { MoveCursor(static_cast<std::size_t>(std::max(0, position)), false); }

// `start` becomes the anchor and the caret goes `length` bytes from it: start 5 and length -3
// select bytes 2..5 with the caret at 2; a selection past either end is cut there.
void TWorkEdit::setSelection(int start, int length) {
  const std::size_t from = std::min(static_cast<std::size_t>(std::max(0, start)), text_.size());
  const std::size_t to = length >= 0 ? std::min(from + static_cast<std::size_t>(length), text_.size())
                                     : from - std::min(from, static_cast<std::size_t>(-static_cast<long long>(length)));
  anchor_ = from;
  MoveCursor(to, true);
}

void TWorkEdit::selectAll() {
  anchor_ = 0;
  MoveCursor(text_.size(), true);
}

void TWorkEdit::deselect() { MoveCursor(cursor_, false); }

void TWorkEdit::home(bool mark) { MoveCursor(0, mark); }

void TWorkEdit::end(bool mark) { MoveCursor(text_.size(), mark); }

// A negative step count moves nothing, and the caret stops at the end of the text.
void TWorkEdit::cursorForward(bool mark, int steps) {
  MoveCursor(std::min(text_.size(), cursor_ + static_cast<std::size_t>(std::max(0, steps))), mark);
}

// Stops at 0 however many steps are asked for.
void TWorkEdit::cursorBackward(bool mark, int steps) {
  MoveCursor(cursor_ - std::min(cursor_, static_cast<std::size_t>(std::max(0, steps))), mark);
}

// `position` must be less than the text's size.
bool TWorkEdit::IsWordCharacter(std::size_t position) const {
  return WordBytes()[static_cast<unsigned char>(text_[position])];
}

// The start of the next word: past the word (or the one other character) at
// `position`, then past the blanks after it.
std::size_t TWorkEdit::WordEndFrom(std::size_t position) const {
  // In "ab, cd" a move from 0 stops at 2 (after "ab"), then at 4 (after "," and the blank), then
  // at 6.
  const std::size_t n = text_.size();
  if (position < n && IsWordCharacter(position)) {
    while (position < n && IsWordCharacter(position)) ++position;
  } else if (position < n && !IsBlank(text_[position])) {
    ++position;
  }
  while (position < n && IsBlank(text_[position])) ++position;
  return position;
}

// The start of the word before `position`, blanks skipped.
std::size_t TWorkEdit::WordStartBefore(std::size_t position) const {
  while (position > 0 && IsBlank(text_[position - 1])) --position;
  if (position > 0 && IsWordCharacter(position - 1)) {
    while (position > 0 && IsWordCharacter(position - 1)) --position;
  } else if (position > 0) {
    --position;
  }
  return position;
}

void TWorkEdit::cursorWordForward(bool mark) { MoveCursor(WordEndFrom(cursor_), mark); }

void TWorkEdit::cursorWordBackward(bool mark) { MoveCursor(WordStartBefore(cursor_), mark); }

// ---------------------------------------------------------------- geometry

void TWorkEdit::InitStyleOption(QStyleOptionFrame* option) const {
  // The same frame a line edit draws, used for painting, for LineRect and for the size hints.
  option->initFrom(this);
  option->rect = contentsRect();
  option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
  option->midLineWidth = 0;
  option->state |= QStyle::State_Sunken;
  option->features = QStyleOptionFrame::None;
}

QRect TWorkEdit::LineRect() const {
  QStyleOptionFrame panel;
  InitStyleOption(&panel);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
  const int height = QFontMetrics(font()).height();
  // The contents rectangle less the margin at each side, one font line high and centred
  // vertically; the +1 gives the odd pixel to the top.
  return {r.x() + kHorizontalMargin, r.y() + (r.height() - height + 1) / 2, r.width() - 2 * kHorizontalMargin, height};
}

int TWorkEdit::CellWidth() const {
  // The width of '0' rounded to whole pixels, at least 1, since the other geometry divides by it.
  return std::max(1, qRound(QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'))));
}

std::size_t TWorkEdit::VisibleCells() const {
  // Whole cells that fit, never fewer than 1.
  return static_cast<std::size_t>(std::max(1, LineRect().width() / CellWidth()));
}

std::size_t TWorkEdit::PositionAt(int x) const {
  const long long cell = CellWidth();
  const long long dx = x - LineRect().left() + scroll_;
  // Rounds to the nearest boundary between cells: with cells 8 wide, 11 pixels in gives position 1
  // and 12 gives 2; left of the line gives 0, past the text its end.
  const long long cells = dx <= 0 ? 0 : (dx + cell / 2) / cell;
  return std::min(text_.size(), static_cast<std::size_t>(cells));
}

int TWorkEdit::XOf(std::size_t position) const {
  const long long x = LineRect().left() + static_cast<long long>(position) * CellWidth() - scroll_;
  // Clamped to about a million pixels either way, so far positions in long texts still fit an int.
  return static_cast<int>(std::clamp<long long>(x, -(1 << 20), 1 << 20));
}

QRect TWorkEdit::LetterRect(std::size_t position) const {
  const QRect line = LineRect();
  return {XOf(position), line.top(), CellWidth(), line.height()};
}

// The cell at the left edge, which may be partly hidden.
std::size_t TWorkEdit::FirstVisible() const { return static_cast<std::size_t>(scroll_ / CellWidth()); }

QRect TWorkEdit::CaretRect() const {
  const QRect line = LineRect();
  return {XOf(cursor_), line.top(), style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this), line.height()};
}

// Scrolls as a line edit does: a text that fits starts at the left; otherwise
// the caret stays inside, and the end of the text does not leave space after it.
void TWorkEdit::EnsureCursorVisible() {
  const long long before = scroll_;
  const long long width = LineRect().width();
  const long long cell = CellWidth();
  const long long caret = static_cast<long long>(cursor_) * cell;
  const long long used = static_cast<long long>(text_.size()) * cell + 1;
  if (used <= width)
    scroll_ = 0;
  else if (caret - scroll_ >= width)
    scroll_ = caret - width + 1;
  else if (caret - scroll_ < 0 && scroll_ < used)
    scroll_ = caret;
  else if (used - scroll_ < width)
    scroll_ = used - width + 1;
  if (scroll_ != before) emit scrolled();
}

QSize TWorkEdit::sizeHint() const {
  const QFontMetrics fm(font());
  QStyleOptionFrame option;
  InitStyleOption(&option);
  // Room for 17 'x' letters and a line at least 14 pixels high; the style then adds its frame.
  const QSize contents(fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin, std::max(fm.height(), 14) + 2);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
}

QSize TWorkEdit::minimumSizeHint() const {
  const QFontMetrics fm(font());
  QStyleOptionFrame option;
  InitStyleOption(&option);
  // Room for one of the widest characters of the font.
  const QSize contents(fm.maxWidth() + 2 * kHorizontalMargin, fm.height() + 2);
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
}

// ---------------------------------------------------------------- painting

void TWorkEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionFrame panel;
  InitStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
  // Partial cells at either edge are clipped, so they never draw over the frame.
  p.setClipRect(style()->subElementRect(QStyle::SE_LineEditContents, &panel, this));

  // Only the visible cells, the first and the last perhaps in part.
  const QRect line = LineRect();
  const int cell = CellWidth();
  // Only the visible bytes, with two more for partial cells, are converted and drawn, so the cost
  // does not grow with the text's length.
  const std::size_t first = std::min(text_.size(), FirstVisible());
  const std::size_t last = std::min(text_.size(), first + VisibleCells() + 2);
  const QString shown = ToQString(std::string_view(text_).substr(first, last - first));
  const std::size_t selectFrom = std::clamp(SelectionFrom(), first, last);
  const std::size_t selectTo = std::clamp(SelectionTo(), first, last);
  // The marks: the match's background, the bars of empty marks; the
  // inserted letters take their colour below.
  auto clamped = [&](const std::optional<Mark>& m) {
    if (!m) return std::pair<std::size_t, std::size_t>(0, 0);
    const std::size_t from = std::clamp(m->From, first, last);
    return std::pair<std::size_t, std::size_t>(from, std::clamp(m->To, from, last));
  };
  const auto [matchFrom, matchTo] = clamped(match_);
  const auto [insertedFrom, insertedTo] = clamped(inserted_);
  if (matchTo > matchFrom)
    p.fillRect(QRect(XOf(matchFrom), line.top(), static_cast<int>(matchTo - matchFrom) * cell, line.height()),
               match_->Color);
  // An empty mark (To not after From) is a bar 3 pixels wide centred on its boundary, drawn only
  // inside the visible range.
  for (const std::optional<Mark>* m : {&match_, &inserted_})
    if (*m && (*m)->To <= (*m)->From && (*m)->From >= first && (*m)->From <= last)
      p.fillRect(QRect(XOf((*m)->From) - 1, line.top(), 3, line.height()), (*m)->Color);
  // The selection is painted after the marks and covers them.
  if (selectTo > selectFrom)
    p.fillRect(QRect(XOf(selectFrom), line.top(), static_cast<int>(selectTo - selectFrom) * cell, line.height()),
               panel.palette.brush(QPalette::Highlight));
  p.setFont(font());
  const int baseline = line.top() + QFontMetrics(font()).ascent();
  // Each character is drawn at its own cell, so the fixed grid holds whatever widths the font
  // gives.
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const std::size_t position = first + static_cast<std::size_t>(i);
    const bool selected = position >= selectFrom && position < selectTo;
    const bool inserted = position >= insertedFrom && position < insertedTo;
    // Selected text takes the highlight colour even inside the inserted letters.
    p.setPen(selected ? panel.palette.color(QPalette::HighlightedText)
                      : inserted ? inserted_->Color : panel.palette.color(QPalette::Text));
    p.drawText(XOf(position), baseline, QString(shown.at(i)));
  }

  // The caret inverts what it covers, as a line edit's does.
  auto caret = [&](std::size_t position) {
    const QRect r = CaretRect();
    // Where the paint engine lacks raster operations the caret is a plain fill in the text colour.
    if (p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(QRect(XOf(position), r.top(), r.width(), r.height()), panel.palette.text());
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  };
  if (hasFocus() && caretShown_) caret(cursor_);
  // While text is dragged over the field a second caret shows where it would be dropped; SIZE_MAX
  // means no drag.
  if (dropAt_ != SIZE_MAX) caret(dropAt_);
}

void TWorkEdit::RestartBlink() {
  // The caret shows at once after each change or move, then blinks at half the platform's flash
  // time.
  caretShown_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  // Without the focus, or with a flash time below 2 (no blinking), the timer stops and the caret
  // stays shown.
  if (hasFocus() && flash >= 2)
    blink_.start(flash / 2, this);
  else
    blink_.stop();
}

void TWorkEdit::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caretShown_ = !caretShown_;
    // Only the caret's rectangle is repainted.
    update(CaretRect());
  } else if (event->timerId() == autoScroll_.timerId()) {
    // While the button is held past an edge, each tick moves the caret one cell further, extending
    // the selection; MoveCursor scrolls with it.
    if (scrollStep_ < 0)
      cursorBackward(true);
    else if (scrollStep_ > 0)
      cursorForward(true);
  } else {
    QWidget::timerEvent(event);
  }
}

void TWorkEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Caret first, then the marks, so that marks, when present, decide the view; EnsureMarkVisible
  // does nothing without them.
  EnsureCursorVisible();
  EnsureMarkVisible();
}

void TWorkEdit::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new font or style changes CellWidth and LineRect, so the view, the size hints and the
  // drawing are redone.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    EnsureCursorVisible();
    updateGeometry();
    update();
  }
}

// ---------------------------------------------------------------- keyboard

bool TWorkEdit::event(QEvent* event) {
  // Accepting the override makes Qt deliver the key to this field as a key press instead of firing
  // a window shortcut bound to it.
  if (event->type() == QEvent::ShortcutOverride) {
    // The editing keys belong to the field while it has the focus; every
    // other shortcut of the window (F9, Esc, Ctrl+P, ...) still works.
    auto* key = static_cast<QKeyEvent*>(event);
    static constexpr QKeySequence::StandardKey kEditing[] = {
        QKeySequence::Copy,          QKeySequence::Paste,             QKeySequence::Cut,
        QKeySequence::Redo,          QKeySequence::Undo,              QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord, QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfBlock, QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectAll, QKeySequence::SelectEndOfDocument,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
    };
    for (const QKeySequence::StandardKey k : kEditing) {
      if (key->matches(k)) {
        key->accept();
        return true;
      }
    }
    const Qt::KeyboardModifiers m = key->modifiers();
    // Only keys pressed alone, with Shift or on the keypad are claimed here.
    if (m == Qt::NoModifier || m == Qt::ShiftModifier || m == Qt::KeypadModifier) {
      switch (key->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
        case Qt::Key_Left:
        case Qt::Key_Right:
          key->accept();
          return true;
        default:
          // Qt's codes below Key_Escape are the character keys, so letters typed into the field
          // are never taken by one-key shortcuts.
          if (key->key() < Qt::Key_Escape) {
            key->accept();
            return true;
          }
      }
    }
  }
  return QWidget::event(event);
}

void TWorkEdit::keyPressEvent(QKeyEvent* e) {
  if (e == QKeySequence::Undo) {
    undo();
  } else if (e == QKeySequence::Redo) {
    redo();
  } else if (e == QKeySequence::SelectAll) {
    selectAll();
  } else if (e == QKeySequence::Copy) {
    copy();
  } else if (e == QKeySequence::Paste) {
    paste();
  } else if (e == QKeySequence::Cut) {
    cut();
  } else if (e == QKeySequence::DeleteEndOfLine) {
    // The selection is stretched from the caret to the end, copied, then deleted.
    anchor_ = text_.size();
    copy();
    del();
  } else if (e == QKeySequence::MoveToStartOfLine || e == QKeySequence::MoveToStartOfBlock ||
             e == QKeySequence::MoveToStartOfDocument) {
    home(false);
  } else if (e == QKeySequence::MoveToEndOfLine || e == QKeySequence::MoveToEndOfBlock ||
             e == QKeySequence::MoveToEndOfDocument) {
    end(false);
  } else if (e == QKeySequence::SelectStartOfLine || e == QKeySequence::SelectStartOfBlock ||
             e == QKeySequence::SelectStartOfDocument) {
    home(true);
  } else if (e == QKeySequence::SelectEndOfLine || e == QKeySequence::SelectEndOfBlock ||
             e == QKeySequence::SelectEndOfDocument) {
    end(true);
  } else if (e == QKeySequence::MoveToNextChar) {
    // With a selection, Right collapses it to its end instead of moving one byte further; Left
    // below does the same at its start.
    if (hasSelectedText())
      MoveCursor(SelectionTo(), false);
    else
      cursorForward(false);
  } else if (e == QKeySequence::MoveToPreviousChar) {
    if (hasSelectedText())
      MoveCursor(SelectionFrom(), false);
    else
      cursorBackward(false);
  } else if (e == QKeySequence::SelectNextChar) {
    cursorForward(true);
  } else if (e == QKeySequence::SelectPreviousChar) {
    cursorBackward(true);
  } else if (e == QKeySequence::MoveToNextWord) {
    cursorWordForward(false);
  } else if (e == QKeySequence::MoveToPreviousWord) {
    cursorWordBackward(false);
  } else if (e == QKeySequence::SelectNextWord) {
    cursorWordForward(true);
  } else if (e == QKeySequence::SelectPreviousWord) {
    cursorWordBackward(true);
  } else if (e == QKeySequence::Delete) {
    del();
  } else if (e == QKeySequence::DeleteEndOfWord) {
    // Without a selection this selects up to the start of the next word and deletes that; an
    // existing selection is deleted as it is.
    if (!hasSelectedText()) anchor_ = WordEndFrom(cursor_);
    del();
  } else if (e == QKeySequence::DeleteStartOfWord) {
    if (!hasSelectedText()) anchor_ = WordStartBefore(cursor_);
    del();
  } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
    backspace();
  } else {
    // Typed text: printable characters without Ctrl (AltGr may carry Ctrl with Alt).
    const QString typed = e->text();
    const Qt::KeyboardModifiers m = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // Surrogates are let through so that characters outside the BMP reach Accept, which reports
    // them when CP1251 cannot hold them.
    const bool printable =
        !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
    // Ctrl alone means a command; Ctrl together with Alt (AltGr) still types.
    if (!printable || m == Qt::ControlModifier) {
      // An ignored key goes on to the parent widget.
      e->ignore();
      return;
    }
    insert(typed);
  }
  e->accept();
}

void TWorkEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is inserted; text still being composed is not shown in the field.
  if (!event->commitString().isEmpty()) insert(event->commitString());
  event->accept();
}

QVariant TWorkEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Input methods see a window of up to 256 bytes on each side of the caret, with positions
  // relative to its start: a caret at 1000 gives a window from 744 and a cursor position of 256.
  const std::size_t from = cursor_ - std::min(cursor_, kSurroundingChars);
  const std::size_t to = std::min(text_.size(), cursor_ + kSurroundingChars);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      return CaretRect();
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return static_cast<int>(cursor_ - from);
    case Qt::ImAnchorPosition:
      // The anchor is clamped into the window, so a long selection reports only its part inside
      // it.
      return static_cast<int>(std::clamp(anchor_, from, to) - from);
    case Qt::ImSurroundingText:
      return ToQString(std::string_view(text_).substr(from, to - from));
    case Qt::ImCurrentSelection:
      // A selection of megabytes is not handed over piece by piece to every query.
      return SelectionTo() - SelectionFrom() <= kSurroundingChars ? selectedText() : QString();
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhNone);
    default:
      return QWidget::inputMethodQuery(query);
  }
}

// ---------------------------------------------------------------- mouse and focus

void TWorkEdit::mousePressEvent(QMouseEvent* event) {
  // Middle click pastes the primary selection at the clicked position, where the platform has one,
  // without moving the selection; empty text inserts nothing.
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
    const std::size_t at = PositionAt(qRound(event->position().x()));
    if (std::optional<std::string> bytes = Accept(text); bytes && !bytes->empty()) Replace(at, at, *bytes);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  selecting_ = true;
  // Shift+click extends the selection from the anchor instead of starting a new one.
  MoveCursor(PositionAt(qRound(event->position().x())), event->modifiers() & Qt::ShiftModifier);
}

void TWorkEdit::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  const int x = qRound(event->position().x());
  const QRect line = LineRect();
  // Past an edge the view scrolls on by itself while the button is held.
  scrollStep_ = x < line.left() ? -1 : x > line.right() ? 1 : 0;
  if (scrollStep_ != 0)
    autoScroll_.start(50, this);
  else
    autoScroll_.stop();
  MoveCursor(PositionAt(x), true);
}

void TWorkEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  selecting_ = false;
  autoScroll_.stop();
  scrollStep_ = 0;
  // Where the platform has a primary selection, the selected text is placed there when the button
  // goes up.
  if (hasSelectedText() && QGuiApplication::clipboard()->supportsSelection())
    QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TWorkEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || text_.empty()) return;
  // Clamped to the last byte, so a double click past the end selects the last word; a non-word
  // byte is selected alone.
  std::size_t at = std::min(PositionAt(qRound(event->position().x())), text_.size() - 1);
  std::size_t from = at;
  std::size_t to = at + 1;
  if (IsWordCharacter(at)) {
    while (from > 0 && IsWordCharacter(from - 1)) --from;
    while (to < text_.size() && IsWordCharacter(to)) ++to;
  }
  anchor_ = from;
  MoveCursor(to, true);
}

void TWorkEdit::focusInEvent(QFocusEvent* event) {
  // Arriving by Tab or Backtab selects everything, as a line edit does.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) selectAll();
  RestartBlink();
  update();
  QWidget::focusInEvent(event);
}

void TWorkEdit::focusOutEvent(QFocusEvent* event) {
  // Losing the focus to another window or to a popup such as the context menu keeps the selection.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) deselect();
  blink_.stop();
  update();
  QWidget::focusOutEvent(event);
}

QMenu* TWorkEdit::CreateContextMenu() {
  // The line edit's own items, in its words (translated with Qt's own texts).
  auto* menu = new QMenu(this);
  // Each item's enabled state is fixed when the menu is built.
  auto item = [&](const char* caption, QKeySequence::StandardKey key, bool enabled, std::function<void()> action) {
    QAction* a = menu->addAction(QCoreApplication::translate("QLineEdit", caption) + ShortcutText(key));
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, this, std::move(action));
  };
  const bool selected = hasSelectedText();
  item("&Undo", QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
  item("&Redo", QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
  menu->addSeparator();
  item("Cu&t", QKeySequence::Cut, selected, [this] { cut(); });
  item("&Copy", QKeySequence::Copy, selected, [this] { copy(); });
  item("&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(), [this] { paste(); });
  item("Delete", QKeySequence::UnknownKey, selected, [this] { del(); });
  menu->addSeparator();
  // Disabled when the whole text is already selected, which includes an empty text.
  item("Select All", QKeySequence::SelectAll, SelectionTo() - SelectionFrom() != text_.size(),
       [this] { selectAll(); });
  return menu;
}

void TWorkEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  // The menu deletes itself once closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// ---------------------------------------------------------------- dropping text

void TWorkEdit::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry text are accepted.
  if (event->mimeData()->hasText())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TWorkEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (!event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  // Tracks the byte boundary under the pointer, which paintEvent shows as the drop caret.
  dropAt_ = PositionAt(qRound(event->position().x()));
  update();
  event->acceptProposedAction();
}

void TWorkEdit::dragLeaveEvent(QDragLeaveEvent*) {
  // The drop caret goes when the drag leaves the field.
  dropAt_ = SIZE_MAX;
  update();
}

void TWorkEdit::dropEvent(QDropEvent* event) {
  dropAt_ = SIZE_MAX;
  const std::size_t at = PositionAt(qRound(event->position().x()));
  // The dropped text is inserted at the drop position as one undo step; text that CP1251 cannot
  // hold is refused and the drop ignored.
  if (std::optional<std::string> bytes = Accept(event->mimeData()->text())) {
    Replace(at, at, *bytes);
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
  update();
}

}  // namespace divere
