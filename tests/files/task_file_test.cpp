/*
 * Checks the task file format: three blocks, each a 32-bit little-endian length followed by its
 * text, holding the condition, the work string and the table rows as TAB-separated lines.
 * SerializeTask and ParseTask are checked against exact byte images, and LoadTask and SaveTask
 * against real files in a TempDir. The line and row helpers under them are checked case by case,
 * and TextToGrid must agree with LinesToGrid over SplitLines. Damaged input must raise FileError
 * with a message naming the block and the problem. A failed save must leave the old file in place
 * and no temporary entry in the folder.
 */
#include "files/task_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp.h"
#include "files/temp_dir.h"

namespace divere {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// The comment cell defaults to empty, so two-argument rows compare equal to the rows the parser
// produces for lines without a comment.
TableRow Row(std::string p, std::string r, std::string c = "") { return TableRow{std::move(p), std::move(r), std::move(c)}; }

// A block: its 32-bit little-endian length, then its text.
std::string Block(std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  // Low byte first: a text of 6 bytes gives the prefix 06 00 00 00.
  std::string b{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), static_cast<char>(n >> 16 & 0xFF),
                static_cast<char>(n >> 24 & 0xFF)};
  return b + std::string(text);
}

// Gives a bare length field with no text behind it, so a test can claim more bytes than follow or
// set the top bit, which the reader treats as a negative length.
std::string RawLength(std::uint32_t n) {
  return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), static_cast<char>(n >> 16 & 0xFF),
          static_cast<char>(n >> 24 & 0xFF)};
}

// 4+3 for "Abc", 4+6 for the work string with its CRLF, and 4+6 for the row line "1\t0\t\r\n" add
// up to 27 bytes.
const std::string kExample27 =
    "\x03\x00\x00\x00" "Abc"
    "\x06\x00\x00\x00" "1011\r\n"
    "\x06\x00\x00\x00" "1\t0\t\r\n"s;

// 4+0 for the empty condition, 4+2 for the lone CRLF of the empty work string, and 4+0 for a table
// with no stored rows add up to 14 bytes.
const std::string kEmpty14 =
    "\x00\x00\x00\x00"
    "\x02\x00\x00\x00\r\n"
    "\x00\x00\x00\x00"s;

// Returns the exception text, or a marker when parsing succeeds, so tests can compare messages as
// plain strings.
std::string FileErrorOf(std::string_view bytes) {
  try {
    ParseTask(bytes);
  } catch (const FileError& e) {
    return e.what();
  }
  return "(no error)";
}

// ---- Byte layout ----------------------------------------------------------

TEST(TaskFileLayout, ExampleTaskIsTwentySevenBytes) {
  ASSERT_EQ(kExample27.size(), 27u);
  const Task task{"Abc", "1011", {Row("1", "0")}};
  EXPECT_EQ(SerializeTask(task), kExample27);

  const LoadedTask loaded = ParseTask(kExample27);
  EXPECT_EQ(loaded.Condition, "Abc");
  EXPECT_EQ(loaded.WorkString, std::optional<std::string>("1011"));
  // The parser always appends one empty row after the stored ones, so one saved row loads as two.
  EXPECT_EQ(loaded.Rows, (TableRows{Row("1", "0"), Row("", "")}));
}

TEST(TaskFileLayout, EmptyTaskIsFourteenBytes) {
  ASSERT_EQ(kEmpty14.size(), 14u);
  // Blank rows, however many, store nothing.
  const Task task{"", "", {Row("", ""), Row("  ", "\t", " "), Row("", "")}};
  // Row("  ", "\t", " ") counts as blank because its cells are stripped before the blank check.
  EXPECT_EQ(SerializeTask(task), kEmpty14);

  const LoadedTask loaded = ParseTask(kEmpty14);
  EXPECT_EQ(loaded.Condition, "");
  EXPECT_EQ(loaded.WorkString, std::optional<std::string>(""));
  // An empty table block still loads as the single trailing empty row.
  EXPECT_EQ(loaded.Rows, TableRows{Row("", "")});
}

TEST(TaskFileLayout, TextIsStoredByteForByte) {
  // CP1251 letters, quotes and dots go into the file unchanged.
  const Task task{Cp("Условие\r\nвторая строка\r\n"), Cp("абв"), {Row(Cp("'а'"), Cp("'б '."), Cp("коммент"))}};
  // The work string gains a CRLF when saved, and the row is written as pattern, TAB, replacement,
  // TAB, comment, CRLF.
  const std::string expected = Block(Cp("Условие\r\nвторая строка\r\n")) + Block(Cp("абв\r\n")) +
                               Block(Cp("'а'\t'б '.\tкоммент\r\n"));
  EXPECT_EQ(SerializeTask(task), expected);
}

TEST(TaskFileLayout, CellsAreStrippedOfBlanksAndControlsWhenSaved) {
  const Task task{"", "w", {Row(" \ta\x01 ", "  b ", "\x1f c\t")}};
  // Stripping removes spaces, TABs and control bytes at both ends of each cell, so " \ta\x01 " is
  // stored as "a".
  EXPECT_EQ(SerializeTask(task), Block("") + Block("w\r\n") + Block("a\tb\tc\r\n"));
}

TEST(TaskFileLayout, RowsKeepTheirOrderAndLoseBlankRowsBetween) {
  const Task task{"", "", {Row("", ""), Row("a", "b"), Row("", ""), Row("", "", "only a comment"), Row("c", ".")}};
  const std::string bytes = SerializeTask(task);
  EXPECT_EQ(bytes, Block("") + Block("\r\n") + Block("a\tb\t\r\n\t\tonly a comment\r\nc\t.\t\r\n"));
  const LoadedTask loaded = ParseTask(bytes);
  // The blank rows are gone after the round trip, the comment-only row survives with two empty
  // cells, and an empty row is appended at the end.
  EXPECT_EQ(loaded.Rows, (TableRows{Row("a", "b"), Row("", "", "only a comment"), Row("c", "."), Row("", "")}));
}

TEST(TaskFileLayout, TabInsideACellSplitsThatRowWhenLoaded) {
  const Task task{"", "", {Row("a\tb", "c")}};
  const std::string bytes = SerializeTask(task);
  EXPECT_EQ(bytes, Block("") + Block("\r\n") + Block("a\tb\tc\t\r\n"));
  // The stored line has three TABs; only the first two split cells, so the extra TAB stays inside
  // the comment cell "c\t".
  EXPECT_EQ(ParseTask(bytes).Rows, (TableRows{Row("a", "b", "c\t"), Row("", "")}));
}

// ---- Reading the blocks ---------------------------------------------------

TEST(TaskFileRead, WorkStringBlock) {
  struct Case {
    std::string block;
    std::optional<std::string> work;
  };
  // Only the work string block varies here; empty condition and table blocks surround it.
  const std::vector<Case> cases = {
      {"1011\r\n", "1011"},
      {"\r\n", ""},             // an empty work string
      {"", std::nullopt},       // no line: the window keeps its work string
      {"ab", "ab"},             // a last line without a break is a line
      {"ab\rcd\r\n", "ab"},     // only the first line counts
      {"\ncd", ""},
      {"a\0b\r\n"s, "a"},       // the text ends at its first NUL
      {"\0ab"s, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case wraps the tested text as the middle block so that only the first line of block 2
    // decides WorkString.
    const std::string bytes = Block("") + Block(c.block) + Block("");
    EXPECT_EQ(ParseTask(bytes).WorkString, c.work) << testing::PrintToString(c.block);
  }
}

TEST(TaskFileRead, ConditionGetsCrLfBreaks) {
  const std::string bytes = Block("a\rb\nc\r\nd\n\re\0f"s) + Block("\r\n") + Block("");
  // Every lone CR, lone LF and CRLF becomes CRLF, "\n\r" counts as two breaks, and the NUL cuts
  // off "f".
  EXPECT_EQ(ParseTask(bytes).Condition, "a\r\nb\r\nc\r\nd\r\n\r\ne");
}

TEST(TaskFileRead, TableHasOneRowPerLinePlusOne) {
  // Three lines, one of them skipped: two filled rows, then two empty ones.
  const std::string bytes = Block("") + Block("\r\n") + Block("a\tb\t\r\nnothing here\r\nc -> d\r\n");
  // "nothing here" has neither a TAB nor an arrow, so it is skipped; the skipped line still adds
  // an empty row, and the usual trailing empty row follows it.
  EXPECT_EQ(ParseTask(bytes).Rows, (TableRows{Row("a", "b"), Row("c", "d"), Row("", ""), Row("", "")}));
}

TEST(TaskFileRead, BytesAfterTheThirdBlockAreIgnored) {
  // Parsing stops after the third block's length is consumed, so appended bytes neither fail nor
  // change the result.
  const LoadedTask loaded = ParseTask(kExample27 + "trailing bytes\x01\x02"s);
  EXPECT_EQ(loaded.Condition, "Abc");
  EXPECT_EQ(loaded.WorkString, std::optional<std::string>("1011"));
  EXPECT_EQ(loaded.Rows, (TableRows{Row("1", "0"), Row("", "")}));
}

// ---- Damaged files --------------------------------------------------------

TEST(TaskFileDamaged, EveryTruncationIsRefused) {
  // Each prefix from 0 to 26 bytes cuts off a length field or a block's text, and each one must
  // throw; only the full 27 bytes parse.
  for (std::size_t n = 0; n < kExample27.size(); ++n) {
    EXPECT_THROW(ParseTask(std::string_view(kExample27).substr(0, n)), FileError) << "first " << n << " bytes";
  }
  EXPECT_NO_THROW(ParseTask(kExample27));
}

TEST(TaskFileDamaged, MessagesNameTheBlockAndTheProblem) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  // The byte count in the first messages is the whole file size, for example 7 for Block("Abc");
  // the remainder in the length message counts the bytes after the length field, such as 3 for
  // "1\t0".
  const std::vector<Case> cases = {
      {"", "файл обрывается перед блоком 1 (в файле всего 0 байт)"},
      {Block("Abc"), "файл обрывается перед блоком 2 (в файле всего 7 байт)"},
      {Block("Abc") + "\x06\x00"s, "файл обрывается внутри блока 2: от поля длины осталось 2 байта из 4"},
      {Block("Abc") + Block("1011\r\n") + RawLength(6) + "1\t0",
       "длина блока 3 (6 байт) больше остатка файла (3 байта)"},
      {RawLength(0xFFFFFFFF) + "Abc", "отрицательная длина блока 1 (-1)"},
      {Block("") + RawLength(0x80000000) + "\r\n", "отрицательная длина блока 2 (-2147483648)"},
      {Block("") + Block("\r\n") + RawLength(0x7FFFFFFF), "длина блока 3 (2147483647 байт) больше остатка файла (0 байт)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileErrorOf(c.bytes), c.message) << testing::PrintToString(c.bytes);
}

// No block may be longer than kMaxTaskBlockBytes: a length past it is refused
// before anything is allocated, also when the file is that long, as a sparse
// file is without taking any disk space. Nothing longer is written either.
TEST(TaskFileDamaged, ABlockPastTheLimitIsRefused) {
  // The messages print 268435457 for this value, so the limit is 268435456 bytes, the 256 MB they
  // name.
  constexpr std::uint32_t kOver = kMaxTaskBlockBytes + 1;
  struct Case {
    std::string head;  // the file's first bytes; the rest are zeros
    std::uint64_t size;
    std::string message;
  };
  // Each file size is large enough to hold the oversized block and the length fields after it, for
  // example 4 + kOver + 4 + 4 = 12 + kOver, so the refusal can only come from the limit and not
  // from truncation.
  const std::vector<Case> cases = {
      {RawLength(0x7FFFFFFF), std::uint64_t{6} << 30,
       "длина блока 1 (2147483647 байт) больше предела 256 МБ на блок файла задачи"},
      {RawLength(kOver), 12 + kOver, "длина блока 1 (268435457 байт) больше предела 256 МБ на блок файла задачи"},
      {Block("") + RawLength(kOver), 12 + kOver,
       "длина блока 2 (268435457 байт) больше предела 256 МБ на блок файла задачи"},
      {Block("") + Block("\r\n") + RawLength(kOver), 14 + kOver,
       "длина блока 3 (268435457 байт) больше предела 256 МБ на блок файла задачи"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::filesystem::path path = dir.Write("sparse.nma", c.head);
    // Growing the file with zeros makes it sparse, so the gigabytes it claims need no disk space.
    std::filesystem::resize_file(path, c.size);
    try {
      LoadTask(path);
      ADD_FAILURE() << "the file was loaded";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }

  try {
    // The same limit applies when saving: a condition one byte over the limit makes the serializer
    // throw instead of producing bytes.
    SerializeTask(Task{std::string(kOver, 'c'), "w", {}});
    ADD_FAILURE() << "the task was written";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "блок 1 длиннее 256 МБ, а длиннее блок файла задачи быть не может");
  }
}

TEST(TaskFileDamaged, AFailedLoadReturnsNothing) {
  // Blocks 1 and 2 are sound; block 3 claims more than the file holds. The
  // load fails as a whole, so no condition text reaches the caller.
  TempDir dir;
  const auto path = dir.Write("bad.nma", Block("new condition") + Block("new\r\n") + RawLength(100) + "x");
  LoadedTask current{"old condition", "old", {Row("a", "b")}};
  // LoadTask throws before the assignment happens, so current keeps all of its old fields.
  EXPECT_THROW(current = LoadTask(path), FileError);
  EXPECT_EQ(current.Condition, "old condition");
  EXPECT_EQ(current.WorkString, std::optional<std::string>("old"));
}

// ---- Files on disk --------------------------------------------------------

TEST(TaskFileDisk, SaveAndLoadRoundTrip) {
  TempDir dir;
  const Task task{Cp("Задача\r\n"), Cp("абв"), {Row("a", "b", Cp("первая")), Row("", ""), Row("", ".", "")}};
  SaveTask(dir / "t.nma", task);
  EXPECT_EQ(ReadAll(dir / "t.nma"), SerializeTask(task));
  const LoadedTask loaded = LoadTask(dir / "t.nma");
  EXPECT_EQ(loaded.Condition, task.Condition);
  EXPECT_EQ(loaded.WorkString, std::optional<std::string>(task.WorkString));
  // The blank middle row is dropped on save, and the load appends the trailing empty row.
  EXPECT_EQ(loaded.Rows, (TableRows{Row("a", "b", Cp("первая")), Row("", "."), Row("", "")}));
  // A single entry means that any temporary file used during the save is gone once SaveTask
  // returns.
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file is left behind";
}

TEST(TaskFileDisk, SaveReplacesTheOldFile) {
  TempDir dir;
  dir.Write("t.nma", std::string(1000, 'x'));
  SaveTask(dir / "t.nma", Task{"", "", {}});
  // The 1000-byte file shrinks to exactly the 14 bytes of an empty task, so nothing of the old
  // content remains.
  EXPECT_EQ(ReadAll(dir / "t.nma"), kEmpty14);
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(TaskFileDisk, SaveIntoAMissingFolderFails) {
  TempDir dir;
  // The failed save must leave the temporary folder empty, with no stray temporary file.
  EXPECT_THROW(SaveTask(dir / "no such folder" / "t.nma", Task{"a", "b", {}}), FileError);
  EXPECT_EQ(dir.EntryCount(), 0u);
}

TEST(TaskFileDisk, SaveOverAFolderFailsAndKeepsIt) {
  TempDir dir;
  std::filesystem::create_directory(dir / "t.nma");
  // Both SaveTask calls must throw without replacing or removing the folder, and the only entry
  // left is that folder.
  EXPECT_THROW(SaveTask(dir / "t.nma", Task{"a", "b", {}}), FileError);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "t.nma"));
  EXPECT_EQ(dir.EntryCount(), 1u);
}

#if defined(__unix__)
TEST(TaskFileDisk, AWriteThatFailsMidwayLeavesTheOldFileIntact) {
  TempDir dir;
  const std::string old = SerializeTask(Task{"old", "1011", {Row("1", "0")}});
  dir.Write("t.nma", old);

  bool threw = false;
  // The 64 KiB condition exceeds the 4 KiB file size limit, so writing fails partway through the
  // new data.
  WithSmallFileLimit([&] {
    try {
      SaveTask(dir / "t.nma", Task{std::string(64 * 1024, 'c'), "w", {}});
    } catch (const FileError&) {
      threw = true;
    }
  });

  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadAll(dir / "t.nma"), old);
  EXPECT_EQ(dir.EntryCount(), 1u) << "the temporary file is removed";
}

TEST(TaskFileDisk, SaveThroughALinkReplacesTheLinkedFile) {
  TempDir dir;
  dir.Write("real.nma", "old");
  std::filesystem::create_symlink("real.nma", dir / "link.nma");
  SaveTask(dir / "link.nma", Task{"", "", {}});
  // The link itself stays a link; its target receives the new bytes.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.nma"));
  EXPECT_EQ(ReadAll(dir / "real.nma"), kEmpty14);
}

TEST(TaskFileDisk, SaveKeepsThePermissionsOfTheOldFile) {
  TempDir dir;
  dir.Write("t.nma", "old");
  namespace fs = std::filesystem;
  fs::permissions(dir / "t.nma", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveTask(dir / "t.nma", Task{"", "", {}});
  // The mode set above (owner read and write, group read) must survive the file being replaced.
  EXPECT_EQ(fs::status(dir / "t.nma").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif

TEST(TaskFileDisk, LoadingAMissingFileOrAFolderFails) {
  TempDir dir;
  EXPECT_THROW(LoadTask(dir / "missing.nma"), FileError);
  // The temporary folder itself is passed as a directory that cannot be read as a task.
  EXPECT_THROW(LoadTask(dir.Path()), FileError);
}

// ---- Lines and rows -------------------------------------------------------

TEST(LineList, SplitLines) {
  // A final break adds no empty line, and text from the first NUL onward is dropped, so "\0" gives
  // no lines at all.
  const std::vector<std::pair<std::string, Lines>> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"\r\n", {""}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two breaks
      {"\n\n", {"", ""}},
      {"a\0b\nc"s, {"a"}},
      {"\0"s, {}},
      {"a\tb \x01", {"a\tb \x01"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLines(text), lines) << testing::PrintToString(text);
}

TEST(LineList, AdjustLineBreaks) {
  // In "\r\r\n\n" the first CR alone, the CRLF and the final LF alone each become one CRLF, which
  // gives three.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"abc", "abc"},
      {"a\rb", "a\r\nb"},
      {"a\nb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"a\n\rb", "a\r\n\r\nb"},
      {"\r\r\n\n", "\r\n\r\n\r\n"},
      {"a\0\nb"s, "a"},
  };
  for (const auto& [text, adjusted] : cases)
    EXPECT_EQ(AdjustLineBreaks(text), adjusted) << testing::PrintToString(text);
}

TEST(LineList, TrimSpacesRemovesOnlyBlanks) {
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  // Only spaces are trimmed, so TABs at the ends of the text stop the trimming.
  EXPECT_EQ(TrimSpaces("\t a \t"), "\t a \t");
  EXPECT_EQ(TrimSpaces("   "), "");
  EXPECT_EQ(TrimSpaces(""), "");
}

TEST(Rows, GridToLines) {
  const TableRows rows = {Row("a", "b", "c"), Row(" ", "\t", ""), Row("", "", "note"), Row(" x ", "", ""),
                          Row("", "y", ""), Row("p q", "'r '.", " s t ")};
  // Cells are trimmed and joined with two TABs even when some are empty, and a row whose cells are
  // all blank after trimming gives no line.
  EXPECT_EQ(GridToLines(rows), (Lines{"a\tb\tc", "\t\tnote", "x\t\t", "\ty\t", "p q\t'r '.\ts t"}));
  EXPECT_EQ(GridToLines({}), Lines{});
}

TEST(Rows, LinesToGrid) {
  struct Case {
    std::string line;
    std::optional<TableRow> row;  // nothing: the line is skipped
  };
  const std::vector<Case> cases = {
      {"a\tb\tc", Row("a", "b", "c")},
      {"a\tb", Row("a", "b", "")},
      {"a\tb\tc\td", Row("a", "b", "c\td")},
      {"\t\tcomment", Row("", "", "comment")},
      {"  a\tb  ", Row("a", "b", "")},           // blanks around the line go
      {"a \t b \t c", Row("a ", " b ", " c")},   // blanks inside stay
      {"\ta", Row("", "a", "")},                 // a leading TAB is kept
      {"a -> b # d", Row("a", "b ", " d")},      // the pieces around # are not stripped again
      {"a->b", Row("a", "b", "")},
      {" \x01 a  ->  b\x02 ", Row("a", "b", "")},
      {"-> x", Row("", "x", "")},
      {"->", Row("", "", "")},
      {"a -> #", Row("a", "", "")},
      {"a -> b -> c", Row("a", "b -> c", "")},
      {"a -> b # c # d", Row("a", "b ", " c # d")},
      {"a\t-> b", Row("a", "-> b", "")},         // a TAB wins over the arrow
      {"a - > b", std::nullopt},
      {"plain words", std::nullopt},
      {"", std::nullopt},
      {"    ", std::nullopt},
  };
  for (const Case& c : cases) {
    const TableRows rows = LinesToGrid({c.line});
    ASSERT_EQ(rows.size(), 2u);
    // A skipped line still yields a row, but an empty one, so the result always holds two rows
    // here.
    EXPECT_EQ(rows[0], c.row.value_or(Row("", ""))) << testing::PrintToString(c.line);
    EXPECT_EQ(rows[1], Row("", ""));
  }
}

TEST(Rows, SkippedLinesLeaveEmptyRowsAtTheEnd) {
  const TableRows rows = LinesToGrid({"skip", "a\tb", "", "c -> d", "also skipped"});
  // Filled rows come first in line order; each of the three skipped lines adds an empty row at the
  // end, and one more empty row always follows.
  EXPECT_EQ(rows, (TableRows{Row("a", "b"), Row("c", "d"), Row("", ""), Row("", ""), Row("", ""), Row("", "")}));
  EXPECT_EQ(LinesToGrid({}), TableRows{Row("", "")});
}

// Reading the rows straight from the text gives what its line list gives,
// warnings included, whatever the line breaks and wherever the text ends.
TEST(Rows, TextToGridReadsAsTheLineList) {
  const std::vector<std::string> texts = {
      "",
      "\r\n",
      "a\tb",
      "a\tb\r\n",
      "skip\ra\tb\n\nc -> d\r\n also skipped \n\r",
      "a -> b\r\n\0c -> d\r\n"s,
      "\0a\tb"s,
      "x -> \"a#b\"#c\rx -> \"a\rp\tq\tr\ts",
      "  a\tb  \r\n\r\n\r\n",
  };
  for (const std::string& text : texts) {
    std::vector<std::string> fromLines;
    std::vector<std::string> fromText;
    // The second argument collects warnings; both paths must return the same rows and the same
    // warnings.
    EXPECT_EQ(TextToGrid(text, &fromText), LinesToGrid(SplitLines(text), &fromLines)) << testing::PrintToString(text);
    EXPECT_EQ(fromText, fromLines) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace divere
