#pragma once
// Files of cases ("input<TAB>expected" a line), as the check-set window
// writes them, and where a task keeps its cases: "NAME.cases" beside
// "NAME.nma". They are read by ReadTestCases, like the command-line check.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/case_runner.h"

namespace divere {

// The file's text (CP1251): one line per case, CR LF after each. Throws FileError for
// a case the reader would take differently: a word holding a TAB or a line
// break, or an input word that begins with '#' (read as a comment).
std::string FormatTestCases(const std::vector<WordCase>& cases);

// Writes the cases as UTF-8 with a byte-order mark, replacing the file
// safely (WriteFileAtomically).
void WriteTestCases(const std::filesystem::path& path, const std::vector<WordCase>& cases);

// The cases file of a task file: its name without the extension ".nma"
// (any letter case) followed by ".cases"; a name with another extension
// keeps it ("a.txt" gives "a.txt.cases"). Empty for an empty name.
std::filesystem::path CasesFileOf(const std::filesystem::path& taskFile);

}  // namespace divere
