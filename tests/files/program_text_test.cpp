#include "files/program_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp.h"
#include "files/temp_dir.h"

namespace divere {
namespace {

using namespace std::string_literals;

TableRow Row(std::string p, std::string r, std::string c = "") { return TableRow{std::move(p), std::move(r), std::move(c)}; }

std::string RefusalOf(std::string_view bytes) {
  try {
    ParseProgramText(bytes);
  } catch (const FileError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ProgramTextRead, BothLineForms) {
  const std::string text = Cp("а\tб\tпервая\r\n# not a rule\r\n\r\n'в' -> 'г'. # вторая\nд->\r");
  EXPECT_EQ(ParseProgramText(text), (TableRows{Row(Cp("а"), Cp("б"), Cp("первая")), Row(Cp("'в'"), Cp("'г'. "), Cp(" вторая")),
                                               Row(Cp("д"), ""), Row("", ""), Row("", ""), Row("", "")}));
}

TEST(ProgramTextRead, EmptyFileGivesOneEmptyRow) {
  EXPECT_EQ(ParseProgramText(""), TableRows{Row("", "")});
  EXPECT_EQ(ParseProgramText("\0a\tb"s), TableRows{Row("", "")});
}

TEST(ProgramTextRead, TextEndsAtItsFirstNul) {
  EXPECT_EQ(ParseProgramText("a\tb\r\nc\td\0e\tf\r\n"s), (TableRows{Row("a", "b"), Row("c", "d"), Row("", "")}));
}

TEST(ProgramTextRead, Encodings) {
  struct Case {
    const char* name;
    std::string bytes;
    TableRows rows;
  };
  const std::vector<Case> cases = {
      {"CP1251", Cp("а -> б # в"), {Row(Cp("а"), Cp("б "), Cp(" в")), Row("", "")}},
      {"UTF-8", "а -> б # в", {Row(Cp("а"), Cp("б "), Cp(" в")), Row("", "")}},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" "а\tб", {Row(Cp("а"), Cp("б")), Row("", "")}},
      {"ASCII with BOM", "\xEF\xBB\xBF" "a\tb", {Row("a", "b"), Row("", "")}},
      {"UTF-8 of CP1251's upper half", "«№» -> €…", {Row(Cp("«№»"), Cp("€…")), Row("", "")}},
      // CP1251 bytes that happen not to form UTF-8 are read as CP1251.
      {"CP1251 guillemets", Cp("«а» -> ё"), {Row(Cp("«а»"), Cp("ё")), Row("", "")}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProgramText(c.bytes), c.rows) << c.name;
}

TEST(ProgramTextRead, UnconvertibleUtf8IsRefusedNamingLineAndCharacter) {
  EXPECT_EQ(RefusalOf("а -> б\r\nв\tg😀\r\n"), "строка 2: символ «😀» (U+1F600) нельзя записать в кодировке Windows-1251");
  EXPECT_EQ(RefusalOf("\xEF\xBB\xBF" "a\rb\nc\r\nd -> ✓"), "строка 4: символ «✓» (U+2713) нельзя записать в кодировке Windows-1251");
  EXPECT_EQ(RefusalOf("a\tб\u0085"), "строка 1: символ «» (U+0085) нельзя записать в кодировке Windows-1251");
  // After a BOM the text must be UTF-8 throughout.
  EXPECT_EQ(RefusalOf("\xEF\xBB\xBF" "a\r\n\xE0\xE1"), "строка 2: неправильная последовательность байтов UTF-8");
}

// UTF-16 of either byte order with its mark, "а -> б" and a second line.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(ProgramTextRead, Utf16WithAByteOrderMark) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    EXPECT_EQ(ParseProgramText(Utf16(u"а -> б # в\r\nx\ty\u0000a\tb", bigEndian)),
              (TableRows{Row(Cp("а"), Cp("б "), Cp(" в")), Row("x", "y"), Row("", "")}));
    EXPECT_EQ(RefusalOf(Utf16(u"a\tb\r\nc\t\u2713", bigEndian)),
              "строка 2: символ «✓» (U+2713) нельзя записать в кодировке Windows-1251");
    EXPECT_EQ(RefusalOf(Utf16(u"a\tb\r\n\U0001F600", bigEndian)),
              "строка 2: символ «😀» (U+1F600) нельзя записать в кодировке Windows-1251");
    EXPECT_EQ(RefusalOf(Utf16(u"a\n\xD800x", bigEndian)), "строка 2: неправильная последовательность UTF-16");
    EXPECT_EQ(RefusalOf(Utf16(u"a", bigEndian) + "\x01"),
              "текст в UTF-16 обрывается на середине символа (нечётное число байтов)");
  }
  EXPECT_EQ(RefusalOf("\xFF\xFE\x00\x00" "a\x00\x00\x00"s),
            "текст в кодировке UTF-32 не читается; сохраните его в UTF-8 или Windows-1251");
}

TEST(ProgramTextRead, NearlyUtf8IsReadAsCp1251WithAWarning) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"UTF-8 with a stray byte", "а -> б\r\nв -> \xFF",
       "текст прочитан в кодировке Windows-1251: он похож на UTF-8, но байт 0xFF в строке 2 не входит в "
       "правильную последовательность UTF-8"},
      {"CP1251", Cp("а -> б\r\nв -> г"), ""},
      {"CP1251 with a letter pair that looks like UTF-8", Cp("ОЁ -> а б в г"), ""},
      {"ASCII", "a -> b", ""},
  };
  for (const Case& c : cases) {
    std::string warning = "(untouched)";
    const TableRows rows = ParseProgramText(c.bytes, &warning);
    EXPECT_EQ(warning, c.warning) << c.name;
    EXPECT_EQ(rows.size(), 2u + (c.bytes.find("\r\n") != std::string::npos)) << c.name;
  }
}

TEST(ProgramTextWrite, LinesWithCrLf) {
  EXPECT_EQ(SerializeProgramText({Row("", ""), Row(" ", "\t")}), "");
  EXPECT_EQ(SerializeProgramText({Row(" a ", "b."), Row("", ""), Row("", "", Cp("только комментарий"))}),
            "a\tb.\t\r\n\t\t" + Cp("только комментарий") + "\r\n");
}

TEST(ProgramTextDisk, ExportThenImportMovesRowsUp) {
  TempDir dir;
  const TableRows rows = {Row("", ""), Row(" a ", "b", "c"), Row("", ""), Row(Cp("я"), "", ""), Row("x\ty", "z")};
  WriteProgramText(dir / "p.txt", rows);
  EXPECT_EQ(ReadAll(dir / "p.txt"), "a\tb\tc\r\n" + Cp("я") + "\t\t\r\nx\ty\tz\t\r\n");
  EXPECT_EQ(ReadProgramText(dir / "p.txt"),
            (TableRows{Row("a", "b", "c"), Row(Cp("я"), ""), Row("x", "y", "z\t"), Row("", "")}));
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(ProgramTextDisk, EmptyTableWritesAnEmptyFile) {
  TempDir dir;
  dir.Write("p.txt", "old content");
  WriteProgramText(dir / "p.txt", {Row("", "")});
  EXPECT_TRUE(std::filesystem::exists(dir / "p.txt"));
  EXPECT_EQ(std::filesystem::file_size(dir / "p.txt"), 0u);
}

TEST(ProgramTextDisk, FailuresThrow) {
  TempDir dir;
  EXPECT_THROW(ReadProgramText(dir / "missing.txt"), FileError);
  EXPECT_THROW(WriteProgramText(dir / "missing" / "p.txt", {Row("a", "b")}), FileError);
  EXPECT_EQ(dir.EntryCount(), 0u);
}

}  // namespace
}  // namespace divere
