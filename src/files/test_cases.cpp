#include "files/test_cases.h"

#include <new>

#include "engine/substitution.h"
#include "files/program_text.h"
#include "files/task_file.h"

namespace divere {
namespace {

std::vector<TestCase> CasesOf(const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  std::vector<TestCase> cases;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with('#')) continue;
    TestCase c;
    c.Line = i + 1;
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
      throw FileError("строка " + std::to_string(i + 1) +
                      ": пример должен иметь вид \"вход<TAB>ожидаемое\" или \"вход -> ожидаемое\"");
    }
    cases.push_back(std::move(c));
  }
  if (cases.empty()) throw FileError("в файле нет ни одного примера (no cases)");
  return cases;
}

}  // namespace

std::vector<TestCase> ParseTestCases(std::string_view bytes, std::string* warning) {
  return CasesOf(DecodeProgramText(bytes, warning));
}

std::vector<TestCase> ReadTestCases(const std::filesystem::path& path, std::string* warning) {
  try {
    return CasesOf(ReadTextFile(path, warning));
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для чтения файла");
  }
}

}  // namespace divere
