#pragma once
// Program text files: the substitutions alone, one per line, CP1251 with CR LF.
// Reading also accepts UTF-8 (a BOM, or well-formed multi-byte text), converted
// to CP1251 when every character fits.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/program_table.h"
#include "files/task_file.h"

namespace divere {

// The text of a program text file as CP1251, up to its first NUL: UTF-8 (after
// a BOM, or well-formed with multi-byte sequences) is converted; anything else
// is taken as CP1251. Throws FileError naming the line and the character when
// a character has no CP1251 form. Also reads the runner's test case files.
std::string DecodeProgramText(std::string_view bytes);

// The table rebuilt from a program text; throws FileError.
TableRows ParseProgramText(std::string_view bytes);
TableRows ReadProgramText(const std::filesystem::path& path);
// GridToLines(rows), each line followed by CR LF.
std::string SerializeProgramText(const TableRows& rows);
// Writes GridToLines(rows), each line followed by CR LF, atomically; throws FileError.
void WriteProgramText(const std::filesystem::path& path, const TableRows& rows);

}  // namespace divere
