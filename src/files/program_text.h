#pragma once
// Program text files: the substitutions alone, one per line, CP1251 with CR LF.
// Reading also accepts UTF-8 (a BOM, or well-formed multi-byte text) and
// UTF-16 with a BOM, converted to CP1251 when every character fits.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/program_table.h"
#include "files/file_io.h"
#include "files/task_file.h"

namespace divere {

// A program text is read up to this many bytes; a longer one is refused.
inline constexpr std::size_t kMaxProgramTextBytes = std::size_t{256} << 20;

// The text of a program text file as CP1251, up to where it ends (its first
// NUL character):
// - after a UTF-16 byte-order mark, UTF-16 of that byte order;
// - after a UTF-8 one, or when well-formed with multi-byte sequences, UTF-8;
// - anything else as CP1251. When that text is nearly all well-formed UTF-8
//   but for a stray byte, `warning` (when given) says so and where.
// Throws FileError naming the line and the character when a character has no
// CP1251 form, and refuses UTF-32. Also reads the runner's test case files.
std::string DecodeProgramText(std::string_view bytes, std::string* warning = nullptr);

// The bytes of a text file as far as DecodeProgramText looks at them: up to
// the first NUL (the first NUL character in UTF-16); refused when that is
// more than `limit` bytes. Throws FileError.
std::string ReadTextFileBytes(const std::filesystem::path& path, std::size_t limit = kMaxProgramTextBytes);
// ReadTextFileBytes, then DecodeProgramText.
std::string ReadTextFile(const std::filesystem::path& path, std::string* warning = nullptr);

// The table rebuilt from a program text; throws FileError.
TableRows ParseProgramText(std::string_view bytes, std::string* warning = nullptr);
TableRows ReadProgramText(const std::filesystem::path& path, std::string* warning = nullptr);
// The table rebuilt from a program text; `warnings`, when given, receives
// what the reader could not take for certain: a "#" after a quote in the
// arrow form, and a text that is nearly UTF-8 read as CP1251. Throws FileError.
TableRows ParseProgramText(std::string_view bytes, std::vector<std::string>* warnings);
TableRows ReadProgramText(const std::filesystem::path& path, std::vector<std::string>* warnings);
// GridToLines(rows), each line followed by CR LF.
std::string SerializeProgramText(const TableRows& rows);
// The bytes of the file that export writes: SerializeProgramText, in CP1251,
// unless those bytes would read back as UTF-8, then in UTF-8 after a
// byte-order mark. Throws FileError naming the table row when a row holds
// what the text form cannot carry (a TAB in the pattern or the replacement,
// a line break or a NUL character in any cell), so that import always reads
// back the rows export wrote.
std::string ProgramTextBytes(const TableRows& rows);
// Writes ProgramTextBytes(rows) as WriteFileAtomically does; throws FileError.
void WriteProgramText(const std::filesystem::path& path, const TableRows& rows);

}  // namespace divere
