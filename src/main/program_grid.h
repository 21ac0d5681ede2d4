#pragma once
// The program table widget: a grid of five columns whose row 0 and column 0
// are fixed. Column 0 (row numbers) and row 0 (captions) are the view's
// headers; columns 1..4 of rows 1.. are the model's cells. All coordinates in
// this interface are grid coordinates: column 0..4, row 0..RowCount()-1.
//
// The grid has no behaviour of its own beyond a plain grid: drawing, cell
// selection, keys and text changes are reported to its owner through the
// On... events, as the main window handles them.

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/program_table.h"
#include "engine/rule_source.h"

#include <QLineEdit>

namespace divere {

// What a line `width` pixels wide shows of `text` in the font of `metrics`:
// the whole text when it fits; otherwise its start, cut with "…" where the
// width ends. Only about as much of the text as fits is converted and
// measured, so a cell costs what it shows, however long its text.
QString FittingText(std::string_view cp1251, const QFontMetrics& metrics, int width);
QString FittingText(const QString& text, const QFontMetrics& metrics, int width);

// The cells of the data rows, kept as CP1251 text. The model is itself the
// engine's rule source, so a run reads exactly what the table shows.
class ProgramModel : public QAbstractTableModel, public RuleSource {
  Q_OBJECT
 public:
  explicit ProgramModel(QObject* parent = nullptr);

  // QAbstractTableModel: model row r is grid row r + 1, model column c is grid column c + 1.
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // RuleSource, in grid coordinates.
  int RowCount() const override { return table_.RowCount(); }
  std::string_view Cell(int column, int row) const override { return table_.Cell(column, row); }
  std::uint64_t Revision() const override { return table_.Revision(); }

  const TableRows& Rows() const { return table_.Rows(); }
  // Column 1, 3 or 4 of a data row; other cells hold no text.
  void SetCell(int column, int row, std::string text);
  // Empties cells (grid coordinates; columns 1, 3, 4) in one edit of the
  // table; false when all were empty already.
  bool ClearCells(const std::vector<std::pair<int, int>>& cells);
  // Replaces every data row (at least one).
  void SetRows(TableRows rows);
  // One more row at the end, then rows row.. move down by one and `row` is
  // emptied; the grid's current cell keeps its coordinates.
  void InsertRowAt(int row);
  // Rows row+1.. move up by one, then the last row goes.
  void DeleteRowAt(int row);
  // Exchanges columns 1, 3 and 4 of two rows.
  void SwapRows(int a, int b);

 private:
  void RowsChanged(int first, int last);
  ProgramTable table_;
};

class TProgrGrid;

// Routes every change of the current cell, by mouse, keyboard or program,
// through the grid's OnSelectCell, which may refuse it.
class GridSelectionModel : public QItemSelectionModel {
  Q_OBJECT
 public:
  GridSelectionModel(QAbstractItemModel* model, TProgrGrid* grid);
  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;

 private:
  TProgrGrid* grid_;
};

// Paints the cells through the grid's OnDrawCell and opens the in-place
// editor, whose every text change the grid reports.
class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit GridDelegate(TProgrGrid* grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  TProgrGrid* grid_;
};

class TProgrGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TProgrGrid(QWidget* parent = nullptr);

  // Events; an unassigned event is skipped.
  std::function<void(QPainter& painter, int col, int row, const QRect& rect, bool fixed)> OnDrawCell;
  std::function<bool(int col, int row)> OnSelectCell;  // CanSelect
  std::function<void(int col, int row, const std::string& value)> OnSetEditText;
  std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
  // Delete (no editor open) emptied the selected cells, all in one change.
  std::function<void()> OnCellsCleared;
  // A character the in-place editor refused (CP1251 cannot hold it).
  std::function<void(const QString& character)> OnRefusedCharacter;
  // Tells whether Esc is a menu shortcut at the moment; the editor then leaves it to the menu.
  std::function<bool()> EscapeIsShortcut;
  // A click on the number cell of a data row; the current cell stays.
  std::function<void(int row)> OnFixedCellClick;
  // The tooltip of the number cell of a data row; empty: none.
  std::function<QString(int row)> OnFixedCellHint;

  // Empties the selected cells that hold text, as one change; true when any did.
  bool ClearSelectedCells();

  ProgramModel& Model() { return *model_; }
  const ProgramModel& Model() const { return *model_; }
  int RowCount() const { return model_->RowCount(); }
  static constexpr int ColCount = 5;
  // The current cell.
  int Col() const;
  int Row() const;
  // Moves the current cell, asking OnSelectCell first.
  void SetCurrentCell(int col, int row);
  // The text of any cell as the grid shows it.
  std::string CellText(int col, int row) const;
  // What of a cell's text a line `width` pixels wide shows (FittingText).
  QString ShownCellText(int col, int row, const QFontMetrics& metrics, int width) const;

  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  QRect CellRect(int col, int row) const;  // in the grid's coordinates
  // The colour of the lines between the cells.
  QColor GridColor() const;
  // Repaints the cells of columns 1..4 of a row.
  void RepaintRow(int row);
  // Repaints the number cells (column 0) of every row.
  void RepaintNumbers();

  bool Editing() const { return state() == QAbstractItemView::EditingState; }
  QLineEdit* Editor() const { return editor_.data(); }
  // Opens the in-place editor on the current cell.
  void ShowEditor();
  // Closes the in-place editor, keeping its text (the closing report follows).
  void HideEditor();
  // Whether Left or Right leaves the current cell: always without an open
  // editor; in the editor only at the start (Left) or the end (Right) of its
  // text, with nothing selected. Inside the text the editor moves its caret.
  bool ArrowLeavesCell(int key) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  friend class GridDelegate;
  friend class GridSelectionModel;
  // The table's own key processing (cursor movement), without OnKeyDown.
  void TableKey(QKeyEvent* event);
  // A key pressed in the in-place editor; true when it is used up here.
  bool EditorKey(QLineEdit* editor, QKeyEvent* event);
  bool IsCommandKey(int key, Qt::KeyboardModifiers modifiers) const;
  void EditorTextEdited(int col, int row, const QString& text);

  ProgramModel* model_;
  QPointer<QLineEdit> editor_;
  int editCol_ = -1;
  int editRow_ = -1;
  QString editOriginal_;  // the cell's text when the editor opened; Esc puts it back
  bool inViewKey_ = false;
  bool dragging_ = false;

 public:
  std::function<void()> OnResize;  // the owner keeps the last column's width
};

}  // namespace divere
