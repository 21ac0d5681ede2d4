#include "files/program_text.h"

#include <cstdio>
#include <new>

#include "files/file_io.h"
#include "platform/cp1251.h"

namespace divere {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The 1-based number of the line holding byte `offset`; CR, LF and CR LF each end a line.
std::size_t LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

std::string Refusal(std::string_view utf8, const cp1251::Utf8Error& e) {
  std::string message = "строка " + std::to_string(LineOf(utf8, e.offset)) + ": ";
  if (e.character == 0) {
    message += "неправильная последовательность байтов UTF-8";
    return message;
  }
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(e.character));
  message += "символ «";
  // A control character is named by its code alone.
  if (e.character >= 0x20 && e.character != 0x7F && !(e.character >= 0x80 && e.character < 0xA0))
    cp1251::AppendUtf8(message, e.character);
  message += "» (";
  message += code;
  message += ") нельзя записать в кодировке Windows-1251";
  return message;
}

}  // namespace

std::string DecodeProgramText(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  const bool bom = text.starts_with(kUtf8Bom);
  if (bom) text.remove_prefix(kUtf8Bom.size());
  if (!bom && !cp1251::LooksLikeUtf8(text)) return std::string(text);
  cp1251::Utf8Error error;
  std::optional<std::string> converted = cp1251::FromUtf8(text, &error);
  if (!converted) throw FileError(Refusal(text, error));
  return std::move(*converted);
}

TableRows ParseProgramText(std::string_view bytes) { return LinesToGrid(SplitLines(DecodeProgramText(bytes))); }

TableRows ReadProgramText(const std::filesystem::path& path) {
  try {
    return ParseProgramText(ReadFileBytes(path));
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для чтения файла");
  }
}

std::string SerializeProgramText(const TableRows& rows) { return LinesText(GridToLines(rows)); }

void WriteProgramText(const std::filesystem::path& path, const TableRows& rows) {
  std::string bytes;
  try {
    bytes = SerializeProgramText(rows);
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для записи файла");
  }
  WriteFileAtomically(path, bytes);
}

}  // namespace divere
