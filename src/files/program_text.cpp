/*
 * Turns program text files into table rows and back. Reading runs from ReadTextFileBytes, which
 * stops where the text ends, through DecodeProgramText, which picks the encoding from a byte-order
 * mark or the shape of the bytes and yields CP1251, to TextToGrid; the overloads with a warnings
 * vector put the encoding warning before the grid's own. Writing checks every row with
 * ExportRefusal before building the text, then picks CP1251 or marked UTF-8 so that decoding
 * yields the same CP1251 bytes. Running out of memory while reading or building becomes a
 * FileError.
 */
#include "files/program_text.h"

#include <cstdio>
#include <new>

#include "engine/substitution.h"
#include "platform/cp1251.h"

namespace divere {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kUtf32LeBom{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view kUtf32BeBom{"\x00\x00\xFE\xFF", 4};

enum class Bom { None, Utf8, Utf16Le, Utf16Be, Utf32 };

// The UTF-32 little-endian mark begins with the UTF-16 little-endian one, so it is tested first:
// FF FE 00 00 gives Utf32, while FF FE 41 00 gives Utf16Le.
Bom BomOf(std::string_view bytes) {
  if (bytes.starts_with(kUtf32LeBom) || bytes.starts_with(kUtf32BeBom)) return Bom::Utf32;
  if (bytes.starts_with(kUtf8Bom)) return Bom::Utf8;
  if (bytes.starts_with(kUtf16LeBom)) return Bom::Utf16Le;
  if (bytes.starts_with(kUtf16BeBom)) return Bom::Utf16Be;
  return Bom::None;
}

// The 1-based number of the line holding byte `offset`; CR, LF and CR LF each end a line.
std::size_t LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

// The code has at least four hex digits: 0x3 is written U+0003 and 0x1F600 is written U+1F600. For
// a C0 control, DEL or a C1 control, the quotes stay empty.
std::string Refusal(std::size_t line, char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  std::string message = "строка " + std::to_string(line) + ": символ «";
  // A control character is named by its code alone.
  if (character >= 0x20 && character != 0x7F && !(character >= 0x80 && character < 0xA0))
    cp1251::AppendUtf8(message, character);
  message += "» (";
  message += code;
  message += ") нельзя записать в кодировке Windows-1251";
  return message;
}

// A character of 0 stands for bytes that are not UTF-8 at all; any other character is well-formed
// but has no CP1251 byte.
std::string Utf8Refusal(std::string_view utf8, const cp1251::Utf8Error& e) {
  if (e.character == 0)
    return "строка " + std::to_string(LineOf(utf8, e.offset)) + ": неправильная последовательность байтов UTF-8";
  return Refusal(LineOf(utf8, e.offset), e.character);
}

// UTF-16 of the given byte order (after its mark) as CP1251, up to its first NUL.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  // Bytes 41 04 give the unit 0x0441 little-endian and 0x4104 big-endian.
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::string out;
  out.reserve(bytes.size() / 2);
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c == 0) return out;
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Only a high surrogate (D800–DBFF) followed by a low one (DC00–DFFF) passes. The line in
      // the message is counted in the CP1251 output produced so far.
      const bool paired = c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF;
      if (!paired)
        throw FileError("строка " + std::to_string(LineOf(out, out.size())) +
                        ": неправильная последовательность UTF-16");
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i then moves past both
      // units.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    }
    const std::optional<unsigned char> byte = cp1251::FromUnicode(c);
    if (!byte) throw FileError(Refusal(LineOf(out, out.size()), c));
    out += static_cast<char>(*byte);
  }
  if (i < bytes.size()) throw FileError("текст в UTF-16 обрывается на середине символа (нечётное число байтов)");
  return out;
}

// The length of the well-formed UTF-8 sequence at `i` of a byte 0x80 or above, 0 when there is none.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // The bounds on the second byte reject overlong forms (E0 needs A0 or more, F0 needs 90 or
  // more), surrogates (ED allows at most 9F) and code points above U+10FFFF (F4 allows at most
  // 8F). Lead bytes C0, C1 and F5 upward start nothing.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  if (b1 < low || b1 > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (b < 0x80 || b > 0xBF) return 0;
  }
  return length;
}

// Says so when text taken as CP1251 is mostly well-formed UTF-8: then a
// stray byte, not the encoding, is what kept it from being read as UTF-8.
std::string NearlyUtf8Warning(std::string_view text) {
  std::size_t sequenceBytes = 0;
  std::size_t strayBytes = 0;
  std::size_t firstStray = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else if (const std::size_t n = Utf8SequenceAt(text, i)) {
      sequenceBytes += n;
      i += n;
    } else {
      if (strayBytes++ == 0) firstStray = i;
      ++i;
    }
  }
  // Two two-byte letters and one stray byte (4 against 1) give a warning, while one letter among
  // three stray bytes does not. Only the first stray byte is named.
  if (sequenceBytes == 0 || strayBytes == 0 || sequenceBytes < strayBytes) return {};
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[firstStray])));
  return "текст прочитан в кодировке Windows-1251: он похож на UTF-8, но байт " + std::string(byte) + " в строке " +
         std::to_string(LineOf(text, firstStray)) + " не входит в правильную последовательность UTF-8";
}

}  // namespace

std::string DecodeProgramText(std::string_view bytes, std::string* warning) {
  switch (BomOf(bytes)) {
    case Bom::Utf32:
      throw FileError("текст в кодировке UTF-32 не читается; сохраните его в UTF-8 или Windows-1251");
    case Bom::Utf16Le:
      return FromUtf16(bytes.substr(kUtf16LeBom.size()), false);
    case Bom::Utf16Be:
      return FromUtf16(bytes.substr(kUtf16BeBom.size()), true);
    case Bom::Utf8:
    case Bom::None:
      break;
  }
  // Without a NUL, find gives npos and substr keeps the whole text.
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  const bool bom = text.starts_with(kUtf8Bom);
  if (bom) text.remove_prefix(kUtf8Bom.size());
  // A marked text is always converted, so a malformed byte after the mark is an error rather than
  // CP1251. An unmarked one is UTF-8 only when LooksLikeUtf8 says so; otherwise `warning` is
  // overwritten, and it is empty unless the text is nearly UTF-8.
  if (!bom && !cp1251::LooksLikeUtf8(text)) {
    if (warning) *warning = NearlyUtf8Warning(text);
    return std::string(text);
  }
  cp1251::Utf8Error error;
  std::optional<std::string> converted = cp1251::FromUtf8(text, &error);
  if (!converted) throw FileError(Utf8Refusal(text, error));
  return std::move(*converted);
}

// The first four bytes decide the mark, then 1 MiB chunks are appended until the end of the text
// or of the file turns up.
std::string ReadTextFileBytes(const std::filesystem::path& path, std::size_t limit) {
  InputFile file(path);
  std::string bytes(4, '\0');
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  const Bom bom = BomOf(bytes);
  // For UTF-32 only the mark is returned, since DecodeProgramText refuses it from those bytes
  // alone.
  if (bom == Bom::Utf32) return bytes;
  const bool utf16 = bom == Bom::Utf16Le || bom == Bom::Utf16Be;
  // Where the text ends: the first NUL byte, or in UTF-16 the first NUL
  // character (two zero bytes at an even offset).
  auto cutAtEnd = [&](std::size_t from) {
    if (utf16) {
      // The search starts past the two-byte mark, at an even offset: after a read ended at size 5,
      // `from` is 5 and the search starts at 4, so a zero pair split across two reads is still
      // found.
      for (std::size_t i = std::max<std::size_t>(from & ~std::size_t{1}, 2); i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\0' && bytes[i + 1] == '\0') {
          bytes.resize(i);
          return true;
        }
      }
      return false;
    }
    const std::size_t nul = bytes.find('\0', from);
    if (nul == std::string::npos) return false;
    bytes.resize(nul);
    return true;
  };
  // A limit of whole mebibytes is named in МБ: the default 256 << 20 reads "256 МБ", while 1000
  // goes through ByteCountText.
  const std::string tooLong = "текст длиннее " +
                              (limit % (1u << 20) == 0 ? std::to_string(limit >> 20) + " МБ" : ByteCountText(limit)) +
                              ", больше программа не читает";
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::size_t scanned = 0;
  while (!cutAtEnd(scanned)) {
    scanned = bytes.size();
    // This check comes before each read, so up to one chunk past the limit may be read. The check
    // after the loop refuses that, unless a NUL cut the text back within the limit.
    if (scanned > limit) throw FileError(tooLong);
    bytes.resize(scanned + kChunk);
    bytes.resize(scanned + file.Read(bytes.data() + scanned, kChunk));
    if (bytes.size() == scanned) break;  // the end of the file
  }
  if (bytes.size() > limit) throw FileError(tooLong);
  return bytes;
}

std::string ReadTextFile(const std::filesystem::path& path, std::string* warning) {
  try {
    return DecodeProgramText(ReadTextFileBytes(path), warning);
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для чтения файла");
  }
}

TableRows ParseProgramText(std::string_view bytes, std::string* warning) {
  return TextToGrid(DecodeProgramText(bytes, warning));
}

TableRows ReadProgramText(const std::filesystem::path& path, std::string* warning) {
  try {
    return TextToGrid(ReadTextFile(path, warning));
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для чтения файла");
  }
}

namespace {

// Nothing is collected when `warnings` is null.
TableRows RowsWithWarnings(const std::string& text, const std::string& encodingWarning,
                           std::vector<std::string>* warnings) {
  if (warnings && !encodingWarning.empty()) warnings->push_back(encodingWarning);
  return TextToGrid(text, warnings);
}

}  // namespace

TableRows ParseProgramText(std::string_view bytes, std::vector<std::string>* warnings) {
  std::string encodingWarning;
  const std::string text = DecodeProgramText(bytes, &encodingWarning);
  return RowsWithWarnings(text, encodingWarning, warnings);
}

TableRows ReadProgramText(const std::filesystem::path& path, std::vector<std::string>* warnings) {
  try {
    std::string encodingWarning;
    const std::string text = ReadTextFile(path, &encodingWarning);
    return RowsWithWarnings(text, encodingWarning, warnings);
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для чтения файла");
  }
}

std::string SerializeProgramText(const TableRows& rows) { return LinesText(GridToLines(rows)); }

namespace {

// Why import would not read `row` back as export writes it, or nothing.
std::string ExportRefusal(const TableRow& row, std::size_t number) {
  // Only the first problem is reported: the cells in the order pattern, replacement, comment, and
  // within a cell TAB, then line break, then NUL. A TAB passes only in the comment.
  struct Cell {
    const char* name;
    std::string_view text;
    bool tabSplits;  // a TAB in it would start the next cell
  };
  const Cell cells[] = {{"образце", TrimControls(row.PatternCell), true},
                        {"замене", TrimControls(row.ReplacementCell), true},
                        {"комментарии", TrimControls(row.CommentCell), false}};
  const std::string where = "строка " + std::to_string(number) + " таблицы: в ";
  const std::string why = ", а в текстовом файле так строку не записать";
  for (const Cell& cell : cells) {
    if (cell.tabSplits && cell.text.find('\t') != std::string_view::npos)
      return where + cell.name + " есть знак табуляции" + why;
    if (cell.text.find_first_of("\r\n") != std::string_view::npos)
      return where + cell.name + " есть перевод строки" + why;
    if (cell.text.find('\0') != std::string_view::npos)
      return where + cell.name + " есть символ с кодом 0" + why;
  }
  return {};
}

}  // namespace

std::string ProgramTextBytes(const TableRows& rows) {
  // Every row is checked before any text is built, so a refusal names the first offending row
  // (1-based) and yields no bytes.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (const std::string refusal = ExportRefusal(rows[i], i + 1); !refusal.empty()) throw FileError(refusal);
  std::string text = SerializeProgramText(rows);
  // Import reads text that is well-formed UTF-8 as UTF-8; CP1251 whose bytes
  // happen to form it is written as UTF-8 with its mark instead, which
  // import reads back byte for byte.
  if (cp1251::LooksLikeUtf8(text) || BomOf(text) != Bom::None) return std::string(kUtf8Bom) + cp1251::ToUtf8(text);
  return text;
}

void WriteProgramText(const std::filesystem::path& path, const TableRows& rows) {
  std::string bytes;
  try {
    bytes = ProgramTextBytes(rows);
  } catch (const std::bad_alloc&) {
    throw FileError("недостаточно памяти для записи файла");
  }
  // The bytes are built before the target is touched, so a refused row or a lack of memory leaves
  // the file as it was.
  WriteFileAtomically(path, bytes);
}

}  // namespace divere
