#pragma once
// A piece of text of one or more lines, as an edit removes or inserts it: it
// may start and end in the middle of lines, and a piece of n lines holds
// n - 1 line breaks. The bytes of all its lines are kept in one string, with
// the place where each line but the first begins; a piece of one short line
// takes no memory besides itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace divere {

class TTextPiece {
 public:
  // One empty line: no text at all.
  TTextPiece() = default;
  explicit TTextPiece(std::string_view line) : bytes_(line) {}
  // The lines in order; {"", ""} is one line break.
  static TTextPiece FromLines(const std::vector<std::string_view>& lines);

  int LineCount() const { return static_cast<int>(starts_.size()) + 1; }
  std::string_view Line(int i) const;
  std::string_view LastLine() const { return Line(LineCount() - 1); }
  // No characters and no line break.
  bool Empty() const { return bytes_.empty() && starts_.empty(); }
  // Bytes of text held, line breaks and their places counted.
  std::size_t Bytes() const { return bytes_.size() + starts_.size() * sizeof(std::size_t); }

  // Where this text ends when it begins at (x, y).
  void EndFrom(int x, int y, int* endX, int* endY) const;

  // Characters at the end of the last line.
  void Append(std::string_view s) { bytes_ += s; }
  // A line break, and so a new, empty last line.
  void AppendBreak() { starts_.push_back(bytes_.size()); }
  // `next` follows this text: its first line continues this one's last.
  void Append(const TTextPiece& next);

  // The lines joined by `separator`.
  std::string Joined(std::string_view separator) const;

  bool operator==(const TTextPiece& o) const { return bytes_ == o.bytes_ && starts_ == o.starts_; }

 private:
  std::string bytes_;
  std::vector<std::size_t> starts_;  // where each line but the first begins in bytes_
};

}  // namespace divere
