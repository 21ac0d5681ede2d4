// The main window's program table: drawing its cells, choosing the current
// row, its keys, and the row commands (insert, delete, move).
#include <QPainter>
#include <QToolButton>

#include <algorithm>

#include "engine/substitution.h"
#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/dialogs.h"
#include "platform/qt_text.h"

namespace divere {

void TMainForm::ProgrGridDrawCell(QPainter& p, int col, int row, const QRect& rect, bool fixed) {
  const int highlighted = runner_.State().HighlightedRow;
  QColor background;
  if (fixed || row == 0 || col == 0)
    background = palette().color(QPalette::Button);
  else if (highlighted >= 1 && row == highlighted && col >= 1)
    background = QColor(0, 255, 0);
  else if (row == ProgrGrid->Row())
    background = QColor(212, 234, 255);
  else if (col == kArrowColumn)
    background = QColor(238, 238, 238);
  else
    background = ProgrGrid->palette().color(QPalette::Base);
  p.fillRect(rect, background);

  if (col == kArrowColumn && row >= 1) {
    const bool empty = row >= 2 && TrimControls(ProgrGrid->Model().Cell(kPatternColumn, row)).empty() &&
                       TrimControls(ProgrGrid->Model().Cell(kReplacementColumn, row)).empty();
    p.drawPixmap(rect.left() + 9, rect.top() + 8, empty ? grayArrow_ : arrow_);
    return;
  }

  p.setPen(ProgrGrid->palette().color(QPalette::Text));
  QFont font = ProgrGrid->font();
  if (row == 0) {
    font = QFont(QStringLiteral("MS Sans Serif"));
    font.setPointSize(10);
  }
  font.setBold(row >= 1 && (col == kPatternColumn || col == kReplacementColumn));
  p.setFont(font);
  const Qt::Alignment align = Qt::AlignVCenter | (col == kCommentColumn ? Qt::AlignLeft : Qt::AlignHCenter);
  p.drawText(rect.adjusted(2, 0, -2, 0), static_cast<int>(align) | Qt::TextSingleLine,
             ToQString(ProgrGrid->CellText(col, row)));
}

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
    EnterPressed = key == Qt::Key_Return || key == Qt::Key_Enter;
  }
}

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
  ProgrGrid->Model().InsertRowAt(CurrentRow);
  SetTaskModified();
}

void TMainForm::InsDownBtnClick() {
  if (CurrentRow < 1 || CurrentRow >= ProgrGrid->RowCount()) return;
  ProgrGrid->HideEditor();
  ProgrGrid->Model().InsertRowAt(CurrentRow + 1);
  SetTaskModified();
}

void TMainForm::DelLineBtnClick() {
  const int count = ProgrGrid->RowCount();
  if (count <= 2 || CurrentRow < 1 || CurrentRow >= count) return;
  ProgrGrid->HideEditor();
  const ProgramModel& m = ProgrGrid->Model();
  const bool holdsText = !TrimControls(m.Cell(kPatternColumn, CurrentRow)).empty() ||
                         !TrimControls(m.Cell(kReplacementColumn, CurrentRow)).empty() ||
                         !TrimControls(m.Cell(kCommentColumn, CurrentRow)).empty();
  if (holdsText && dialogs_.MessageBox(MessageKind::Warning, "Вы действительно хотите удалить текущую подстановку?",
                                       MessageButtons::YesNo) != DialogButton::Yes)
    return;
  // The row count may have changed while the question was open.
  if (CurrentRow < 1 || CurrentRow >= ProgrGrid->RowCount() || ProgrGrid->RowCount() <= 2) return;
  ProgrGrid->Model().DeleteRowAt(CurrentRow);
  // When the last row went, the cursor moved up with it.
  if (ProgrGrid->Row() >= 1 && ProgrGrid->Row() != CurrentRow) SelectRow(ProgrGrid->Row());
  SetTaskModified();
}

void TMainForm::UpBtnClick() {
  if (CurrentRow <= 1 || CurrentRow >= ProgrGrid->RowCount()) return;
  ProgrGrid->HideEditor();
  ProgrGrid->Model().SwapRows(CurrentRow - 1, CurrentRow);
  ProgrGrid->SetCurrentCell(ProgrGrid->Col(), CurrentRow - 1);
  // The order decides which substitution fires, so a move is a change of the
  // task; it neither stops a run nor touches the highlight.
  zqFileMan1.MarkModified();
}

void TMainForm::DownBtnClick() {
  if (CurrentRow < 1 || CurrentRow >= ProgrGrid->RowCount() - 1) return;
  ProgrGrid->HideEditor();
  ProgrGrid->Model().SwapRows(CurrentRow, CurrentRow + 1);
  ProgrGrid->SetCurrentCell(ProgrGrid->Col(), CurrentRow + 1);
  zqFileMan1.MarkModified();
}

}  // namespace divere
