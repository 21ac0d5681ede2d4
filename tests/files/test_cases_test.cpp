/*
 * Checks ParseTestCases and ReadTestCases, which read example lines in the form
 * "input<TAB>expected" or "input -> expected". Comment lines starting with # and blank lines are
 * skipped, but they still count toward the line numbers stored with each case. Errors arrive as
 * FileError: a file without any case, a line in neither form named by its number, and more cases
 * than the limit passed in. The tests also check that one case comes out the same from each text
 * encoding, and that the limit is enforced both on an in-memory string and on a file.
 */
#include "files/test_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp.h"
#include "files/temp_dir.h"

namespace divere {
namespace {

using namespace std::string_literals;

// Returns the exception message, or a marker when parsing succeeds, so the tests can compare error
// texts directly.
std::string ErrorOf(std::string_view bytes) {
  try {
    ParseTestCases(bytes);
  } catch (const FileError& e) {
    return e.what();
  }
  return "(no error)";
}

// Line, input, expected.
using Cases = std::vector<std::tuple<std::size_t, std::string, std::string>>;

// Turns each case into a tuple of line, input and expected so that whole lists can be compared in
// one assertion.
Cases Flat(const std::vector<TestCase>& cases) {
  Cases flat;
  for (const TestCase& c : cases) flat.emplace_back(c.Line, c.Input, c.Expected);
  return flat;
}

TEST(TestCases, BothFormsBlankLinesAndComments) {
  const std::string text = Cp("# comment\r\n"
                              "\r\n"
                              "11+111 -> 11111\r\n"
                              "1+1\t111\r\n"
                              "   \r\n"
                              "\t\r\n"          // one TAB: empty input, empty expected
                              "  \t  \r\n"      // blanks around a TAB are the words
                              "-> 1\n"
                              "а->б\r"
                              "x\ty\tz");
  // Only the first TAB splits a line, so "x\ty\tz" gives the expected value "y\tz"; blanks around
  // the TAB are kept as the input and expected texts.
  EXPECT_EQ(Flat(ParseTestCases(text)), (Cases{{3, "11+111", "11111"},
                                               {4, "1+1", "111"},
                                               {6, "", ""},
                                               {7, "  ", "  "},
                                               {8, "", "1"},
                                               {9, Cp("а"), Cp("б")},
                                               {10, "x", "y\tz"}}));
}

TEST(TestCases, AFileWithoutCasesIsRefused) {
  // A NUL at the start ends the text, so the case after it is never seen.
  for (const std::string& text : {""s, "# only a comment\r\n"s, "\r\n  \r\n"s, "\0a -> b"s}) {
    EXPECT_EQ(ErrorOf(text), "в файле нет ни одного примера (no cases)") << testing::PrintToString(text);
  }
}

TEST(TestCases, ALineInNeitherFormIsRefusedByNumber) {
  EXPECT_EQ(ErrorOf("1 -> 10\nno separator\n"),
            "строка 2: пример должен иметь вид \"вход<TAB>ожидаемое\" или \"вход -> ожидаемое\"");
}

TEST(TestCases, EncodingsAsProgramTexts) {
  const Cases expected = {{1, Cp("ё"), Cp("Ё")}};
  EXPECT_EQ(Flat(ParseTestCases("ё -> Ё")), expected);
  EXPECT_EQ(Flat(ParseTestCases(Cp("ё -> Ё"))), expected);
  EXPECT_EQ(Flat(ParseTestCases("\xFF\xFE\x51\x04\x09\x00\x01\x04"s)), expected);  // UTF-16LE "ё<TAB>Ё"
}

// A file holds at most so many cases (comments and blank lines do not count);
// one more is refused with a message that names the limit. The command-line
// check passes its own, larger limit.
TEST(TestCases, TheNumberOfCasesIsCapped) {
  const std::string three = "# c\r\na\tb\r\n\r\nc -> d\r\n\t\r\n";
  // Three cases count here, "a\tb", "c -> d" and "\t"; the comment line and the blank lines do not
  // count.
  EXPECT_EQ(ParseTestCases(three, nullptr, 3).size(), 3u);
  try {
    ParseTestCases(three + "e\tf\r\n", nullptr, 3);
    ADD_FAILURE() << "a fourth case was taken";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "в файле больше 3 примеров: это предел числа примеров в одном файле");
  }

  TempDir dir;
  std::string lines;
  for (std::size_t i = 0; i < kMaxCases; ++i) lines += "a\t\n";
  EXPECT_EQ(ReadTestCases(dir.Write("full.cases", lines)).size(), kMaxCases);
  const std::filesystem::path over = dir.Write("over.cases", lines + "b\t\n");
  try {
    ReadTestCases(over);
    ADD_FAILURE() << "the file was read";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "в файле больше 100 000 примеров: это предел числа примеров в одном файле");
  }
  // The larger limit lets the file one past kMaxCases through, 100 001 cases in all.
  EXPECT_EQ(ReadTestCases(over, nullptr, kMaxCasesHeadless).size(), kMaxCases + 1);
}

TEST(TestCases, FromAFile) {
  TempDir dir;
  EXPECT_EQ(Flat(ReadTestCases(dir.Write("c.cases", "a\tb\r\n"))), (Cases{{1, "a", "b"}}));
  EXPECT_THROW(ReadTestCases(dir / "missing.cases"), FileError);
}

}  // namespace
}  // namespace divere
