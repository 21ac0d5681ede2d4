#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace divere {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = std::size_t{1} << 20;

// A short Russian reason for the common failures, the system's text otherwise.
std::string Reason(int err) {
  switch (err) {
    case ENOENT: return "нет такого файла или папки";
    case EACCES:
    case EPERM: return "нет доступа";
    case ENOSPC: return "нет места на диске";
    case EDQUOT: return "превышена дисковая квота";
    case EROFS: return "диск доступен только для чтения";
    case EISDIR: return "это папка, а не файл";
    case ENOTDIR: return "часть пути не является папкой";
    case ENAMETOOLONG: return "слишком длинное имя";
    case ELOOP: return "слишком много символических ссылок подряд";
    case EFBIG: return "файл стал бы слишком большим";
    case EIO: return "ошибка ввода-вывода";
    case EBUSY:
    case ETXTBSY: return "файл занят";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ENOMEM: return "недостаточно памяти";
  }
  return std::strerror(err);
}

// Why a file of this kind is not taken.
std::string NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "это папка, а не файл";
  if (S_ISFIFO(mode)) return "это не обычный файл, а именованный канал (FIFO)";
  if (S_ISCHR(mode)) return "это не обычный файл, а символьное устройство";
  if (S_ISBLK(mode)) return "это не обычный файл, а блочное устройство";
  if (S_ISSOCK(mode)) return "это не обычный файл, а сокет";
  return "это не обычный файл";
}

// "256 МБ" for whole mebibytes, the byte count otherwise.
std::string SizeText(std::uint64_t n) {
  if (n >= (1u << 20) && n % (1u << 20) == 0) return std::to_string(n >> 20) + " МБ";
  return ByteCountText(n);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  // The error of closing, 0 when it went well.
  int Close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// 0, or the error that stopped the write.
int WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, std::min(n, kChunk));
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

// Copies the rest of `from` to `to`; 0, or the error that stopped it.
int CopyRest(int from, int to) {
  std::vector<char> buffer(kChunk);
  for (;;) {
    const ssize_t r = ::read(from, buffer.data(), buffer.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return 0;
    if (const int err = WriteAll(to, buffer.data(), static_cast<std::size_t>(r))) return err;
  }
}

int Sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Makes a rename or a removal in `folder` durable. Some file systems cannot
// sync a folder; the change is made all the same, so a failure here is not one
// of the save.
void SyncFolder(const fs::path& folder) {
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) Sync(dir.Get());
}

// Why no new file could be made in a file's folder.
std::string SideFileReason(int err) {
  if (err == EACCES || err == EPERM) return "нет прав на запись в папку файла";
  if (err == EEXIST) return "не удалось создать файл в папке файла";
  return Reason(err);
}

// A new file with a short name of fixed length in `folder`, so that any name
// that can be opened can also be saved. Removed again unless released.
class SideFile {
 public:
  // The new file, or null with `error` set when none can be made there.
  static std::unique_ptr<SideFile> Create(const fs::path& folder, int& error) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
    error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = ".divere-";
      for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
      fs::path path = folder / name;
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd >= 0) return std::unique_ptr<SideFile>(new SideFile(std::move(path), fd));
      error = errno;
      if (errno == EINTR || errno == EEXIST) continue;
      return nullptr;
    }
    return nullptr;
  }
  ~SideFile() {
    fd_.Close();
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  int Get() const { return fd_.Get(); }
  int Close() { return fd_.Close(); }
  const fs::path& Path() const { return path_; }
  // It has become the file itself, or must stay: it is not removed.
  void Keep() { path_.clear(); }

 private:
  SideFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  fs::path path_;
  Fd fd_;
};

// What a save writes to: the path itself, or, for a symbolic link, the file it
// points to, which need not exist yet.
struct Target {
  fs::path path;
  bool exists = false;
  struct stat st {};
};

// A link in a sticky folder that anyone may write (like /tmp) is followed
// only when it belongs to this user or to the folder's owner: otherwise
// another user could make a name the user is about to save to point at a
// file of the user's own. The kernel applies this rule to opens when
// fs.protected_symlinks is set; a save that reads links itself applies it
// always.
void CheckLinkMayBeFollowed(const fs::path& link, const struct stat& linkStat) {
  const fs::path folder = link.parent_path();
  struct stat folderStat {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &folderStat) != 0) throw FileError(Reason(errno));
  const bool shared = (folderStat.st_mode & S_ISVTX) && (folderStat.st_mode & S_IWOTH);
  if (!shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == folderStat.st_uid) return;
  throw FileError(
      "это символическая ссылка другого пользователя в общей папке; по такой ссылке файл не записывается");
}

Target ResolveTarget(const fs::path& path) {
  if (path.empty()) throw FileError("пустое имя файла");
  Target t;
  t.path = path;
  for (int hops = 0;; ++hops) {
    if (::lstat(t.path.c_str(), &t.st) != 0) {
      if (errno == ENOENT) return t;  // a new file, or where a dangling link points
      throw FileError(Reason(errno));
    }
    if (!S_ISLNK(t.st.st_mode)) {
      t.exists = true;
      return t;
    }
    if (hops >= 40) throw FileError(Reason(ELOOP));
    CheckLinkMayBeFollowed(t.path, t.st);
    std::string link(static_cast<std::size_t>(std::max<off_t>(t.st.st_size, 255)) + 1, '\0');
    const ssize_t n = ::readlink(t.path.c_str(), link.data(), link.size());
    if (n < 0) throw FileError(Reason(errno));
    if (static_cast<std::size_t>(n) >= link.size()) continue;  // the link changed meanwhile: look again
    link.resize(static_cast<std::size_t>(n));
    t.path = t.path.parent_path() / fs::path(link);
  }
}

// Refuses what a save must not replace.
void CheckReplaceable(const Target& t) {
  if (!t.exists) return;
  if (!S_ISREG(t.st.st_mode)) throw FileError(NotRegular(t.st.st_mode));
  const bool readOnly = (t.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  // The superuser may write anything; like an editor, it still keeps to a
  // file that nobody may write.
  if (readOnly) throw FileError("файл доступен только для чтения");
  if (::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0)
    throw FileError(errno == EACCES || errno == EPERM ? "нет прав на запись в этот файл" : Reason(errno));
}

// Writes `side`, a new file beside the old one, and renames it into place.
// False, with nothing changed, when the new file could not keep the old
// one's owner.
bool ReplaceByRename(const Target& t, SideFile& side, std::string_view bytes) {
  if (t.exists) {
    if (::fchown(side.Get(), t.st.st_uid, t.st.st_gid) != 0) return false;
    ::fchmod(side.Get(), t.st.st_mode & 07777);
  }
  if (const int err = WriteAll(side.Get(), bytes.data(), bytes.size())) throw FileError(Reason(err));
  // The content reaches the disk before the name points to it.
  if (const int err = Sync(side.Get())) throw FileError(Reason(err));
  if (const int err = side.Close()) throw FileError(Reason(err));
  if (::rename(side.Path().c_str(), t.path.c_str()) != 0) throw FileError(Reason(errno));
  side.Keep();
  SyncFolder(t.path.parent_path());
  return true;
}

// 0, or the error that stopped writing `bytes` over the whole content of `fd`.
int Overwrite(int fd, const char* data, std::size_t n) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (const int err = WriteAll(fd, data, n)) return err;
  if (::ftruncate(fd, static_cast<off_t>(n)) != 0) return errno;
  return Sync(fd);
}

// The rest of `fd` in memory; 0, or the error that stopped the reading.
int ReadRest(int fd, std::string& bytes) {
  std::vector<char> buffer(kChunk);
  for (;;) {
    const ssize_t r = ::read(fd, buffer.data(), buffer.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return 0;
    bytes.append(buffer.data(), static_cast<std::size_t>(r));
  }
}

// Writes into the file itself, so that its every hard link, its owner and
// its mode stay. The old content is secured first: in a copy beside the file
// that reaches the disk before the file is touched, or, where no file can be
// made beside it, in memory. A failed write puts the old content back.
void WriteInPlace(const Target& t, std::string_view bytes) {
  Fd file(::open(t.path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.Get() < 0) throw FileError(Reason(errno));
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) throw FileError(Reason(errno));
  if (!S_ISREG(st.st_mode)) throw FileError(NotRegular(st.st_mode));

  const fs::path folder = t.path.parent_path();
  int sideError = 0;
  std::unique_ptr<SideFile> copy = SideFile::Create(folder, sideError);
  std::string old;
  if (copy) {
    if (const int err = CopyRest(file.Get(), copy->Get())) throw FileError(Reason(err));
    if (const int err = Sync(copy->Get())) throw FileError(Reason(err));
    SyncFolder(folder);
  } else {
    try {
      old.reserve(static_cast<std::size_t>(st.st_size));
      if (const int err = ReadRest(file.Get(), old)) throw FileError(Reason(err));
    } catch (const std::bad_alloc&) {
      throw FileError("недостаточно памяти, чтобы сохранить прежнее содержимое файла на время записи");
    }
  }

  const int err = Overwrite(file.Get(), bytes.data(), bytes.size());
  if (err == 0) {
    if (const int closeErr = file.Close()) throw FileError(Reason(closeErr));
    return;  // the copy is removed
  }
  // Put the old content back.
  int restore = 0;
  if (copy) {
    restore = ::lseek(copy->Get(), 0, SEEK_SET) == 0 ? 0 : errno;
    if (restore == 0 && ::lseek(file.Get(), 0, SEEK_SET) != 0) restore = errno;
    if (restore == 0) restore = CopyRest(copy->Get(), file.Get());
    if (restore == 0 && ::ftruncate(file.Get(), st.st_size) != 0) restore = errno;
    if (restore == 0) restore = Sync(file.Get());
  } else {
    restore = Overwrite(file.Get(), old.data(), old.size());
  }
  if (restore != 0) {
    if (copy) {
      copy->Keep();
      throw FileError(Reason(err) + "; прежнее содержимое файла сохранено в " + copy->Path().string());
    }
    throw FileError(Reason(err) + "; прежнее содержимое файла восстановить не удалось: " + Reason(restore));
  }
  throw FileError(Reason(err));
}

}  // namespace

std::string ErrorReason(int errorNumber) { return Reason(errorNumber); }

std::string ByteCountText(std::uint64_t n) {
  const std::uint64_t last = n % 10;
  const std::uint64_t lastTwo = n % 100;
  const bool few = last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14);
  return std::to_string(n) + (few ? " байта" : " байт");
}

// ---- reading

InputFile::InputFile(const fs::path& path) {
  struct stat st {};
  // Looked at before it is opened: opening a FIFO would wait for a writer.
  if (::stat(path.c_str(), &st) != 0) throw FileError(Reason(errno));
  if (!S_ISREG(st.st_mode)) throw FileError(NotRegular(st.st_mode));
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw FileError(Reason(errno));
  // The name may have changed hands between the look and the open.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    ::close(fd_);
    throw FileError(S_ISREG(st.st_mode) ? Reason(err) : NotRegular(st.st_mode));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::Read(char* data, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, data + got, std::min(n - got, kChunk));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw FileError("ошибка чтения: " + Reason(errno));
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  position_ += got;
  return got;
}

bool InputFile::ReadExactly(char* data, std::size_t n) { return Read(data, n) == n; }

void InputFile::Skip(std::uint64_t n) {
  if (::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) < 0) throw FileError("ошибка чтения: " + Reason(errno));
  position_ += n;
}

std::string ReadFileBytes(const fs::path& path, std::size_t limit) {
  InputFile file(path);
  const std::string tooLong = "файл больше " + SizeText(limit);
  if (file.Size() > limit) throw FileError(tooLong);
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(file.Size()));
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  // A file that grew since it was opened is read on, within the limit.
  char chunk[64 * 1024];
  while (const std::size_t n = file.Read(chunk, sizeof chunk)) {
    if (bytes.size() + n > limit) throw FileError(tooLong);
    bytes.append(chunk, n);
  }
  return bytes;
}

// ---- writing

void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  const Target target = ResolveTarget(path);
  CheckReplaceable(target);
  if (target.exists && target.st.st_nlink > 1) return WriteInPlace(target, bytes);
  int sideError = 0;
  std::unique_ptr<SideFile> side = SideFile::Create(target.path.parent_path(), sideError);
  if (!side) {
    // A folder the user may not write (a shared class folder) can still hold
    // a file the user may write: that file is written where it is.
    if (target.exists) return WriteInPlace(target, bytes);
    throw FileError(SideFileReason(sideError));
  }
  if (!ReplaceByRename(target, *side, bytes)) {
    side.reset();
    WriteInPlace(target, bytes);
  }
}

// ---- writing piece by piece

struct StreamedFileWriter::Impl {
  Target target;
  std::unique_ptr<SideFile> side;
  std::string buffer;
  void Flush() {
    if (const int err = WriteAll(side->Get(), buffer.data(), buffer.size())) throw FileError(Reason(err));
    buffer.clear();
  }
};

StreamedFileWriter::StreamedFileWriter(const fs::path& path) : impl_(std::make_unique<Impl>()) {
  impl_->target = ResolveTarget(path);
  CheckReplaceable(impl_->target);
  int sideError = 0;
  impl_->side = SideFile::Create(impl_->target.path.parent_path(), sideError);
  if (!impl_->side) throw FileError(SideFileReason(sideError));
  if (impl_->target.exists) {
    // The new file keeps the old one's owner where it may, and its mode.
    [[maybe_unused]] const int owned = ::fchown(impl_->side->Get(), impl_->target.st.st_uid, impl_->target.st.st_gid);
    ::fchmod(impl_->side->Get(), impl_->target.st.st_mode & 07777);
  }
  impl_->buffer.reserve(kChunk);
}

StreamedFileWriter::~StreamedFileWriter() = default;

void StreamedFileWriter::Write(std::string_view bytes) {
  if (!impl_->side) throw FileError(Reason(EBADF));
  if (impl_->buffer.size() + bytes.size() > kChunk) impl_->Flush();
  if (bytes.size() >= kChunk) {
    if (const int err = WriteAll(impl_->side->Get(), bytes.data(), bytes.size())) throw FileError(Reason(err));
  } else {
    impl_->buffer.append(bytes);
  }
}

void StreamedFileWriter::Commit() {
  if (!impl_->side) throw FileError(Reason(EBADF));
  SideFile& side = *impl_->side;
  impl_->Flush();
  // The content reaches the disk before the name points to it.
  if (const int err = Sync(side.Get())) throw FileError(Reason(err));
  if (const int err = side.Close()) throw FileError(Reason(err));
  if (::rename(side.Path().c_str(), impl_->target.path.c_str()) != 0) throw FileError(Reason(errno));
  side.Keep();
  impl_->side.reset();
  SyncFolder(impl_->target.path.parent_path());
}

}  // namespace divere
