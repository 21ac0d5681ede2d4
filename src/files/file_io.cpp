#include "files/file_io.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <memory>
#include <system_error>

#include "files/task_file.h"

#if defined(_WIN32)
#include <process.h>
#define DIVERE_GETPID _getpid
#else
#include <unistd.h>
#define DIVERE_GETPID getpid
#endif

namespace divere {
namespace {

namespace fs = std::filesystem;

// A short Russian reason for the common failures, the system's text otherwise.
std::string Reason(std::error_code ec) {
  if (ec == std::errc::no_such_file_or_directory) return "нет такого файла или папки";
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
    return "нет доступа";
  if (ec == std::errc::no_space_on_device) return "нет места на диске";
  if (ec == std::errc::read_only_file_system) return "диск только для чтения";
  if (ec == std::errc::is_a_directory) return "это папка, а не файл";
  if (ec == std::errc::not_a_directory) return "часть пути не является папкой";
  if (ec == std::errc::filename_too_long) return "слишком длинное имя";
  return ec.message();
}

std::string ErrnoReason(int err) { return Reason(std::error_code(err, std::generic_category())); }

// A name for the temporary file that no other writer of this process or of
// another one picks at the same moment.
fs::path TemporaryName(const fs::path& target, int attempt) {
  static std::atomic<unsigned> counter{0};
  // Built on the path itself, so a name in any script survives on every system.
  fs::path name = ".";
  name += target.filename();
  name += "." + std::to_string(DIVERE_GETPID()) + "." + std::to_string(counter++) + "." +
          std::to_string(attempt) + ".tmp";
  return target.parent_path() / name;
}

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const fs::path& Path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  fs::path path_;
};

}  // namespace

std::string ReadFileBytes(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st))
    throw FileError("не удалось открыть файл: " + Reason(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)));
  if (fs::is_directory(st)) throw FileError("не удалось открыть файл: это папка, а не файл");

  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError("не удалось открыть файл: " + ErrnoReason(errno ? errno : EIO));
  std::string bytes;
  char chunk[64 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw FileError("ошибка чтения файла: " + ErrnoReason(errno ? errno : EIO));
  return bytes;
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  fs::path target = path;
  std::error_code ec;
  // Replace what a link points to, so that the link itself survives.
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) target = resolved;
    ec.clear();
  }
  if (target.filename().empty()) throw FileError("не удалось записать файл: пустое имя файла");
  if (fs::is_directory(fs::status(target, ec)))
    throw FileError("не удалось записать файл: это папка, а не файл");

  // Create the temporary file; a name that exists already is never reused.
  std::unique_ptr<TemporaryFile> temp;
  std::ofstream out;
  for (int attempt = 0; attempt < 100 && !temp; ++attempt) {
    fs::path name = TemporaryName(target, attempt);
    if (fs::exists(fs::symlink_status(name, ec))) continue;
    errno = 0;
    out.open(name, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!out) {
      const int err = errno ? errno : EIO;
      throw FileError("не удалось создать временный файл в папке файла: " + ErrnoReason(err));
    }
    temp = std::make_unique<TemporaryFile>(std::move(name));
  }
  if (!temp) throw FileError("не удалось создать временный файл в папке файла");

  errno = 0;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) {
    const int err = errno ? errno : EIO;
    throw FileError("не удалось записать файл: " + ErrnoReason(err));
  }
  out.close();
  if (!out) {
    const int err = errno ? errno : EIO;
    throw FileError("не удалось записать файл: " + ErrnoReason(err));
  }

  // The new file keeps the permissions of the one it replaces.
  const fs::file_status old = fs::status(target, ec);
  if (!ec && fs::exists(old)) fs::permissions(temp->Path(), old.permissions(), ec);

  fs::rename(temp->Path(), target, ec);
  if (ec) throw FileError("не удалось заменить файл: " + Reason(ec));
  temp->Release();
}

}  // namespace divere
