#pragma once
// Task files (".nma"): three length-prefixed CP1251 text blocks, the condition,
// the work string and the substitutions, with no header of any kind.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/program_table.h"
#include "files/file_io.h"

namespace divere {

// What the window saves: the condition as the field holds it (lines separated
// by CR LF), the work string, and the data rows of the program table.
struct Task {
  std::string Condition;
  std::string WorkString;
  TableRows Rows;
};

// What a load gives the window. WorkString is empty when the file's work
// string block has no line, which leaves the window's work string as it was.
// Rows is the whole rebuilt table, spare empty row included.
struct LoadedTask {
  std::string Condition;
  std::optional<std::string> WorkString;
  TableRows Rows;
};

// The longest block a task file may hold, as much as a program text file:
// a longer one is neither written nor read, so a length field never makes
// the reader allocate more than a real task can need.
inline constexpr std::size_t kMaxTaskBlockBytes = std::size_t{256} << 20;

// Throws FileError for a block longer than kMaxTaskBlockBytes.
std::string SerializeTask(const Task& task);
// Checks the whole file before anything is returned; throws FileError. A file
// that ends early or holds a negative length, one past its end or one past
// kMaxTaskBlockBytes is refused; bytes after the third block are ignored.
LoadedTask ParseTask(std::string_view bytes);

// Replaces the file as WriteFileAtomically does. Throws FileError.
void SaveTask(const std::filesystem::path& path, const Task& task);
// Reads the file block by block, each length checked against what is left of
// the file before anything is read; nothing after the third block is read.
// Throws FileError and returns nothing on failure.
LoadedTask LoadTask(const std::filesystem::path& path);
// True when the file's three length-prefixed blocks cover it exactly, so it
// is a task file whatever its name says. Reads only the three length fields.
bool HasTaskFileStructure(const std::filesystem::path& path);

// The line list: a line ends at CR, LF or CR LF; a last line without a break
// is still a line; the text ends at its first NUL; an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);
// The same lines one at a time, each a view into the text: nothing is kept
// of a line once the next is taken.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}
  // The next line, or false after the last.
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  std::size_t start_ = 0;
};
// Every bare CR and bare LF made into CR LF; the text ends at its first NUL.
std::string AdjustLineBreaks(std::string_view text);
// Without leading and trailing blanks (code 32 only).
std::string TrimSpaces(std::string_view s);

// The text of a line list: every line followed by CR LF.
std::string LinesText(const std::vector<std::string>& lines);

// One line "pattern TAB replacement TAB comment" per row that is not blank.
std::vector<std::string> GridToLines(const TableRows& rows);
// The table rebuilt from lines in the TAB or the arrow form: one row per line
// taken, then empty rows up to lines + 1 rows in all. In the arrow form a "#"
// inside a quoted replacement belongs to the word; where a line leaves open
// whether a "#" starts the comment, `warnings` (when given) gets a message
// naming the line (1-based); after the first hundred, one more message
// gives the number of the rest.
TableRows LinesToGrid(const std::vector<std::string>& lines, std::vector<std::string>* warnings = nullptr);
// LinesToGrid(SplitLines(text), warnings), with each line read in place: the
// cells are the only copy made of the text.
TableRows TextToGrid(std::string_view text, std::vector<std::string>* warnings = nullptr);

}  // namespace divere
