/*
 * Turns a test case list into cases: the bytes are decoded as program texts are, by
 * DecodeProgramText or ReadTextFile, and CasesOf then walks the text line by line with LineReader,
 * giving each case its 1-based line number. Both entry points share the same limit and error
 * rules, and running out of memory while reading a file becomes a FileError.
 */
#include "files/test_cases.h"

#include <new>

#include "engine/substitution.h"
#include "files/program_text.h"
#include "files/task_file.h"

namespace divere {
namespace {

std::vector<TestCase> CasesOf(std::string_view text, std::size_t maxCases) {
  std::vector<TestCase> cases;
  // Line by line: nothing is kept of a line that is skipped.
  LineReader lines(text);
  std::string_view line;
  for (std::size_t number = 1; lines.Next(line); ++number) {
    // Only a '#' in the very first column marks a comment: " #x", with neither TAB nor arrow, is
    // refused as a line in neither form.
    if (line.starts_with('#')) continue;
    TestCase c;
    c.Line = number;
    // The TAB form wins over the arrow: the input is all before the first TAB and the expected
    // word is all after it, further TABs included, with nothing trimmed.
    if (const std::size_t tab = line.find('\t'); tab != std::string_view::npos) {
      // A line that holds a TAB is a case, even one whose two words are empty.
      c.Input = line.substr(0, tab);
      c.Expected = line.substr(tab + 1);
    } else if (TrimControls(line).empty()) {
      continue;
    } else if (const std::size_t arrow = line.find("->"); arrow != std::string_view::npos) {
      std::string_view in = line.substr(0, arrow);
      std::string_view ex = line.substr(arrow + 2);
      while (!in.empty() && in.back() == ' ') in.remove_suffix(1);
      while (!ex.empty() && ex.front() == ' ') ex.remove_prefix(1);
      c.Input = in;
      c.Expected = ex;
    } else {
      throw FileError("строка " + std::to_string(number) +
                      ": пример должен иметь вид \"вход<TAB>ожидаемое\" или \"вход -> ожидаемое\"");
    }
    // Checked before the push, so the file is refused on reaching its (maxCases + 1)th case, which
    // is never stored.
    if (cases.size() == maxCases)
      throw FileError("в файле больше " + CountText(maxCases) + " примеров: это предел числа примеров в одном файле");
    cases.push_back(std::move(c));
  }
  if (cases.empty()) throw FileError("в файле нет ни одного примера (no cases)");
  return cases;
}

}  // namespace

std::string CountText(std::size_t n) {
  std::string digits = std::to_string(n);
  // Spaces go in from the right, three digits at a time: for 1234567, i = 7 gives "1234 567", i =
  // 4 gives "1 234 567", and at i = 1 the loop stops.
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ' ');
  return digits;
}

std::vector<TestCase> ParseTestCases(std::string_view bytes, std::string* warning, std::size_t maxCases) {
  return CasesOf(DecodeProgramText(bytes, warning), maxCases);
}

std::vector<TestCase> ReadTestCases(const std::filesystem::path& path, std::string* warning, std::size_t maxCases) {
  try {
    return CasesOf(ReadTextFile(path, warning), maxCases);
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для чтения файла");
  }
}

}  // namespace divere
