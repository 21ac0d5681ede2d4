/*
 * Loads the files named on the runner's command line and reports trouble in the runner's own
 * terms. Any FileError from a reader becomes BadInput prefixed with the file name, and reader
 * warnings go to stderr through PrintError, which is skipped when the warning is empty.
 * Command-line text is converted to CP1251, with a message naming the first bad byte or character,
 * and counts get the Russian noun form they need.
 */
#include "cli/common.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "files/file_io.h"
#include "files/program_text.h"
#include "files/task_file.h"
#include "platform/cp1251.h"

namespace divere::cli {

void PrintError(std::string_view message) {
  // Messages pass through TerminalSafe only when stderr is a terminal; redirected to a file, they
  // are written unchanged.
  const std::string text = ::isatty(STDERR_FILENO) == 1 ? TerminalSafe(message) : std::string(message);
  std::fprintf(stderr, "divere-cli: %s\n", text.c_str());
}

void PrintWarning(const std::string& name, const std::string& warning) {
  if (!warning.empty()) PrintError("предупреждение: " + name + ": " + warning);
}

bool HasTaskExtension(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  // Only ASCII letters are lowered, so ".NMA" and ".Nma" match too.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".nma";
}

Program LoadProgram(const std::string& name) {
  try {
    Program p;
    // A task file is known by its name or, under any other name, by its three
    // blocks covering it exactly.
    if (HasTaskExtension(name) || HasTaskFileStructure(name)) {
      LoadedTask task = LoadTask(name);
      p.rows = std::move(task.Rows);
      p.word = std::move(task.WorkString).value_or(std::string());
    } else {
      std::string warning;
      p.rows = ReadProgramText(name, &warning);
      PrintWarning(name, warning);
    }
    return p;
  } catch (const FileError& e) {
    throw BadInput{name + ": " + e.what()};
  }
}

std::vector<TestCase> LoadCases(const std::string& name) {
  try {
    std::string warning;
    std::vector<TestCase> cases = ReadTestCases(name, &warning, kMaxCasesHeadless);
    PrintWarning(name, warning);
    return cases;
  } catch (const FileError& e) {
    throw BadInput{name + ": " + e.what()};
  }
}

std::string FromTerminal(const std::string& utf8, const std::string& what, const std::string& whose) {
  cp1251::Utf8Error error;
  if (auto text = cp1251::FromUtf8(utf8, &error)) return std::move(*text);
  // A character of 0 means the bytes are not UTF-8 at all, rather than a character CP1251 lacks;
  // the offset is shown counting from 1.
  if (error.character == 0)
    throw BadInput{what + " не является правильным текстом UTF-8 (байт " + std::to_string(error.offset + 1) + ")"};
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(error.character));
  const auto lead = static_cast<unsigned char>(utf8[error.offset]);
  // The whole offending character is quoted, its length taken from its lead byte: 0xD0 gives 2
  // bytes, 0xE2 gives 3.
  const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  throw BadInput{"символ «" + utf8.substr(error.offset, len) + "» (" + code + ") " + whose +
                 " нельзя записать в кодировке Windows-1251"};
}

void Utf8Text(Output& out, const std::string& utf8) {
  if (const std::optional<std::string> text = cp1251::FromUtf8(utf8))
    out.Text(*text);
  else
    out.Ascii(utf8);
}

std::string CountText(std::uint64_t n, const char* one, const char* few, const char* many) {
  const std::uint64_t lastTwo = n % 100;
  const std::uint64_t last = n % 10;
  const char* noun = many;
  // Numbers ending in 11 to 14 always take the `many` form; otherwise the last digit decides: 21
  // gives "21 шаг", 23 gives "23 шага", 112 gives "112 шагов".
  if (lastTwo < 11 || lastTwo > 14) {
    if (last == 1)
      noun = one;
    else if (last >= 2 && last <= 4)
      noun = few;
  }
  return std::to_string(n) + " " + noun;
}

}  // namespace divere::cli
