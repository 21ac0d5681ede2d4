#pragma once
// Buffered output of CP1251 text, as UTF-8 or unchanged. On a terminal the
// control characters of the text are shown escaped ("\x1B", "\t"), so that
// what a file holds can never drive the user's terminal.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace divere::cli {

class Output {
 public:
  // `cp1251`: write the system's bytes unchanged instead of converting them to UTF-8.
  Output(std::FILE* file, bool cp1251);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // CP1251 text of the system (words, protocol lines).
  void Text(std::string_view cp1251Text);
  // How many bytes Text(cp1251Text) writes.
  std::uint64_t SizeOf(std::string_view cp1251Text) const;
  // ASCII text of the runner itself.
  void Ascii(std::string_view text) { Append(text); }
  // UTF-8 text (a message, a file name, a line of JSON or CSV): unchanged,
  // or on a terminal as TerminalSafe shows it.
  void Utf8(std::string_view text);
  void EndLine() { Append("\n"); }

  // Bytes handed to the output so far.
  std::uint64_t Written() const { return written_; }

  // Writes out what is buffered; false once any write has failed.
  bool Flush();
  bool Failed() const { return failed_; }
  // Why the first failed write failed.
  std::string ErrorText() const;

 private:
  void Append(std::string_view bytes);

  std::FILE* file_;
  bool cp1251_;
  bool terminal_;
  bool failed_ = false;
  int error_ = 0;
  std::uint64_t written_ = 0;
  std::string buffer_;
};

// UTF-8 text (a message naming a file) made safe for a terminal: control
// characters, C1 controls and bytes that are not UTF-8 are shown escaped.
std::string TerminalSafe(std::string_view utf8);

// CP1251 text as UTF-8, its control characters escaped as on a terminal:
// how a word appears in a report, a CSV field or a line of text.
std::string ShownUtf8(std::string_view cp1251Text);

}  // namespace divere::cli
