// The main window's task files: putting a loaded task into the window and
// opening a task file.
#include <QToolButton>

#include "files/task_file.h"
#include "main/cp1251_input.h"
#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/dialogs.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"

namespace divere {

void TMainForm::ApplyTask(const LoadedTask& task) {
  LoadedTask copy = task;
  ApplyTask(std::move(copy));
}

void TMainForm::ApplyTask(LoadedTask&& task) {
  std::string condition;
  condition.reserve(task.Condition.size());
  for (std::size_t i = 0; i < task.Condition.size(); ++i) {
    if (task.Condition[i] == '\r' && i + 1 < task.Condition.size() && task.Condition[i + 1] == '\n') continue;
    condition += task.Condition[i];
  }
  ProgrGrid->HideEditor();
  Memo->setPlainText(ToQString(condition));
  if (task.WorkString) WorkEdit->SetBytes(std::move(*task.WorkString));
  ProgrGrid->Model().SetRows(task.Rows);
  if (ProgrGrid->Row() >= 1 && ProgrGrid->Row() != CurrentRow) SelectRow(ProgrGrid->Row());
  UpBtn->setEnabled(CurrentRow > 1);
  DownBtn->setEnabled(CurrentRow < ProgrGrid->RowCount() - 1);
  ProgrGrid->viewport()->update();
  StoreBtnClick();
}

bool TMainForm::OpenTaskFile(const std::filesystem::path& path) {
  LoadedTask task;
  try {
    task = LoadTask(path);
  } catch (const std::exception&) {
    dialogs_.MessageBox(MessageKind::Error,
                        "Не удалось загрузить файл '" + PathToQString(path).toStdString() + "'");
    return false;
  }
  ApplyTask(std::move(task));
  document_.SetFileName(path);
  document_.ClearModified();
  UpdateCaption();
  return true;
}

void TMainForm::ExitMIClick() { close(); }

bool TMainForm::FormCloseQuery() { return true; }

}  // namespace divere
