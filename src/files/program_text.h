#pragma once
// Program text files: the substitutions alone, one per line, CP1251 with CR LF.
// Reading also accepts UTF-8 (a BOM, or well-formed multi-byte text), converted
// to CP1251 when every character fits.

#include <filesystem>
#include <string_view>

#include "engine/program_table.h"
#include "files/task_file.h"

namespace divere {

// The table rebuilt from a program text; throws FileError.
TableRows ParseProgramText(std::string_view bytes);
TableRows ReadProgramText(const std::filesystem::path& path);
// Writes GridToLines(rows), each line followed by CR LF, atomically; throws FileError.
void WriteProgramText(const std::filesystem::path& path, const TableRows& rows);

}  // namespace divere
