// Any bytes given to the program text reader either load or are refused with
// FileError; what loads exports and imports again to the same lines.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/program_text.h"
#include "platform/cp1251.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Rows read straight from a text are those of its line list.
  if (divere::TextToGrid(bytes) != divere::LinesToGrid(divere::SplitLines(bytes))) std::abort();
  divere::TableRows rows;
  try {
    std::string warning;
    rows = divere::ParseProgramText(bytes, &warning);
  } catch (const divere::FileError&) {
    return 0;
  }
  if (rows.empty()) std::abort();

  // The exported text is CP1251 with CR LF. Unless its bytes happen to read
  // as UTF-8 or to begin with a byte-order mark, importing it gives the same
  // lines again.
  const std::string text = divere::SerializeProgramText(rows);
  if (text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
      divere::cp1251::LooksLikeUtf8(text))
    return 0;
  if (divere::GridToLines(divere::ParseProgramText(text)) != divere::GridToLines(rows)) std::abort();
  return 0;
}
