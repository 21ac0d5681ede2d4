// Any bytes given to the task file reader either load or are refused with
// FileError; a loaded task saves and loads again to the same rows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/task_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  divere::LoadedTask task;
  try {
    task = divere::ParseTask(bytes);
  } catch (const divere::FileError&) {
    return 0;
  }
  // The table always has its spare empty row.
  if (task.Rows.empty()) std::abort();

  // What was loaded is stored the same way again: saving drops the blank
  // rows, so loading the saved task gives the same non-blank rows.
  const divere::Task saved{task.Condition, task.WorkString.value_or(""), task.Rows};
  const divere::LoadedTask again = divere::ParseTask(divere::SerializeTask(saved));
  if (divere::GridToLines(again.Rows) != divere::GridToLines(task.Rows)) std::abort();
  return 0;
}
