// Any bytes given to the test case reader either give at least one case or
// are refused with FileError; cases come in the order of their lines, and
// written again in the TAB form they read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/test_cases.h"
#include "platform/cp1251.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<divere::TestCase> cases;
  std::string warning;
  try {
    cases = divere::ParseTestCases(bytes, &warning);
  } catch (const divere::FileError&) {
    return 0;
  }
  if (cases.empty()) std::abort();
  for (std::size_t i = 1; i < cases.size(); ++i)
    if (cases[i].Line <= cases[i - 1].Line) std::abort();

  // In the TAB form a case is its input up to the first TAB and the rest;
  // an input holding a TAB or beginning with '#' does not survive that.
  std::string text;
  std::vector<divere::TestCase> kept;
  for (const divere::TestCase& c : cases) {
    if (c.Input.find('\t') != std::string::npos || c.Input.starts_with('#')) continue;
    text += c.Input + "\t" + c.Expected + "\r\n";
    kept.push_back(c);
  }
  if (kept.empty()) return 0;
  // Unless its bytes happen to read as another encoding.
  if (text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
      divere::cp1251::LooksLikeUtf8(text))
    return 0;
  const std::vector<divere::TestCase> again = divere::ParseTestCases(text);
  if (again.size() != kept.size()) std::abort();
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (again[i].Input != kept[i].Input || again[i].Expected != kept[i].Expected || again[i].Line != i + 1) std::abort();
  return 0;
}
