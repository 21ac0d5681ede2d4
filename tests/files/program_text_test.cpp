/*
 * Tests for the text form of a rule table: ParseProgramText turns bytes in CP1251, UTF-8 or UTF-16
 * into TableRows, SerializeProgramText and WriteProgramText turn rows into CRLF lines, and
 * ReadProgramText reads a file back. Each line of input gives one row, with rule rows first and
 * empty ones after, plus one empty row at the end. Input that cannot be carried is refused with a
 * FileError. Lesser trouble comes back as warnings through an optional out-parameter. The disk
 * tests check that refusals leave the target file untouched and that a write leaves no other entry
 * in the folder.
 */
#include "files/program_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp.h"
#include "engine/substitution.h"
#include "files/temp_dir.h"

namespace divere {
namespace {

using namespace std::string_literals;

// The comment defaults to empty, so two-argument rows match parsed rows that have no comment.
TableRow Row(std::string p, std::string r, std::string c = "") { return TableRow{std::move(p), std::move(r), std::move(c)}; }

// Only FileError is caught. A parse that succeeds yields "(no error)", so the expectation fails on
// a readable string rather than passing silently.
std::string RefusalOf(std::string_view bytes) {
  try {
    ParseProgramText(bytes);
  } catch (const FileError& e) {
    return e.what();
  }
  return "(no error)";
}

// The arrow form keeps the spaces next to "#" in its cells ("'г'. " and " вторая"). "д->" has an
// empty replacement. A lone "\r" also ends a line. Five lines give five rows plus the final empty
// one. The "# not a rule" line and the blank line become empty rows placed after the rule rows,
// and their text is not kept.
TEST(ProgramTextRead, BothLineForms) {
  const std::string text = Cp("а\tб\tпервая\r\n# not a rule\r\n\r\n'в' -> 'г'. # вторая\nд->\r");
  EXPECT_EQ(ParseProgramText(text), (TableRows{Row(Cp("а"), Cp("б"), Cp("первая")), Row(Cp("'в'"), Cp("'г'. "), Cp(" вторая")),
                                               Row(Cp("д"), ""), Row("", ""), Row("", ""), Row("", "")}));
}

// In the arrow form a "#" inside a quoted replacement belongs to the word;
// where a line leaves open what was meant, the import says so with the
// line's number and reads the "#" as the comment's start.
TEST(ProgramTextRead, AHashInsideQuotesBelongsToTheWord) {
  struct Case {
    const char* line;
    TableRow row;
    std::string warning;
  };
  const std::string ambiguous =
      "строка 2: знак «#» после слова в кавычках прочитан как начало комментария, хотя он может быть и частью слова";
  const std::string unclosed = "строка 2: кавычка в замене не закрыта, знак «#» прочитан как начало комментария";
  // Only a quote that opens the replacement, alone or after a ".", shields "#" until it closes. In
  // b"#" the quote comes after a letter, so "#" starts the comment.
  const std::vector<Case> cases = {
      {"a -> \"#b\"", Row("a", "\"#b\""), ""},
      {"a -> '#b'. # c", Row("a", "'#b'. ", " c"), ""},
      {"a -> .\"x#y\"", Row("a", ".\"x#y\""), ""},
      {"a -> \"#\" #", Row("a", "\"#\" ", ""), ""},
      {"a -> b # c", Row("a", "b ", " c"), ""},
      {"a -> b\"#\"", Row("a", "b\"", "\""), ""},
      {"a -> \"x\"#\"y\"", Row("a", "\"x\"", "\"y\""), ambiguous},
      {"a -> \"x\" # c \"y\"", Row("a", "\"x\" ", " c \"y\""), ambiguous},
      {"a -> \"#b", Row("a", "\"", "b"), unclosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> warnings;
    const TableRows rows = ParseProgramText(std::string("x -> y\r\n") + c.line + "\r\n", &warnings);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], c.row);
    EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
  // The encoding's warning comes with them.
  std::vector<std::string> warnings;
  // The stray 0xFF makes the text fall back to CP1251 with an encoding warning. That warning comes
  // first and the quote warning second.
  ParseProgramText("а -> б\r\nв -> \"#\xFF", &warnings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[1], unclosed);
  // A hundred are kept, the rest counted.
  std::string many;
  for (int i = 0; i < 150; ++i) many += "a -> \"#\r\n";
  warnings.clear();
  EXPECT_EQ(ParseProgramText(many, &warnings).size(), 151u);
  ASSERT_EQ(warnings.size(), 101u);
  EXPECT_EQ(warnings[99], "строка 100: кавычка в замене не закрыта, знак «#» прочитан как начало комментария");
  EXPECT_EQ(warnings[100], "ещё предупреждений: 50");
}

TEST(ProgramTextRead, EmptyFileGivesOneEmptyRow) {
  EXPECT_EQ(ParseProgramText(""), TableRows{Row("", "")});
  // The s suffix keeps the leading NUL in the string. A plain literal would stop there, and the
  // test would only repeat the empty case.
  EXPECT_EQ(ParseProgramText("\0a\tb"s), TableRows{Row("", "")});
}

TEST(ProgramTextRead, TextEndsAtItsFirstNul) {
  // "e\tf" after the NUL is dropped, yet the closing empty row still follows "c\td".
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
  // The mark is written as the first two bytes in the chosen order, ahead of the text.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // char16_t units go out one by one, so a character beyond U+FFFF passes as its two surrogate
  // units.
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
    // A U+0000 unit ends UTF-16 text just as a NUL byte ends single-byte text, so "a\tb" is
    // dropped.
    EXPECT_EQ(ParseProgramText(Utf16(u"а -> б # в\r\nx\ty\u0000a\tb", bigEndian)),
              (TableRows{Row(Cp("а"), Cp("б "), Cp(" в")), Row("x", "y"), Row("", "")}));
    EXPECT_EQ(RefusalOf(Utf16(u"a\tb\r\nc\t\u2713", bigEndian)),
              "строка 2: символ «✓» (U+2713) нельзя записать в кодировке Windows-1251");
    EXPECT_EQ(RefusalOf(Utf16(u"a\tb\r\n\U0001F600", bigEndian)),
              "строка 2: символ «😀» (U+1F600) нельзя записать в кодировке Windows-1251");
    // U+D800 followed by "x" is a high surrogate with no low one after it.
    EXPECT_EQ(RefusalOf(Utf16(u"a\n\xD800x", bigEndian)), "строка 2: неправильная последовательность UTF-16");
    // One extra byte gives an odd byte count, which no UTF-16 text can have.
    EXPECT_EQ(RefusalOf(Utf16(u"a", bigEndian) + "\x01"),
              "текст в UTF-16 обрывается на середине символа (нечётное число байтов)");
  }
  // FF FE followed by 00 00 is refused as UTF-32 rather than read as little-endian UTF-16.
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
    // This overload takes a single warning string. "(untouched)" checks that the string is set to
    // empty when there is nothing to report.
    std::string warning = "(untouched)";
    const TableRows rows = ParseProgramText(c.bytes, &warning);
    EXPECT_EQ(warning, c.warning) << c.name;
    // One line gives two rows and two lines give three: one row per line plus the closing empty
    // row.
    EXPECT_EQ(rows.size(), 2u + (c.bytes.find("\r\n") != std::string::npos)) << c.name;
  }
}

TEST(ProgramTextWrite, LinesWithCrLf) {
  // Cells are trimmed before output, so rows blank after trimming write nothing. A row with only a
  // comment is kept as "\t\t" and the comment.
  EXPECT_EQ(SerializeProgramText({Row("", ""), Row(" ", "\t")}), "");
  EXPECT_EQ(SerializeProgramText({Row(" a ", "b."), Row("", ""), Row("", "", Cp("только комментарий"))}),
            "a\tb.\t\r\n\t\t" + Cp("только комментарий") + "\r\n");
}

// Blank rows are dropped on export and " a " is trimmed. On import, the two remaining rows come
// back first, followed by the closing empty row.
TEST(ProgramTextDisk, ExportThenImportMovesRowsUp) {
  TempDir dir;
  const TableRows rows = {Row("", ""), Row(" a ", "b", "c"), Row("", ""), Row(Cp("я"), "", "")};
  WriteProgramText(dir / "p.txt", rows);
  EXPECT_EQ(ReadAll(dir / "p.txt"), "a\tb\tc\r\n" + Cp("я") + "\t\t\r\n");
  EXPECT_EQ(ReadProgramText(dir / "p.txt"), (TableRows{Row("a", "b", "c"), Row(Cp("я"), ""), Row("", "")}));
  // Only p.txt is in the folder after the write.
  EXPECT_EQ(dir.EntryCount(), 1u);
}

// Whatever export writes, import reads back as the same rows, with their
// cells stripped as export strips them: awkward rows one by one and all
// together.
TEST(ProgramTextDisk, ExportedRowsImportAsTheyWere) {
  const std::vector<TableRow> awkward = {
      Row("a", "\"#b\"", "# c"),
      Row("#", "#", "#"),
      Row("\"a", "b\"", "\""),
      Row("'", "''", "'#'"),
      Row("a->b", "->", "x -> y # z"),
      Row("  a  ", " \t b \t ", "  c  "),
      Row(".", ".", "."),
      Row("", ".", ""),
      Row("", "", "только комментарий"),
      Row("a", "", ""),
      Row("", "x", ""),
      Row("x", "y", "табуляция\tв\tкомментарии"),
      Row(Cp("яюя"), "b"),      // CP1251 bytes of a UTF-16 byte-order mark
      Row(Cp("юяю"), "b"),
      Row(Cp("ВЁ"), Cp("Р°")),  // CP1251 bytes that form UTF-8
      Row(Cp("п»ї"), "b"),      // those of the UTF-8 byte-order mark
      Row(Cp("Дивере"), Cp("«а»"), Cp("№ 1")),
      Row("\x98", "\x01x\x7F"),
  };
  // Applies TrimControls to each cell, as export does, so the expected rows match what is written.
  auto stripped = [](const TableRow& r) {
    return TableRow{std::string(TrimControls(r.PatternCell)), std::string(TrimControls(r.ReplacementCell)),
                    std::string(TrimControls(r.CommentCell))};
  };
  TempDir dir;
  const auto path = dir / "p.txt";
  for (const TableRow& row : awkward) {
    SCOPED_TRACE(testing::PrintToString(row));
    // Each row alone first, then all together. Rows whose CP1251 bytes look like a byte-order mark
    // or like UTF-8 must still come back unchanged.
    WriteProgramText(path, {row});
    EXPECT_EQ(ReadProgramText(path), (TableRows{stripped(row), Row("", "")}));
  }
  WriteProgramText(path, awkward);
  TableRows expected;
  for (const TableRow& row : awkward) expected.push_back(stripped(row));
  expected.push_back(Row("", ""));
  EXPECT_EQ(ReadProgramText(path), expected);
}

// A row the text form cannot carry is refused, naming it, and nothing is
// written.
TEST(ProgramTextDisk, RowsTheTextFormCannotCarryAreRefused) {
  // The bad row is the third table row, after "x y" and a blank row, so the blank row counts in
  // "строка 3".
  const std::pair<TableRow, std::string> cases[] = {
      {Row("a\tb", "c"), "строка 3 таблицы: в образце есть знак табуляции, а в текстовом файле так строку не записать"},
      {Row("a", "b\tc"), "строка 3 таблицы: в замене есть знак табуляции, а в текстовом файле так строку не записать"},
      {Row("a", "b", "c\rd"), "строка 3 таблицы: в комментарии есть перевод строки, а в текстовом файле так строку не записать"},
      {Row("a\nb", "c"), "строка 3 таблицы: в образце есть перевод строки, а в текстовом файле так строку не записать"},
      {Row("a", "b\0c"s), "строка 3 таблицы: в замене есть символ с кодом 0, а в текстовом файле так строку не записать"},
  };
  TempDir dir;
  // Each refusal must leave "old" in the file. The final count shows that no other file is left
  // behind.
  const auto path = dir.Write("p.txt", "old");
  for (const auto& [row, message] : cases) {
    try {
      WriteProgramText(path, {Row("x", "y"), Row("", ""), row});
      ADD_FAILURE() << "not refused: " << testing::PrintToString(row);
    } catch (const FileError& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(ReadAll(path), "old");
  }
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(ProgramTextDisk, EmptyTableWritesAnEmptyFile) {
  TempDir dir;
  dir.Write("p.txt", "old content");
  // A table of one blank row serializes to nothing, so the old content is replaced by an empty
  // file that still exists.
  WriteProgramText(dir / "p.txt", {Row("", "")});
  EXPECT_TRUE(std::filesystem::exists(dir / "p.txt"));
  EXPECT_EQ(std::filesystem::file_size(dir / "p.txt"), 0u);
}

TEST(ProgramTextDisk, FailuresThrow) {
  TempDir dir;
  EXPECT_THROW(ReadProgramText(dir / "missing.txt"), FileError);
  // The write into a missing folder throws without creating that folder, so the directory stays
  // empty.
  EXPECT_THROW(WriteProgramText(dir / "missing" / "p.txt", {Row("a", "b")}), FileError);
  EXPECT_EQ(dir.EntryCount(), 0u);
}

}  // namespace
}  // namespace divere
