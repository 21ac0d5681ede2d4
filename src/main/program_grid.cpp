/*
 * Shows and edits the program table as a four-column Qt table view. Grid columns and rows are
 * counted from 1, and 0 names the fixed caption row and number column. ProgramModel keeps the rows
 * in `table_` and changes them only through `Edit()`. GridSelectionModel lets the grid veto moves
 * of the current cell. GridDelegate draws every cell through the grid's `OnDrawCell` and opens a
 * line editor that writes each keystroke straight into the model. FixedHeader draws the caption
 * row and number column through the same callback. TProgrGrid wires these together and routes keys
 * between itself and the open editor, whose cell and original text it keeps until `closeEditor`
 * runs.
 */
#include "main/program_grid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <utility>

#include "main/cp1251_input.h"
#include "platform/qt_text.h"

namespace divere {

namespace {

// FittingText over a text of `length` characters whose first n characters
// `start(n)` gives. A first guess of what fits grows until it is wider than
// the line, or is the whole text; then Qt cuts it where the width ends.
template <typename Start>
QString Fit(std::size_t length, const Start& start, const QFontMetrics& metrics, int width) {
  // A negative width is treated as zero, so the guess below and `elidedText` never get a negative
  // width.
  width = std::max(width, 0);
  // The first guess is the characters of average width that fit, plus 8 to spare. For a width of
  // 100 and an average of 7 that is 14 + 8 = 22 characters; the `max` with 1 keeps a zero average
  // from dividing by zero.
  std::size_t n = static_cast<std::size_t>(width / std::max(metrics.averageCharWidth(), 1)) + 8;
  for (;;) {
    // Once the guess covers the whole text, the whole text is elided, and the loop ends.
    if (n >= length) return metrics.elidedText(start(length), Qt::ElideRight, width);
    const QString shown = start(n);
    // A prefix already wider than the line holds the cut, so eliding it shows the same leading
    // characters and ellipsis as eliding the whole text, without converting the rest.
    if (metrics.horizontalAdvance(shown) > width) return metrics.elidedText(shown, Qt::ElideRight, width);
    // Doubling (22, 44, 88, ...) keeps the number of conversions small for very long cells.
    n *= 2;
  }
}

}  // namespace

// Converts only prefixes of the byte string; cp1251 is a single-byte encoding, so the byte count
// is the character count.
QString FittingText(std::string_view cp1251, const QFontMetrics& metrics, int width) {
  return Fit(
      cp1251.size(), [cp1251](std::size_t n) { return ToQString(cp1251.substr(0, n)); }, metrics, width);
}

// The same fitting for text that is already a QString, cut with `left`.
QString FittingText(const QString& text, const QFontMetrics& metrics, int width) {
  return Fit(
      static_cast<std::size_t>(text.size()), [&text](std::size_t n) { return text.left(static_cast<qsizetype>(n)); },
      metrics, width);
}

// ---------------------------------------------------------------- model

ProgramModel::ProgramModel(QObject* parent) : QAbstractTableModel(parent) {}

int ProgramModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invalid root parent has rows.
  return parent.isValid() ? 0 : static_cast<int>(table_.Rows().size());
}

// Model column k shows grid column k + 1.
int ProgramModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant ProgramModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  // Display and edit roles give the same text; `Cell` takes grid (1-based) coordinates, hence the
  // +1 on both.
  return ToQString(Cell(index.column() + 1, index.row() + 1));
}

Qt::ItemFlags ProgramModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The arrow column stays read-only; the edit triggers and Enter never open an editor there.
  if (index.column() + 1 != kArrowColumn) f |= Qt::ItemIsEditable;
  return f;
}

// Takes 1-based inclusive rows and covers all four columns; RowsChanged(2, 5) reports model rows 1
// to 4, columns 0 to 3.
void ProgramModel::RowsChanged(int first, int last) {
  emit dataChanged(index(first - 1, 0), index(last - 1, 3));
}

void ProgramModel::SetCell(int column, int row, std::string text) {
  // Rows outside 1 .. RowCount() - 1 are ignored.
  if (row < 1 || row >= RowCount()) return;
  const TableRow& current = table_.Rows()[static_cast<std::size_t>(row - 1)];
  // The same text again changes nothing: the table keeps its revision.
  if ((column == kPatternColumn && current.PatternCell == text) ||
      (column == kReplacementColumn && current.ReplacementCell == text) ||
      (column == kCommentColumn && current.CommentCell == text))
    return;
  // The comparison above reads through `Rows()`, so `Edit()` is reached only when the text really
  // differs.
  TableRow& r = table_.Edit()[static_cast<std::size_t>(row - 1)];
  switch (column) {
    case kPatternColumn: r.PatternCell = std::move(text); break;
    case kReplacementColumn: r.ReplacementCell = std::move(text); break;
    case kCommentColumn: r.CommentCell = std::move(text); break;
    default: return;
  }
  // Only the edited cell is reported, which lets the view refresh the open editor for it through
  // `setEditorData`.
  const QModelIndex i = index(row - 1, column - 1);
  emit dataChanged(i, i);
}

// Takes (column, row) pairs in grid coordinates and returns false when none of them had text to
// clear, so the caller can skip its notice.
bool ProgramModel::ClearCells(const std::vector<std::pair<int, int>>& cells) {
  std::vector<std::pair<int, int>> full;
  // Drops rows out of range, the arrow column and cells that are already empty; duplicates that
  // pass are cleared twice harmlessly.
  for (const auto& [column, row] : cells)
    if (row >= 1 && row < RowCount() && (column == kPatternColumn || column == kReplacementColumn ||
                                        column == kCommentColumn) && !Cell(column, row).empty())
      full.emplace_back(column, row);
  if (full.empty()) return false;
  // One edit of the table: a single new revision for all the cells.
  TableRows& rows = table_.Edit();
  // Start at opposite ends so that min and max find the span; cells in rows 4 and 2 give
  // RowsChanged(2, 4), which also refreshes row 3.
  int first = RowCount();
  int last = 0;
  for (const auto& [column, row] : full) {
    TableRow& r = rows[static_cast<std::size_t>(row - 1)];
    (column == kPatternColumn ? r.PatternCell : column == kReplacementColumn ? r.ReplacementCell : r.CommentCell)
        .clear();
    first = std::min(first, row);
    last = std::max(last, row);
  }
  RowsChanged(first, last);
  return true;
}

void ProgramModel::SetRows(TableRows rows) {
  // An empty list becomes one blank row, so the table is never left without rows.
  if (rows.empty()) rows.emplace_back();
  const int oldCount = rowCount();
  const int newCount = static_cast<int>(rows.size());
  // Rows are added or removed at the end only, so the grid's current cell
  // keeps its coordinates as far as they still exist.
  if (newCount > oldCount) {
    // The begin/end pair brackets the replacement so the view sees the new rows appear at the end.
    beginInsertRows({}, oldCount, newCount - 1);
    table_.Edit() = std::move(rows);
    endInsertRows();
  } else if (newCount < oldCount) {
    beginRemoveRows({}, newCount, oldCount - 1);
    table_.Edit() = std::move(rows);
    endRemoveRows();
  } else {
    table_.Edit() = std::move(rows);
  }
  // Every row is reported, since surviving rows can hold new text even when the count is
  // unchanged.
  RowsChanged(1, newCount);
}

// Rows from 1 to RowCount() are accepted; others are ignored.
void ProgramModel::InsertRowAt(int row) {
  if (row < 1 || row > RowCount()) return;
  const int last = rowCount();
  // The view is told of one row added at the end; the contents are then moved down in place.
  beginInsertRows({}, last, last);
  TableRows& rows = table_.Edit();
  rows.emplace_back();
  endInsertRows();
  TableRows& edit = table_.Edit();
  // With three rows and an insert at row 2: after the append there are four entries, edit[3] =
  // edit[2], then edit[2] = edit[1].
  for (int r = static_cast<int>(edit.size()); r > row; --r) edit[r - 1] = std::move(edit[r - 2]);
  edit[row - 1] = TableRow{};
  // Reports from the new blank row to the last row, all of which have new contents.
  RowsChanged(row, RowCount() - 1);
}

void ProgramModel::DeleteRowAt(int row) {
  // The last remaining row is never deleted.
  if (row < 1 || row >= RowCount() || rowCount() <= 1) return;
  TableRows& rows = table_.Edit();
  // Deleting row 2 of four: rows[1] = rows[2], rows[2] = rows[3], leaving a stale copy at the end
  // that is removed below.
  for (int r = row; r < static_cast<int>(rows.size()); ++r) rows[r - 1] = std::move(rows[r]);
  // Reported while the last row still exists, so the whole range is valid.
  RowsChanged(row, RowCount() - 1);
  const int last = rowCount() - 1;
  beginRemoveRows({}, last, last);
  table_.Edit().pop_back();
  endRemoveRows();
}

void ProgramModel::SwapRows(int a, int b) {
  // Out-of-range rows and a swap of a row with itself are ignored.
  if (a < 1 || b < 1 || a >= RowCount() || b >= RowCount() || a == b) return;
  TableRows& rows = table_.Edit();
  std::swap(rows[a - 1], rows[b - 1]);
  RowsChanged(std::min(a, b), std::max(a, b));
}

// ---------------------------------------------------------------- selection

GridSelectionModel::GridSelectionModel(QAbstractItemModel* model, TProgrGrid* grid)
    : QItemSelectionModel(model, grid), grid_(grid) {}

void GridSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
  // Dragging with the mouse extends the selected range; the current cell
  // stays where the press put it.
  if (grid_->dragging_ && index.isValid()) return;
  // `OnSelectCell` is asked only when the current cell really moves, with 1-based column and row;
  // false keeps the current cell where it is.
  if (index.isValid() && index != currentIndex() && grid_->OnSelectCell &&
      !grid_->OnSelectCell(index.column() + 1, index.row() + 1))
    return;
  // An invalid index (no current cell) passes through without asking.
  QItemSelectionModel::setCurrentIndex(index, command);
}

// ---------------------------------------------------------------- delegate

GridDelegate::GridDelegate(TProgrGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int col = index.column() + 1;
  const int row = index.row() + 1;
  // save/restore keeps the handler's pen, brush and clip from reaching the focus frame or the next
  // cell.
  painter->save();
  if (grid_->OnDrawCell) grid_->OnDrawCell(*painter, col, row, option.rect, false);
  painter->restore();
  // The focus rectangle on the focused cell, unless its editor is open.
  if ((option.state & QStyle::State_HasFocus) && !(grid_->Editing() && index == grid_->currentIndex())) {
    painter->save();
    QPen pen(Qt::black, 1, Qt::DotLine);
    painter->setPen(pen);
    // Shrunk by one so the right and bottom edges of the frame fall inside the cell.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }
}

// Besides the editor, records in the grid the editor, its cell and its starting text;
// `closeEditor` and `EditorKey` rely on these.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* editor = new QLineEdit(parent);
  editor->setObjectName(QStringLiteral("InplaceEdit"));
  // Lifts the default length limit of QLineEdit.
  editor->setMaxLength(std::numeric_limits<int>::max());
  editor->setFrame(false);
  editor->setFont(grid_->font());
  // The comment column reads from the left; the other columns are centred.
  editor->setAlignment(index.column() + 1 == kCommentColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
  // The validator gets a callback that passes each refused character on to `OnRefusedCharacter`,
  // if it is set.
  editor->setValidator(new Cp1251Validator(editor, [g = grid_](const QString& ch) {
    if (g->OnRefusedCharacter) g->OnRefusedCharacter(ch);
  }));
  const int col = index.column() + 1;
  const int row = index.row() + 1;
  TProgrGrid* grid = grid_;
  // Every edit goes straight to the model through `EditorTextEdited`, with the cell captured at
  // the moment the editor opens.
  QObject::connect(editor, &QLineEdit::textEdited, grid,
                   [grid, col, row](const QString& text) { grid->EditorTextEdited(col, row, text); });
  grid_->editor_ = editor;
  grid_->editCol_ = col;
  grid_->editRow_ = row;
  // Kept for Esc, which puts this text back.
  grid_->editOriginal_ = index.data(Qt::EditRole).toString();
  return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* e = static_cast<QLineEdit*>(editor);
  const QString text = index.data(Qt::EditRole).toString();
  // After each keystroke the model reports the cell changed and the view calls this again;
  // `setText` would move the cursor to the end, so it runs only when the text really differs.
  if (e->text() != text) e->setText(text);
}

void GridDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
  // The cell already holds the editor's text: every change was reported as it happened.
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const {
  // Sits inside the grid lines, like the focus frame.
  editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QLineEdit*>(object);
  // Returning false skips the base delegate's filter for this event.
  if (editor && event->type() == QEvent::ShortcutOverride) {
    auto* ke = static_cast<QKeyEvent*>(event);
    // Esc stops a run even here: leave it to the menu while it is a shortcut.
    if (ke->key() == Qt::Key_Escape && grid_->EscapeIsShortcut && grid_->EscapeIsShortcut()) return false;
  }
  if (editor && event->type() == QEvent::KeyPress) {
    // True swallows the key; otherwise the base filter handles it, where Enter commits and Esc
    // closes with RevertModelCache.
    if (grid_->EditorKey(editor, static_cast<QKeyEvent*>(event))) return true;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------- grid

namespace {

// Row 0 and column 0 of the grid: painted by the grid's OnDrawCell as fixed cells.
class FixedHeader : public QHeaderView {
 public:
  FixedHeader(Qt::Orientation o, TProgrGrid* grid) : QHeaderView(o, grid), grid_(grid) {}

 protected:
  // The base class paints the sections; the strip after the last one is painted here.
  void paintEvent(QPaintEvent* event) override {
    QHeaderView::paintEvent(event);
    // Beyond the last row and column the table shows its background colour.
    const int end = length() - offset();
    QRect rest = viewport()->rect();
    if (orientation() == Qt::Horizontal)
      rest.setLeft(std::max(0, end));
    else
      rest.setTop(std::max(0, end));
    if (rest.isEmpty()) return;
    QPainter p(viewport());
    // Painted with the grid's Base colour, the colour the table shows beyond its last row and
    // column.
    p.fillRect(rest, grid_->palette().color(QPalette::Base));
  }

  // The number cells take clicks and show hints; the captions do neither.
  void mousePressEvent(QMouseEvent* event) override {
    NumberClick(event);
    QHeaderView::mousePressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    NumberClick(event);
    QHeaderView::mouseDoubleClickEvent(event);
  }
  bool viewportEvent(QEvent* event) override {
    // Only the row numbers give hints, asked from `OnFixedCellHint` with the 1-based row; an empty
    // hint hides any shown one.
    if (event->type() == QEvent::ToolTip && orientation() == Qt::Vertical) {
      auto* help = static_cast<QHelpEvent*>(event);
      const int section = logicalIndexAt(help->pos());
      const QString hint = section >= 0 && grid_->OnFixedCellHint ? grid_->OnFixedCellHint(section + 1) : QString();
      if (hint.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), hint, viewport(), sectionRect(section));
      // The event is taken here in both cases, so the base class adds no tooltip of its own.
      return true;
    }
    return QHeaderView::viewportEvent(event);
  }

  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    // Horizontal section 2 is cell (3, 0); vertical section 4 is cell (0, 5).
    const int col = orientation() == Qt::Horizontal ? logicalIndex + 1 : 0;
    const int row = orientation() == Qt::Horizontal ? 0 : logicalIndex + 1;
    painter->save();
    // Fixed cells are drawn with the last argument true.
    if (grid_->OnDrawCell) grid_->OnDrawCell(*painter, col, row, rect, true);
    // Grid lines on the right and bottom edges, as between the normal cells.
    painter->setPen(grid_->GridColor());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
  }

 private:
  void NumberClick(QMouseEvent* event) {
    // Only left clicks on the row numbers are reported, with the 1-based row.
    if (orientation() != Qt::Vertical || event->button() != Qt::LeftButton) return;
    const int section = logicalIndexAt(event->position().toPoint());
    if (section >= 0 && grid_->OnFixedCellClick) grid_->OnFixedCellClick(section + 1);
  }
  QRect sectionRect(int section) const {
    // The full width of the number column at the section's place in the viewport.
    return QRect(0, sectionViewportPosition(section), viewport()->width(), sectionSize(section));
  }

  TProgrGrid* grid_;
};

}  // namespace

// The selection model is replaced after `setModel`, because `setModel` creates a fresh one of its
// own.
TProgrGrid::TProgrGrid(QWidget* parent) : QTableView(parent), model_(new ProgramModel(this)) {
  setHorizontalHeader(new FixedHeader(Qt::Horizontal, this));
  setVerticalHeader(new FixedHeader(Qt::Vertical, this));
  setModel(model_);
  setSelectionModel(new GridSelectionModel(model_, this));
  setItemDelegate(new GridDelegate(this));

  QHeaderView* h = horizontalHeader();
  QHeaderView* v = verticalHeader();
  // Header clicks select no whole row or column; clicks on the numbers reach `OnFixedCellClick`
  // instead.
  h->setSectionsClickable(false);
  v->setSectionsClickable(false);
  h->setHighlightSections(false);
  v->setHighlightSections(false);
  h->setMinimumSectionSize(0);
  v->setMinimumSectionSize(0);
  // The user cannot drag the sizes; `SetColWidth` sets them.
  h->setSectionResizeMode(QHeaderView::Fixed);
  v->setSectionResizeMode(QHeaderView::Fixed);
  h->setDefaultAlignment(Qt::AlignCenter);
  h->setStretchLastSection(false);
  h->setFixedHeight(24);
  v->setFixedWidth(30);
  v->setDefaultSectionSize(24);

  // The selection is always one rectangle of cells.
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Tab leaves the table rather than moving between cells.
  setTabKeyNavigation(false);
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setWordWrap(false);
  setShowGrid(true);

  // The corner cell (0, 0) is painted like every other fixed cell.
  for (QAbstractButton* b : findChildren<QAbstractButton*>()) b->installEventFilter(this);
}

QColor TProgrGrid::GridColor() const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // The same style hint that QTableView uses for its grid lines, so fixed cells match.
  return QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
}

int TProgrGrid::Col() const {
  const QModelIndex i = currentIndex();
  // -1 when there is no current cell.
  return i.isValid() ? i.column() + 1 : -1;
}

int TProgrGrid::Row() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() + 1 : -1;
}

void TProgrGrid::SetCurrentCell(int col, int row) {
  if (col < 1 || col >= ColCount || row < 1 || row >= RowCount()) return;
  // Goes through the selection model, so `OnSelectCell` may still refuse the move.
  selectionModel()->setCurrentIndex(model_->index(row - 1, col - 1), QItemSelectionModel::ClearAndSelect);
}

std::string TProgrGrid::CellText(int col, int row) const {
  // The number column shows the row number in decimal.
  if (col == 0 && row >= 1 && row < RowCount()) return std::to_string(row);
  if (row == 0) {
    switch (col) {
      // Captions are converted to cp1251 bytes; a failed conversion gives an empty caption.
      case kPatternColumn: return FromQString(QStringLiteral("Образец")).value_or("");
      case kReplacementColumn: return FromQString(QStringLiteral("Замена")).value_or("");
      case kCommentColumn: return FromQString(QStringLiteral("Комментарий")).value_or("");
      default: return {};
    }
  }
  // Other cells come from the model, copied.
  return std::string(model_->Cell(col, row));
}

QString TProgrGrid::ShownCellText(int col, int row, const QFontMetrics& metrics, int width) const {
  // A data cell is read where it is kept: it is never copied whole.
  if (col >= 1 && row >= 1 && row < RowCount()) return FittingText(model_->Cell(col, row), metrics, width);
  return FittingText(CellText(col, row), metrics, width);
}

int TProgrGrid::ColWidth(int col) const {
  // Column 0 is the width of the number column.
  if (col == 0) return verticalHeader()->width();
  return columnWidth(col - 1);
}

void TProgrGrid::SetColWidth(int col, int width) {
  if (col == 0) {
    verticalHeader()->setFixedWidth(width);
    return;
  }
  setColumnWidth(col - 1, std::max(0, width));
}

// Gives rectangles in the grid widget's coordinates: header rectangles are moved by the header
// widget's position, and the corner sits inside the frame.
QRect TProgrGrid::CellRect(int col, int row) const {
  if (row == 0 && col == 0)
    return QRect(frameWidth(), frameWidth(), verticalHeader()->width(), horizontalHeader()->height());
  if (row == 0) {
    QRect r(horizontalHeader()->sectionViewportPosition(col - 1), 0, columnWidth(col - 1),
            horizontalHeader()->height());
    return r.translated(horizontalHeader()->pos());
  }
  if (col == 0) {
    QRect r(0, verticalHeader()->sectionViewportPosition(row - 1), verticalHeader()->width(), rowHeight(row - 1));
    return r.translated(verticalHeader()->pos());
  }
  // Data cells are moved from viewport to widget coordinates.
  return visualRect(model_->index(row - 1, col - 1)).translated(viewport()->pos());
}

void TProgrGrid::RepaintRow(int row) {
  if (row < 1 || row >= RowCount()) return;
  const QRect first = visualRect(model_->index(row - 1, 0));
  const QRect last = visualRect(model_->index(row - 1, 3));
  // The union of the first and last cells covers all four columns of the row.
  viewport()->update(first.united(last));
}

void TProgrGrid::RepaintNumbers() { verticalHeader()->viewport()->update(); }

bool TProgrGrid::ClearSelectedCells() {
  std::vector<std::pair<int, int>> cells;
  // Selected cells become 1-based (column, row) pairs for `ClearCells`.
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) cells.emplace_back(i.column() + 1, i.row() + 1);
  // The current cell counts even where the selection has lost it.
  if (cells.empty() && currentIndex().isValid()) cells.emplace_back(Col(), Row());
  if (!model_->ClearCells(cells)) return false;
  // `OnCellsCleared` is called only when some cell actually lost text.
  if (OnCellsCleared) OnCellsCleared();
  return true;
}

void TProgrGrid::ShowEditor() {
  const QModelIndex i = currentIndex();
  if (i.isValid() && !Editing()) edit(i);
}

void TProgrGrid::HideEditor() {
  // Commits and closes with NoHint; `closeEditor` writes the final text and reports it.
  if (!Editing() || !editor_) return;
  QWidget* e = editor_.data();
  commitData(e);
  closeEditor(e, QAbstractItemDelegate::NoHint);
}

bool TProgrGrid::ArrowLeavesCell(int key) const {
  const QLineEdit* editor = editor_.data();
  // Without an editor an arrow always moves the current cell.
  if (!Editing() || !editor) return true;
  // With text selected the arrow stays in the editor, where it clears the selection.
  if (editor->hasSelectedText()) return false;
  if (key == Qt::Key_Left) return editor->cursorPosition() == 0;
  // Left leaves only at the start, right only at the end; e.g. cursor at 3 in "abc" lets right
  // leave.
  if (key == Qt::Key_Right) return editor->cursorPosition() == editor->text().size();
  return true;
}

bool TProgrGrid::IsCommandKey(int key, Qt::KeyboardModifiers m) const {
  // Ctrl with Tab, Backtab, Delete, Up or Down: these reach `OnKeyDown` and go no further.
  if (!(m & Qt::ControlModifier)) return false;
  return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete || key == Qt::Key_Up ||
         key == Qt::Key_Down;
}

void TProgrGrid::TableKey(QKeyEvent* event) {
  // While the base class runs, an editor opened by AnyKeyPressed gets this same key; `inViewKey_`
  // lets `EditorKey` pass it over.
  inViewKey_ = true;
  QTableView::keyPressEvent(event);
  inViewKey_ = false;
}

void TProgrGrid::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers m = event->modifiers();
  // `OnKeyDown` sees every key before the table does.
  if (OnKeyDown) OnKeyDown(key, m);
  if (IsCommandKey(key, m)) {
    event->accept();
    return;
  }
  // Delete without modifiers, outside the editor, clears the selection.
  if (key == Qt::Key_Delete && m == Qt::NoModifier && !Editing()) {
    ClearSelectedCells();
    event->accept();
    return;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Editing()) {
    const QModelIndex i = currentIndex();
    // Enter opens the editor only on editable cells, never on the arrow column, and is consumed
    // either way.
    if (i.isValid() && (model_->flags(i) & Qt::ItemIsEditable)) edit(i);
    event->accept();
    return;
  }
  TableKey(event);
}

bool TProgrGrid::EditorKey(QLineEdit* editor, QKeyEvent* event) {
  if (inViewKey_) return false;  // the key that opened the editor, already seen
  const int key = event->key();
  const Qt::KeyboardModifiers m = event->modifiers();
  if (OnKeyDown) OnKeyDown(key, m);
  // The handler may have moved the current cell, which closes the editor.
  if (!Editing() || editor_ != editor) return true;
  // Command keys were handled by `OnKeyDown` and are swallowed here too.
  if (IsCommandKey(key, m)) return true;
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    // Tab moves the focus on, out of the table.
    HideEditor();
    // Tab moves forward unless Shift is held; Backtab moves back.
    focusNextPrevChild(key == Qt::Key_Tab && !(m & Qt::ShiftModifier));
    return true;
  }
  const bool leaves = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                      key == Qt::Key_PageDown || ((key == Qt::Key_Left || key == Qt::Key_Right) && ArrowLeavesCell(key));
  if (leaves) {
    // At the edge of its text the editor hands the arrow to the table.
    HideEditor();
    // The focus returns to the table before the key is passed on, so the view moves its current
    // cell.
    setFocus();
    TableKey(event);
    return true;
  }
  // Other keys go to the base delegate and the line edit.
  return false;
}

void TProgrGrid::EditorTextEdited(int col, int row, const QString& text) {
  auto bytes = FromQString(text);
  // `FromQString` gives no value for text it cannot convert; such text is skipped.
  if (!bytes) return;  // the validator lets no such text through
  model_->SetCell(col, row, *bytes);
  if (OnSetEditText) OnSetEditText(col, row, *bytes);
}

void TProgrGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Editors not opened through `createEditor` are closed without writing any text.
  bool ours = editor == editor_.data();
  const int col = editCol_;
  const int row = editRow_;
  QString text;
  // Esc closes the editor with RevertModelCache: the cell gets back the text
  // it had when the editor opened, though every keystroke already reached it.
  const bool revert = hint == QAbstractItemDelegate::RevertModelCache;
  if (ours) {
    // A cell held "ab" and the user typed "c": the model already has "abc", and on Esc "ab" is
    // written back.
    text = revert ? editOriginal_ : editor_->text();
    // Nothing typed and nothing put back: no change to report.
    if (revert && editor_->text() == editOriginal_) ours = false;
    // The record of the open editor is reset before the base class closes it.
    editor_ = nullptr;
    editCol_ = editRow_ = -1;
    editOriginal_.clear();
  }
  // Tab and Backtab inside the editor are taken care of in EditorKey; the
  // base class would otherwise move to the next cell.
  if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
    hint = QAbstractItemDelegate::NoHint;
  // The base class closes the editor and, with NoHint, does not move the current cell.
  QTableView::closeEditor(editor, hint);
  // After closing, the final text is written and reported; rows no longer in range are skipped.
  if (ours && row >= 1 && row < RowCount()) {
    auto bytes = FromQString(text);
    if (bytes) {
      model_->SetCell(col, row, *bytes);
      if (OnSetEditText) OnSetEditText(col, row, *bytes);
    }
  }
}

void TProgrGrid::mouseMoveEvent(QMouseEvent* event) {
  // Set only while the base class handles the move, when it moves the current cell along the drag;
  // `GridSelectionModel` then keeps it at the press.
  dragging_ = true;
  QTableView::mouseMoveEvent(event);
  dragging_ = false;
}

void TProgrGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // `OnResize` runs after the base class has laid out the view.
  if (OnResize) OnResize();
}

bool TProgrGrid::eventFilter(QObject* object, QEvent* event) {
  // The corner button's painting is replaced: `OnDrawCell` draws cell (0, 0) as fixed, then the
  // grid lines on its right and bottom.
  if (event->type() == QEvent::Paint && qobject_cast<QAbstractButton*>(object)) {
    auto* w = static_cast<QWidget*>(object);
    QPainter p(w);
    if (OnDrawCell) OnDrawCell(p, 0, 0, w->rect(), true);
    p.setPen(GridColor());
    p.drawLine(w->rect().topRight(), w->rect().bottomRight());
    p.drawLine(w->rect().bottomLeft(), w->rect().bottomRight());
    // True stops the button painting itself over the cell.
    return true;
  }
  return QTableView::eventFilter(object, event);
}

}  // namespace divere
