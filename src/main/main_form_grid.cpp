// The main window's program table: drawing its cells, choosing the current
// row, its keys, and the row commands (insert, delete, move).
#include <QPainter>
#include <QStringList>
#include <QToolButton>

#include <algorithm>

#include "engine/substitution.h"
#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/dialogs.h"
#include "platform/qt_text.h"

namespace divere {

// Calls DeadRows first so the cache matches the table's current revision. deadIndex_ maps each row
// to its entry in deadRows_, or -1. The header row 0 and any row past the cached count are never
// dead.
bool TMainForm::RowIsDead(int row) {
  DeadRows();
  const auto r = static_cast<std::size_t>(row);
  return row >= 1 && r < deadIndex_.size() && deadIndex_[r] >= 0;
}

// The background is chosen by priority: header or fixed cells first, then the run's highlighted
// row (data columns only), then the grid's current row, then a dead row, then the arrow column.
// For example, a dead row that is also the current row gets the current-row colour.
void TMainForm::ProgrGridDrawCell(QPainter& p, int col, int row, const QRect& rect, bool fixed) {
  const int highlighted = runner_.State().HighlightedRow;
  QColor background;
  if (fixed || row == 0 || col == 0)
    background = palette().color(QPalette::Button);
  else if (highlighted >= 1 && row == highlighted && col >= 1)
    background = kHighlightColor;
  else if (row == ProgrGrid->Row())
    background = QColor(212, 234, 255);
  else if (RowIsDead(row))
    background = kDeadRowBackground;  // a row that can never fire is noticed at a glance
  else if (col == kArrowColumn)
    background = QColor(238, 238, 238);
  else
    background = ProgrGrid->palette().color(QPalette::Base);
  p.fillRect(rect, background);

  if (col == kArrowColumn && row >= 1) {
    // Row 1 always gets the normal arrow. A later row gets the grey one when both its pattern and
    // its replacement are blank after TrimControls.
    const bool empty = row >= 2 && TrimControls(ProgrGrid->Model().Cell(kPatternColumn, row)).empty() &&
                       TrimControls(ProgrGrid->Model().Cell(kReplacementColumn, row)).empty();
    p.drawPixmap(rect.left() + 9, rect.top() + 8, empty ? grayArrow_ : arrow_);
    return;
  }

  QColor textColor = ProgrGrid->palette().color(QPalette::Text);
  QFont font = ProgrGrid->font();
  // The header row uses its own font at 10 points. Only the pattern and replacement cells of data
  // rows are bold.
  if (row == 0) {
    font = QFont(QStringLiteral("MS Sans Serif"));
    font.setPointSize(10);
  }
  font.setBold(row >= 1 && (col == kPatternColumn || col == kReplacementColumn));
  QRect textRect = rect.adjusted(2, 0, -2, 0);
  if (col == kNumberColumn && row >= 1) {
    // The aids mark the row number: a red dot for a breakpoint, grey italic
    // for a row that can never fire.
    if (runner_.Breakpoints().Has(row)) {
      // The 7-pixel dot is centred vertically in the cell. The text rectangle then starts 2 pixels
      // after the dot, so the number is not drawn over it.
      constexpr int kDot = 7;
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QColor(128, 0, 0));
      p.setBrush(QColor(220, 0, 0));
      p.drawEllipse(QRectF(rect.left() + 1.5, rect.top() + (rect.height() - kDot) / 2.0, kDot, kDot));
      p.restore();
      textRect.setLeft(rect.left() + kDot + 2);
      textRect.setRight(rect.right() - 1);
    }
    if (RowIsDead(row)) {
      textColor = QColor(128, 128, 128);
      font.setItalic(true);
    }
  }
  p.setPen(textColor);
  p.setFont(font);
  // Comments are left-aligned and every other column is centred. The shown text is chosen using
  // the painter's font metrics and the width left after any dot.
  const Qt::Alignment align = Qt::AlignVCenter | (col == kCommentColumn ? Qt::AlignLeft : Qt::AlignHCenter);
  p.drawText(textRect, static_cast<int>(align) | Qt::TextSingleLine,
             ProgrGrid->ShownCellText(col, row, p.fontMetrics(), textRect.width()));
}

// The dead-row list is computed once per model revision. FindDeadRows runs again only when the
// revision has moved or nothing is cached yet. deadIndex_ is rebuilt at RowCount entries, so both
// containers always describe the revision held in deadRevision_.
const std::vector<DeadRow>& TMainForm::DeadRows() {
  const ProgramModel& m = ProgrGrid->Model();
  if (deadKnown_ && deadRevision_ == m.Revision()) return deadRows_;
  deadRows_ = FindDeadRows(m);
  deadIndex_.assign(static_cast<std::size_t>(m.RowCount()), -1);
  for (std::size_t i = 0; i < deadRows_.size(); ++i)
    deadIndex_[static_cast<std::size_t>(deadRows_[i].Row)] = static_cast<int>(i);
  deadRevision_ = m.Revision();
  deadKnown_ = true;
  return deadRows_;
}

// DebugCommandUsed is called before the range check, so even a click on the header or past the
// last row counts as a debug command. Only rows 1 to RowCount-1 toggle a breakpoint.
void TMainForm::ProgrGridFixedCellClick(int row) {
  DebugCommandUsed();
  if (row < 1 || row >= ProgrGrid->RowCount()) return;
  runner_.Breakpoints().Toggle(row);
  BreakpointsChanged();
}

QString TMainForm::ProgrGridFixedCellHint(int row) {
  if (row < 1 || row >= ProgrGrid->RowCount()) return {};
  // A dead row's explanation replaces the fire count. deadRows_ is indexed directly because
  // RowIsDead has just refreshed the cache and proved the index is at least 0.
  QStringList lines;
  if (RowIsDead(row))
    lines << QString::fromStdString(
        DeadRowText(deadRows_[static_cast<std::size_t>(deadIndex_[static_cast<std::size_t>(row)])]));
  // The counters of the run or step sequence, once it has performed a step.
  // A row that can never fire now has fired only in a table since edited:
  // its count describes a program that is gone.
  else if (runner_.StepCount() > 0)
    lines << QStringLiteral("Срабатываний: %1").arg(runner_.RowFireCount(row));
  return lines.join(QLatin1Char('\n'));
}

// The arrow column can be selected only once after a Right or Left key has set ArrowColumnAllowed.
// That attempt consumes the flag, and any other attempt, such as a click, is refused.
bool TMainForm::ProgrGridSelectCell(int col, int row) {
  bool canSelect = true;
  if (col == kArrowColumn) {
    canSelect = false;
    if (ArrowColumnAllowed) {
      canSelect = true;
      ArrowColumnAllowed = false;
    }
  }
  if (canSelect && row != CurrentRow) SelectRow(row);
  return canSelect;
}

// Repaints both the old and the new row so the current-row background moves; only rows from 1 to
// count-1 are repainted. Example: with count 5 (the header plus 4 rows), selecting row 4 disables
// Down and selecting row 1 disables Up.
void TMainForm::SelectRow(int row) {
  if (row == CurrentRow) return;
  const int count = ProgrGrid->RowCount();
  if (CurrentRow > 0 && CurrentRow < count) ProgrGrid->RepaintRow(CurrentRow);
  if (row > 0 && row < count) ProgrGrid->RepaintRow(row);
  CurrentRow = row;
  UpBtn->setEnabled(row > 1);
  DownBtn->setEnabled(row < count - 1);
}

void TMainForm::ProgrGridKeyDown(int key, Qt::KeyboardModifiers shift) {
  const bool ctrl = shift & Qt::ControlModifier;
  // Inside an open cell editor Left and Right move the caret; they cross
  // the arrow column only where they leave the cell.
  const bool leaves = ProgrGrid->ArrowLeavesCell(key);
  if (key == Qt::Key_Right && leaves && ProgrGrid->Col() == kPatternColumn) {
    ProgrGrid->SetCurrentCell(kArrowColumn, ProgrGrid->Row());
    ArrowColumnAllowed = true;
  } else if (key == Qt::Key_Left && leaves && ProgrGrid->Col() == kReplacementColumn) {
    ProgrGrid->SetCurrentCell(kPatternColumn, ProgrGrid->Row());
    ArrowColumnAllowed = true;
  } else if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && ctrl && (shift & Qt::ShiftModifier)) {
    InsUpBtnClick();
  } else if (key == Qt::Key_Tab && ctrl) {
    InsDownBtnClick();
  } else if (key == Qt::Key_Delete && ctrl) {
    DelLineBtnClick();
  } else if (key == Qt::Key_Up && ctrl) {
    UpBtnClick();
  } else if (key == Qt::Key_Down && ctrl) {
    DownBtnClick();
  } else {
    // Every other key records whether it was Enter or Return, and ProgrGridSetEditText reads that
    // flag. Row-command keys leave the flag as it was.
    EnterPressed = key == Qt::Key_Return || key == Qt::Key_Enter;
  }
}

// Any committed cell edit clears the run's highlight and marks the task changed. When Enter
// committed it, the cursor advances from the pattern to the replacement, or from the replacement
// to the next row's pattern. On the last row it stays put.
void TMainForm::ProgrGridSetEditText(int, int, const std::string&) {
  runner_.UnhighlightRow();
  SetTaskModified();
  if (!EnterPressed) return;
  EnterPressed = false;
  const int col = ProgrGrid->Col();
  const int row = ProgrGrid->Row();
  if (col == kPatternColumn) {
    ProgrGrid->SetCurrentCell(kReplacementColumn, row);
  } else if (col == kReplacementColumn && row < ProgrGrid->RowCount() - 1) {
    ProgrGrid->SetCurrentCell(kReplacementColumn, row + 1);
    ProgrGrid->SetCurrentCell(kPatternColumn, ProgrGrid->Row());
  }
}

void TMainForm::InsUpBtnClick() {
  if (CurrentRow < 1 || CurrentRow >= ProgrGrid->RowCount()) return;
  ProgrGrid->HideEditor();
  // The new row takes index CurrentRow, so it appears above the current row. The breakpoints are
  // told of the insertion at the same index.
  ProgrGrid->Model().InsertRowAt(CurrentRow);
  runner_.Breakpoints().RowInserted(CurrentRow);
  BreakpointsChanged();
  SetTaskModified();
}

void TMainForm::InsDownBtnClick() {
  if (CurrentRow < 1 || CurrentRow >= ProgrGrid->RowCount()) return;
  ProgrGrid->HideEditor();
  // The new row goes below the current one, at index CurrentRow+1.
  ProgrGrid->Model().InsertRowAt(CurrentRow + 1);
  runner_.Breakpoints().RowInserted(CurrentRow + 1);
  BreakpointsChanged();
  SetTaskModified();
}

void TMainForm::DelLineBtnClick() {
  const int count = ProgrGrid->RowCount();
  // Deletion is refused when only the header and one row remain (count <= 2), so the table always
  // keeps at least one substitution row.
  if (count <= 2 || CurrentRow < 1 || CurrentRow >= count) return;
  ProgrGrid->HideEditor();
  const ProgramModel& m = ProgrGrid->Model();
  // The user is asked only when one of the three cells holds text after TrimControls; an empty row
  // is deleted without asking.
  const bool holdsText = !TrimControls(m.Cell(kPatternColumn, CurrentRow)).empty() ||
                         !TrimControls(m.Cell(kReplacementColumn, CurrentRow)).empty() ||
                         !TrimControls(m.Cell(kCommentColumn, CurrentRow)).empty();
  if (holdsText && dialogs_.MessageBox(MessageKind::Warning, "Вы действительно хотите удалить текущую подстановку?",
                                       MessageButtons::YesNo) != DialogButton::Yes)
    return;
  // The row count may have changed while the question was open.
  if (CurrentRow < 1 || CurrentRow >= ProgrGrid->RowCount() || ProgrGrid->RowCount() <= 2) return;
  // The index is kept before the model changes, so the breakpoints are told of the row that was
  // actually removed.
  const int deleted = CurrentRow;
  ProgrGrid->Model().DeleteRowAt(deleted);
  runner_.Breakpoints().RowDeleted(deleted);
  BreakpointsChanged();
  // When the last row went, the cursor moved up with it.
  if (ProgrGrid->Row() >= 1 && ProgrGrid->Row() != CurrentRow) SelectRow(ProgrGrid->Row());
  SetTaskModified();
}

void TMainForm::UpBtnClick() {
  // Row 1 cannot move up. The cursor follows the moved row to its new index.
  if (CurrentRow <= 1 || CurrentRow >= ProgrGrid->RowCount()) return;
  ProgrGrid->HideEditor();
  ProgrGrid->Model().SwapRows(CurrentRow - 1, CurrentRow);
  runner_.Breakpoints().RowsExchanged(CurrentRow - 1, CurrentRow);
  BreakpointsChanged();
  ProgrGrid->SetCurrentCell(ProgrGrid->Col(), CurrentRow - 1);
  // The order decides which substitution fires, so a move is a change of the
  // task; it neither stops a run nor touches the highlight.
  zqFileMan1.MarkModified();
  UpdateDebugCommands();
}

// The last row, at RowCount-1, cannot move down.
void TMainForm::DownBtnClick() {
  if (CurrentRow < 1 || CurrentRow >= ProgrGrid->RowCount() - 1) return;
  ProgrGrid->HideEditor();
  ProgrGrid->Model().SwapRows(CurrentRow, CurrentRow + 1);
  runner_.Breakpoints().RowsExchanged(CurrentRow, CurrentRow + 1);
  BreakpointsChanged();
  ProgrGrid->SetCurrentCell(ProgrGrid->Col(), CurrentRow + 1);
  zqFileMan1.MarkModified();
  UpdateDebugCommands();
}

}  // namespace divere
