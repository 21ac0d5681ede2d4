/*
 * Writes check cases as tab-separated lines and derives the name of a task's cases file.
 * FormatTestCases checks each case as it appends it, so a bad case throws before anything reaches
 * the disk. WriteTestCases converts the whole CP1251 text to UTF-8, puts a byte-order mark in
 * front and hands it to WriteFileAtomically.
 */
#include "main/check_set_file.h"

#include <algorithm>

#include "files/file_io.h"
#include "platform/cp1251.h"

namespace divere {

namespace {

void CheckWord(const std::string& word, std::size_t index, const char* which) {
  // Case numbers in messages are 1-based.
  if (word.find_first_of("\t\r\n") != std::string::npos)
    throw FileError("пример " + std::to_string(index + 1) + ": " + which +
                    " слово содержит табуляцию или перевод строки, такой пример не записать в файл примеров");
}

}  // namespace

std::string FormatTestCases(const std::vector<WordCase>& cases) {
  std::string text;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const WordCase& c = cases[i];
    CheckWord(c.Input, i, "входное");
    CheckWord(c.Expected, i, "ожидаемое");
    // Only the input word is checked for '#', since only the start of a line is read as a comment.
    // An expected word may begin with it.
    if (!c.Input.empty() && c.Input.front() == '#')
      throw FileError("пример " + std::to_string(i + 1) +
                      ": входное слово начинается с \"#\", а такая строка файла примеров читается как комментарий");
    text += c.Input;
    text += '\t';
    text += c.Expected;
    text += "\r\n";
  }
  return text;
}

void WriteTestCases(const std::filesystem::path& path, const std::vector<WordCase>& cases) {
  // UTF-8 after a byte-order mark: read back exactly, whatever the words'
  // letters, where CP1251 bytes might pass for UTF-8.
  WriteFileAtomically(path, "\xEF\xBB\xBF" + cp1251::ToUtf8(FormatTestCases(cases)));
}

std::filesystem::path CasesFileOf(const std::filesystem::path& taskFile) {
  if (taskFile.empty()) return {};
  std::string name = taskFile.filename().string();
  std::string ext = taskFile.extension().string();
  // Lower-cased first so that ".NMA" and ".Nma" are stripped too.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  // Example: "Task.NMA" becomes "Task", then "Task.cases". "a.txt" is not cut and gives
  // "a.txt.cases".
  if (ext == ".nma") name.resize(name.size() - ext.size());
  std::filesystem::path result = taskFile;
  result.replace_filename(name + ".cases");
  return result;
}

}  // namespace divere
