#pragma once
// Reading a whole file and replacing a file without ever losing the old one.

#include <filesystem>
#include <string>
#include <string_view>

namespace divere {

// The whole content of a file. Throws FileError naming the problem.
std::string ReadFileBytes(const std::filesystem::path& path);

// Writes `bytes` to a temporary file in the folder of `path`, flushes and
// checks it, then renames it over `path`. On any failure the temporary file is
// removed, the previous file is left as it was, and FileError is thrown.
// A symbolic link is followed: the file it points to is replaced, not the link.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace divere
