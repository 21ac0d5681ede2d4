#include "cli/output.h"

#include <algorithm>
#include <array>

#include "platform/cp1251.h"

namespace divere::cli {
namespace {

constexpr std::size_t kFlushAt = 1u << 16;

// The UTF-8 form of every CP1251 byte, at most three bytes each.
struct Utf8Table {
  std::array<std::array<char, 3>, 256> bytes{};
  std::array<unsigned char, 256> length{};
  Utf8Table() {
    for (int b = 0; b < 256; ++b) {
      const char32_t c = cp1251::ToUnicode(static_cast<unsigned char>(b));
      auto& out = bytes[b];
      if (c < 0x80) {
        out[0] = static_cast<char>(c);
        length[b] = 1;
      } else if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        length[b] = 2;
      } else {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        length[b] = 3;
      }
    }
  }
};

const Utf8Table& Table() {
  static const Utf8Table table;
  return table;
}

}  // namespace

Output::Output(std::FILE* file, bool cp1251) : file_(file), cp1251_(cp1251) { buffer_.reserve(kFlushAt * 2); }

Output::~Output() { Flush(); }

void Output::Append(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kFlushAt) Flush();
}

void Output::Text(std::string_view text) {
  if (cp1251_) {
    Append(text);
    return;
  }
  const Utf8Table& t = Table();
  // Converted piece by piece so that a long line never needs a second copy.
  while (!text.empty()) {
    const std::size_t n = std::min<std::size_t>(text.size(), kFlushAt);
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b < 0x80)
        buffer_ += static_cast<char>(b);
      else
        buffer_.append(t.bytes[b].data(), t.length[b]);
    }
    text.remove_prefix(n);
    if (buffer_.size() >= kFlushAt) Flush();
  }
}

bool Output::Flush() {
  if (!buffer_.empty()) {
    if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
    buffer_.clear();
  }
  if (!failed_ && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

}  // namespace divere::cli
