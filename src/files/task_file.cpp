#include "files/task_file.h"

#include <algorithm>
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

const std::string kBlockLimitText = std::to_string(kMaxTaskBlockBytes >> 20) + " МБ";

void AppendBlock(std::string& out, int number, std::string_view text) {
  static_assert(kMaxTaskBlockBytes <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
  if (text.size() > kMaxTaskBlockBytes)
    throw FileError("блок " + std::to_string(number) + " длиннее " + kBlockLimitText +
                    ", а длиннее блок файла задачи быть не может");
  const auto n = static_cast<std::uint32_t>(text.size());
  out += static_cast<char>(n & 0xFF);
  out += static_cast<char>((n >> 8) & 0xFF);
  out += static_cast<char>((n >> 16) & 0xFF);
  out += static_cast<char>((n >> 24) & 0xFF);
  out += text;
}

// Where the blocks come from: bytes in memory or an open file.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  virtual std::uint64_t Remaining() const = 0;
  // Exactly `n` bytes, n <= Remaining(); throws FileError when they are not there.
  virtual void Take(char* data, std::size_t n) = 0;
};

class MemorySource : public BlockSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
  std::uint64_t Remaining() const override { return rest_.size(); }
  void Take(char* data, std::size_t n) override {
    rest_.copy(data, n);
    rest_.remove_prefix(n);
  }

 private:
  std::string_view rest_;
};

class FileSource : public BlockSource {
 public:
  explicit FileSource(InputFile& file) : file_(file) {}
  std::uint64_t Remaining() const override { return file_.Remaining(); }
  void Take(char* data, std::size_t n) override {
    if (!file_.ReadExactly(data, n)) throw FileError("файл стал короче, пока его читали");
  }

 private:
  InputFile& file_;
};

std::int32_t DecodeLength(const char* b) {
  const std::uint32_t raw = static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24;
  return static_cast<std::int32_t>(raw);
}

// Reads the next block. Its length is checked against what is left of the
// file before its text is allocated or read.
std::string TakeBlock(BlockSource& source, int number, std::uint64_t fileSize) {
  const std::string block = std::to_string(number);
  const std::uint64_t left = source.Remaining();
  if (left == 0) throw FileError("файл обрывается перед блоком " + block + " (в файле всего " + ByteCountText(fileSize) + ")");
  if (left < kLengthSize)
    throw FileError("файл обрывается внутри блока " + block + ": от поля длины осталось " + ByteCountText(left) +
                    " из 4");
  char field[kLengthSize];
  source.Take(field, kLengthSize);
  const std::int32_t length = DecodeLength(field);
  if (length < 0) throw FileError("отрицательная длина блока " + block + " (" + std::to_string(length) + ")");
  const auto n = static_cast<std::size_t>(length);
  if (n > source.Remaining())
    throw FileError("длина блока " + block + " (" + ByteCountText(n) + ") больше остатка файла (" +
                    ByteCountText(source.Remaining()) + ")");
  if (n > kMaxTaskBlockBytes)
    throw FileError("длина блока " + block + " (" + ByteCountText(n) + ") больше предела " + kBlockLimitText +
                    " на блок файла задачи");
  std::string text(n, '\0');
  source.Take(text.data(), n);
  return text;
}

// The three blocks are all read and checked before any of them is taken
// apart; bytes after the third block are not part of the task and are not read.
LoadedTask ReadTask(BlockSource& source, std::uint64_t fileSize) {
  std::string condition = TakeBlock(source, 1, fileSize);
  std::string work = TakeBlock(source, 2, fileSize);
  const std::string rows = TakeBlock(source, 3, fileSize);

  LoadedTask task;
  task.Condition = AdjustLineBreaks(condition);
  condition = std::string();
  // The work string is the block's first line, cut in place: a long work
  // string is never copied.
  const std::size_t textEnd = std::min(work.find('\0'), work.size());
  if (textEnd > 0) {
    // Two scans for one byte each run at memory speed, unlike one scan for either.
    const std::string_view text(work.data(), textEnd);
    work.resize(std::min({text.find('\r'), text.find('\n'), textEnd}));
    task.WorkString = std::move(work);
  }
  task.Rows = TextToGrid(rows);
  return task;
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Without leading and trailing blanks (code 32 only), in place.
std::string_view WithoutSpaces(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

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
  MemorySource source(bytes);
  return ReadTask(source, bytes.size());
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
    InputFile file(path);
    FileSource source(file);
    return ReadTask(source, file.Size());
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для чтения файла");
  }
}

bool HasTaskFileStructure(const std::filesystem::path& path) {
  InputFile file(path);
  for (int block = 1; block <= kBlockCount; ++block) {
    char field[kLengthSize];
    if (file.Remaining() < kLengthSize || !file.ReadExactly(field, kLengthSize)) return false;
    const std::int32_t length = DecodeLength(field);
    if (length < 0 || static_cast<std::uint64_t>(length) > file.Remaining()) return false;
    file.Skip(static_cast<std::uint64_t>(length));
  }
  return file.Remaining() == 0;
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += kLineBreak;
  }
  return out;
}

bool LineReader::Next(std::string_view& line) {
  if (start_ >= text_.size()) return false;
  // The line ends at its first CR or LF: the LF looked for first, then a CR
  // before it (find_first_of would look each letter up in the set of two).
  const std::size_t lf = std::min(text_.find('\n', start_), text_.size());
  const std::size_t cr = text_.substr(0, lf).find('\r', start_);
  const std::size_t end = cr == std::string_view::npos ? lf : cr;
  if (end == text_.size()) {
    line = text_.substr(start_);
    start_ = text_.size();
    return true;
  }
  line = text_.substr(start_, end - start_);
  start_ = end + 1;
  if (text_[end] == '\r' && start_ < text_.size() && text_[start_] == '\n') ++start_;
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  LineReader reader(text);
  for (std::string_view line; reader.Next(line);) lines.emplace_back(line);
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

std::string TrimSpaces(std::string_view s) { return std::string(WithoutSpaces(s)); }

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

namespace {

// LinesToGrid keeps this many warnings, then only counts them.
constexpr std::size_t kMaxWarnings = 100;

bool IsQuote(char c) { return c == '"' || c == '\''; }

// A replacement cell without its terminal mark: trimmed, then a leading or
// else a trailing "." taken off and trimmed again, as a row is read.
std::string_view WithoutTerminalMark(std::string_view cell) {
  cell = TrimControls(cell);
  if (!cell.empty() && cell.front() == '.') return TrimControls(cell.substr(1));
  if (!cell.empty() && cell.back() == '.') return TrimControls(cell.substr(0, cell.size() - 1));
  return cell;
}

// Whether the replacement cell is a whole word in quotes.
bool IsQuotedWord(std::string_view cell) {
  const std::string_view word = WithoutTerminalMark(cell);
  return word.size() >= 2 && IsQuote(word.front()) && word.back() == word.front();
}

// Where the comment of an arrow line's right side begins: at its "#", unless
// the replacement is a word in quotes, whose own "#" belongs to it; then at
// the first "#" that comes after the word has closed. npos when there is no
// comment. `warning` is set when the line can be read more than one way.
std::size_t CommentStart(std::string_view right, std::size_t lineNumber, std::string& warning) {
  const std::size_t first = right.find('#');
  if (first == std::string_view::npos) return first;
  std::string_view word = right;
  if (!word.empty() && word.front() == '.') word = TrimControls(word.substr(1));
  if (word.empty() || !IsQuote(word.front())) return first;
  std::vector<std::size_t> ends;  // the "#" after a closed word, or npos for the whole side
  for (std::size_t h = first; h != std::string_view::npos; h = right.find('#', h + 1))
    if (IsQuotedWord(right.substr(0, h))) ends.push_back(h);
  if (IsQuotedWord(right)) ends.push_back(std::string_view::npos);
  const std::string line = "строка " + std::to_string(lineNumber) + ": ";
  if (ends.empty()) {
    warning = line + "кавычка в замене не закрыта, знак «#» прочитан как начало комментария";
    return first;
  }
  if (ends.size() > 1)
    warning = line + "знак «#» после слова в кавычках прочитан как начало комментария, хотя он может быть и частью слова";
  return ends.front();
}

// The table from `lineCount` lines, taken one at a time from `next`: the rows
// are allocated once, and each cell is copied once from its line.
template <class NextLine>
TableRows GridFromLines(std::size_t lineCount, NextLine next, std::vector<std::string>* warnings) {
  TableRows rows(lineCount + 1);
  std::size_t filled = 0;
  std::size_t lineNumber = 0;
  std::size_t warned = 0;
  for (std::string_view line; lineNumber < lineCount && next(line);) {
    ++lineNumber;
    const std::string_view sv = WithoutSpaces(line);
    if (sv.empty()) continue;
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
      std::string warning;
      const std::size_t hash = CommentStart(right, lineNumber, warning);
      if (warnings && !warning.empty()) {
        // A file of nothing but such lines must not fill the memory with them.
        if (++warned <= kMaxWarnings) warnings->push_back(std::move(warning));
      }
      if (hash != std::string_view::npos) {
        row.CommentCell = right.substr(hash + 1);
        right = right.substr(0, hash);
      }
      row.ReplacementCell = right;
    } else {
      continue;
    }
    ++filled;
  }
  if (warned > kMaxWarnings) warnings->push_back("ещё предупреждений: " + std::to_string(warned - kMaxWarnings));
  return rows;
}

}  // namespace

TableRows LinesToGrid(const std::vector<std::string>& lines, std::vector<std::string>* warnings) {
  std::size_t taken = 0;
  return GridFromLines(
      lines.size(),
      [&](std::string_view& line) {
        line = lines[taken++];
        return true;
      },
      warnings);
}

TableRows TextToGrid(std::string_view text, std::vector<std::string>* warnings) {
  std::size_t count = 0;
  LineReader counter(text);
  for (std::string_view line; counter.Next(line);) ++count;
  LineReader reader(text);
  return GridFromLines(count, [&](std::string_view& line) { return reader.Next(line); }, warnings);
}

}  // namespace divere
