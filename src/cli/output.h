#pragma once
// Buffered output of CP1251 text, as UTF-8 or unchanged.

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
  // ASCII text of the runner itself.
  void Ascii(std::string_view text) { Append(text); }
  void EndLine() { Append("\n"); }

  // Writes out what is buffered; false once any write has failed.
  bool Flush();
  bool Failed() const { return failed_; }

 private:
  void Append(std::string_view bytes);

  std::FILE* file_;
  bool cp1251_;
  bool failed_ = false;
  std::string buffer_;
};

}  // namespace divere::cli
