#include "files/task_file.h"

#include <cstdint>
#include <limits>
#include <new>

#include "engine/substitution.h"
#include "files/file_io.h"

namespace divere {
namespace {

constexpr int kBlockCount = 3;
constexpr std::size_t kLengthSize = 4;
constexpr std::string_view kLineBreak = "\r\n";

void AppendBlock(std::string& out, int number, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw FileError("блок " + std::to_string(number) + " длиннее 2 ГБ и не помещается в файл задачи");
  const auto n = static_cast<std::uint32_t>(text.size());
  out += static_cast<char>(n & 0xFF);
  out += static_cast<char>((n >> 8) & 0xFF);
  out += static_cast<char>((n >> 16) & 0xFF);
  out += static_cast<char>((n >> 24) & 0xFF);
  out += text;
}

// Cuts the next block off `rest`. Every length is checked against what is
// left of the file before any text is taken.
std::string_view TakeBlock(std::string_view& rest, int number, std::size_t fileSize) {
  const std::string block = std::to_string(number);
  if (rest.empty())
    throw FileError("файл обрывается перед блоком " + block + " (в файле всего " + std::to_string(fileSize) +
                    " байт)");
  if (rest.size() < kLengthSize)
    throw FileError("файл обрывается внутри блока " + block + ": от поля длины осталось " +
                    std::to_string(rest.size()) + " байт из 4");
  const std::uint32_t raw = static_cast<std::uint32_t>(static_cast<unsigned char>(rest[0])) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(rest[1])) << 8 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(rest[2])) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(rest[3])) << 24;
  const auto length = static_cast<std::int32_t>(raw);
  rest.remove_prefix(kLengthSize);
  if (length < 0) throw FileError("отрицательная длина блока " + block + " (" + std::to_string(length) + ")");
  const auto n = static_cast<std::size_t>(length);
  if (n > rest.size())
    throw FileError("длина блока " + block + " (" + std::to_string(n) + " байт) больше остатка файла (" +
                    std::to_string(rest.size()) + " байт)");
  const std::string_view text = rest.substr(0, n);
  rest.remove_prefix(n);
  return text;
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::string SerializeTask(const Task& task) {
  std::string workBlock = task.WorkString;
  workBlock += kLineBreak;
  const std::string rowsBlock = LinesText(GridToLines(task.Rows));
  std::string out;
  out.reserve(kBlockCount * kLengthSize + task.Condition.size() + workBlock.size() + rowsBlock.size());
  AppendBlock(out, 1, task.Condition);
  AppendBlock(out, 2, workBlock);
  AppendBlock(out, 3, rowsBlock);
  return out;
}

LoadedTask ParseTask(std::string_view bytes) {
  // All three blocks are located and checked before any text is converted.
  std::string_view rest = bytes;
  const std::string_view condition = TakeBlock(rest, 1, bytes.size());
  const std::string_view work = TakeBlock(rest, 2, bytes.size());
  const std::string_view rows = TakeBlock(rest, 3, bytes.size());
  // Bytes after the third block are not part of the task and are ignored.

  LoadedTask task;
  task.Condition = AdjustLineBreaks(condition);
  std::vector<std::string> workLines = SplitLines(work);
  if (!workLines.empty()) task.WorkString = std::move(workLines.front());
  task.Rows = LinesToGrid(SplitLines(rows));
  return task;
}

void SaveTask(const std::filesystem::path& path, const Task& task) {
  std::string bytes;
  try {
    bytes = SerializeTask(task);
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для записи файла");
  }
  WriteFileAtomically(path, bytes);
}

LoadedTask LoadTask(const std::filesystem::path& path) {
  try {
    return ParseTask(ReadFileBytes(path));
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для чтения файла");
  }
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += kLineBreak;
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  text = UpToNul(text);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string AdjustLineBreaks(std::string_view text) {
  text = UpToNul(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += kLineBreak;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += kLineBreak;
    } else {
      out += c;
    }
  }
  return out;
}

std::string TrimSpaces(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> GridToLines(const TableRows& rows) {
  std::vector<std::string> lines;
  for (const TableRow& row : rows) {
    const std::string_view pattern = TrimControls(row.PatternCell);
    const std::string_view replacement = TrimControls(row.ReplacementCell);
    const std::string_view comment = TrimControls(row.CommentCell);
    if (pattern.empty() && replacement.empty() && comment.empty()) continue;
    std::string line;
    line.reserve(pattern.size() + replacement.size() + comment.size() + 2);
    line += pattern;
    line += '\t';
    line += replacement;
    line += '\t';
    line += comment;
    lines.push_back(std::move(line));
  }
  return lines;
}

TableRows LinesToGrid(const std::vector<std::string>& lines) {
  TableRows rows(lines.size() + 1);
  std::size_t filled = 0;
  for (const std::string& line : lines) {
    const std::string s = TrimSpaces(line);
    if (s.empty()) continue;
    const std::string_view sv = s;
    TableRow& row = rows[filled];
    if (const std::size_t tab = sv.find('\t'); tab != std::string_view::npos) {
      // TAB form: pattern, replacement, and the comment with any further TABs.
      row.PatternCell = sv.substr(0, tab);
      const std::string_view rest = sv.substr(tab + 1);
      if (const std::size_t tab2 = rest.find('\t'); tab2 != std::string_view::npos) {
        row.ReplacementCell = rest.substr(0, tab2);
        row.CommentCell = rest.substr(tab2 + 1);
      } else {
        row.ReplacementCell = rest;
      }
    } else if (const std::size_t arrow = sv.find("->"); arrow != std::string_view::npos) {
      // Arrow form: the sides are stripped once; the pieces around "#" are not.
      row.PatternCell = TrimControls(sv.substr(0, arrow));
      std::string_view right = TrimControls(sv.substr(arrow + 2));
      if (const std::size_t hash = right.find('#'); hash != std::string_view::npos) {
        row.CommentCell = right.substr(hash + 1);
        right = right.substr(0, hash);
      }
      row.ReplacementCell = right;
    } else {
      continue;
    }
    ++filled;
  }
  return rows;
}

}  // namespace divere
