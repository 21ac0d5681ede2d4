#pragma once
// Test case files of the command-line runner: one case a line, "input<TAB>
// expected" or "input -> expected"; blank lines and lines that begin with '#'
// are skipped. Read as program texts are (CP1251, UTF-8 or UTF-16).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_io.h"

namespace divere {

struct TestCase {
  std::size_t Line = 0;  // 1-based, in the file
  std::string Input;     // CP1251
  std::string Expected;  // CP1251
};

// The most cases a file may hold: the check window shows each case as a
// row, and a task's cases are read with every open of the task.
inline constexpr std::size_t kMaxCases = 100'000;
// The command-line check keeps nothing on screen: it takes this many.
inline constexpr std::size_t kMaxCasesHeadless = 1'000'000;

// The cases of a file's bytes. Throws FileError for a line in neither form,
// for a file without any case and, naming the limit, for a file of more than
// `maxCases` cases, before it has taken more. `warning` as DecodeProgramText
// gives it.
std::vector<TestCase> ParseTestCases(std::string_view bytes, std::string* warning = nullptr,
                                     std::size_t maxCases = kMaxCases);
std::vector<TestCase> ReadTestCases(const std::filesystem::path& path, std::string* warning = nullptr,
                                    std::size_t maxCases = kMaxCases);

// "100 000": a count with its thousands set apart, as the messages show it.
std::string CountText(std::size_t n);

}  // namespace divere
