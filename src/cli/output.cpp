#include "cli/output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "files/file_io.h"
#include "platform/cp1251.h"

namespace divere::cli {
namespace {

constexpr std::size_t kFlushAt = 1u << 16;

// "\t", "\n", "\r", or "\xNN".
std::string Escaped(unsigned char b) {
  switch (b) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
}

// What one CP1251 byte becomes in the output: at most four bytes.
struct ByteTable {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<unsigned char, 256> length{};
  std::array<bool, 256> plain{};  // written as it is

  ByteTable(bool cp1251, bool terminal) {
    for (int b = 0; b < 256; ++b) {
      const char32_t c = cp1251::ToUnicode(static_cast<unsigned char>(b));
      // C0 controls, DEL, and the one byte without a letter (U+0098, a C1 control).
      const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
      std::string out;
      if (terminal && control)
        out = Escaped(static_cast<unsigned char>(b));
      else if (cp1251)
        out = std::string(1, static_cast<char>(b));
      else
        cp1251::AppendUtf8(out, c);
      std::copy(out.begin(), out.end(), bytes[b].begin());
      length[b] = static_cast<unsigned char>(out.size());
      plain[b] = out.size() == 1 && out[0] == static_cast<char>(b);
    }
  }
};

const ByteTable& Table(bool cp1251, bool terminal) {
  static const ByteTable tables[4] = {{false, false}, {false, true}, {true, false}, {true, true}};
  return tables[(cp1251 ? 2 : 0) + (terminal ? 1 : 0)];
}

}  // namespace

Output::Output(std::FILE* file, bool cp1251) : file_(file), cp1251_(cp1251), terminal_(::isatty(::fileno(file)) == 1) {
  buffer_.reserve(kFlushAt * 2);
}

Output::~Output() { Flush(); }

void Output::Append(std::string_view bytes) {
  written_ += bytes.size();
  if (bytes.size() < kFlushAt) {
    buffer_ += bytes;
    if (buffer_.size() >= kFlushAt) Flush();
    return;
  }
  // A long piece goes out as it is, without a copy in the buffer.
  Flush();
  errno = 0;
  if (!failed_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    error_ = errno;
  }
}

std::uint64_t Output::SizeOf(std::string_view text) const {
  if (cp1251_ && !terminal_) return text.size();
  const ByteTable& t = Table(cp1251_, terminal_);
  std::uint64_t n = 0;
  for (const char c : text) n += t.length[static_cast<unsigned char>(c)];
  return n;
}

void Output::Text(std::string_view text) {
  if (cp1251_ && !terminal_) {
    Append(text);  // every byte as it is
    return;
  }
  const ByteTable& t = Table(cp1251_, terminal_);
  // Runs of bytes written as they are go in whole; a long line is converted
  // piece by piece, so that it never needs a second copy.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && run - i < kFlushAt && t.plain[static_cast<unsigned char>(text[run])]) ++run;
    if (run > i) {
      Append(text.substr(i, run - i));
      i = run;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i++]);
    buffer_.append(t.bytes[b].data(), t.length[b]);
    written_ += t.length[b];
    if (buffer_.size() >= kFlushAt) Flush();
  }
}

void Output::Utf8(std::string_view text) {
  if (terminal_)
    Append(TerminalSafe(text));
  else
    Append(text);
}

bool Output::Flush() {
  if (!buffer_.empty()) {
    errno = 0;
    if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      failed_ = true;
      error_ = errno;
    }
    buffer_.clear();
  }
  errno = 0;
  if (!failed_ && std::fflush(file_) != 0) {
    failed_ = true;
    error_ = errno;
  }
  return !failed_;
}

std::string Output::ErrorText() const {
  std::string text = "не удалось записать вывод";
  if (error_ != 0) text += ": " + ErrorReason(error_);
  return text;
}

std::string TerminalSafe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t length = 0;
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b >= 0xE0 && b <= 0xEF) length = 3;
    else if (b >= 0xF0 && b <= 0xF4) length = 4;
    std::string_view sequence = s.substr(i, length);
    // Taken whole only when it is one well-formed character and no C1 control.
    const bool c1 = b == 0xC2 && length == 2 && sequence.size() == 2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;
    if (length > 0 && sequence.size() == length && !c1 && cp1251::LooksLikeUtf8(sequence)) {
      out += sequence;
      i += length;
    } else {
      out += Escaped(b);
      ++i;
    }
  }
  return out;
}

std::string ShownUtf8(std::string_view text) {
  const ByteTable& t = Table(false, true);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out.append(t.bytes[b].data(), t.length[b]);
  }
  return out;
}

}  // namespace divere::cli
