#pragma once
// Reading regular files no further than a reader needs, and replacing a file
// so that neither a failure nor a power cut loses the old one. Every failure
// is a FileError whose message is the reason in Russian, fit to be shown
// after "Не удалось загрузить файл ..." or "Не удалось сохранить файл ...".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace divere {

// A file that cannot be read, written or understood; the message (UTF-8)
// names the problem.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "1 байт", "3 байта", "5 байт", "22 байта": a byte count in words.
std::string ByteCountText(std::uint64_t n);

// The reason for a system error number, in Russian for the common ones.
std::string ErrorReason(int errorNumber);

// A regular file open for reading. Anything else (a folder, a FIFO, a device,
// a socket) is refused before it is opened, so that opening never blocks and
// never reads without end.
class InputFile {
 public:
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The size the file had when it was opened, and how much of it is left.
  std::uint64_t Size() const { return size_; }
  std::uint64_t Remaining() const { return position_ < size_ ? size_ - position_ : 0; }

  // Reads up to `n` bytes; fewer only at the end of the file.
  std::size_t Read(char* data, std::size_t n);
  // Exactly `n` bytes, or false when the file ends first.
  bool ReadExactly(char* data, std::size_t n);
  // Moves `n` bytes on without reading them.
  void Skip(std::uint64_t n);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

// Reads up to 256 MiB unless told otherwise.
inline constexpr std::size_t kDefaultReadLimit = std::size_t{256} << 20;

// The whole content of a regular file; refused when it holds more than
// `limit` bytes.
std::string ReadFileBytes(const std::filesystem::path& path, std::size_t limit = kDefaultReadLimit);

// Replaces the content of the file at `path` with `bytes`.
// - A read-only file, a file the user may not write and anything that is not
//   a regular file are refused.
// - A symbolic link is followed, also a dangling one: the file is written where
//   the link points, and the link stays a link. In a sticky folder anyone may
//   write (like /tmp), a link of another user is not followed unless it
//   belongs to the folder's owner.
// - Normally the bytes go to a new file in the same folder, reach the disk,
//   and the new file is renamed over the old one. A file with several hard
//   links, one whose owner a new file could not keep, or one in a folder where
//   no new file can be made (a folder the user may not write) is written in
//   place instead, after its old content has been secured: in a copy beside it
//   that has reached the disk, or in memory where no copy can be made there.
//   A failed write puts the old content back.
// On any failure the old file is as it was and FileError says why.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// A file written piece by piece, for content too large to hold at once: the
// pieces go to a new file beside the target, which Commit brings to the disk
// and renames over the target. Until then the target is untouched, and a
// writer destroyed without Commit (cancelled, or failed) removes its new file.
// The target is checked as WriteFileAtomically checks it; since the content is
// not held, a folder where no new file can be made is refused rather than the
// file being written in place.
class StreamedFileWriter {
 public:
  explicit StreamedFileWriter(const std::filesystem::path& path);
  ~StreamedFileWriter();
  StreamedFileWriter(const StreamedFileWriter&) = delete;
  StreamedFileWriter& operator=(const StreamedFileWriter&) = delete;

  void Write(std::string_view bytes);
  // The new file replaces the target.
  void Commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace divere
