/*
 * Implements the multi-line parts of TTextPiece: building a piece from lines, cutting one line out
 * of the shared byte string by the recorded starts, finding where a piece ends, appending a piece,
 * and joining lines.
 */
#include "textview/model/zq_text_piece.h"

namespace divere {

TTextPiece TTextPiece::FromLines(const std::vector<std::string_view>& lines) {
  TTextPiece p;
  std::size_t total = 0;
  for (std::string_view l : lines) total += l.size();
  p.bytes_.reserve(total);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) p.AppendBreak();
    p.Append(lines[i]);
  }
  return p;
}

std::string_view TTextPiece::Line(int i) const {
  // Line i runs from the start of line i (0 for the first) to the start of the next line, or to
  // the end of bytes_ for the last.
  const std::size_t from = i == 0 ? 0 : starts_[i - 1];
  const std::size_t to = i < static_cast<int>(starts_.size()) ? starts_[i] : bytes_.size();
  return std::string_view(bytes_).substr(from, to - from);
}

void TTextPiece::EndFrom(int x, int y, int* endX, int* endY) const {
  const int last = LineCount() - 1;
  *endY = y + last;
  *endX = static_cast<int>(LastLine().size()) + (last == 0 ? x : 0);
}

void TTextPiece::Append(const TTextPiece& next) {
  const std::size_t at = bytes_.size();
  bytes_ += next.bytes_;
  for (std::size_t s : next.starts_) starts_.push_back(at + s);
}

std::string TTextPiece::Joined(std::string_view separator) const {
  std::string out;
  out.reserve(bytes_.size() + starts_.size() * separator.size());
  for (int i = 0; i < LineCount(); ++i) {
    if (i > 0) out += separator;
    out += Line(i);
  }
  return out;
}

}  // namespace divere
