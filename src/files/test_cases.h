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

// The cases of a file's bytes. Throws FileError for a line in neither form and
// for a file without any case. `warning` as DecodeProgramText gives it.
std::vector<TestCase> ParseTestCases(std::string_view bytes, std::string* warning = nullptr);
std::vector<TestCase> ReadTestCases(const std::filesystem::path& path, std::string* warning = nullptr);

}  // namespace divere
