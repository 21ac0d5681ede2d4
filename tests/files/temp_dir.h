#pragma once
// Helpers of the file tests: a fresh temporary folder removed with its content,
// reading a whole file, a small limit on file sizes, and table rows printed
// readably in failures.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#if defined(__unix__)
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#endif

#include "engine/program_table.h"

class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("divere-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes `bytes` to the named file and returns its path.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path p = path_ / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  // How many entries the folder holds.
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator()));
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace divere {
// Table rows as readable text in test failures.
inline void PrintTo(const TableRow& r, std::ostream* os) {
  *os << "{" << testing::PrintToString(r.PatternCell) << ", " << testing::PrintToString(r.ReplacementCell) << ", "
      << testing::PrintToString(r.CommentCell) << "}";
}
}  // namespace divere

#if defined(__unix__)
// Files of this process may not grow past 4 KiB while `f` runs, so writing a
// larger file fails part of the way through.
template <typename F>
void WithSmallFileLimit(F&& f) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  f();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
}
#endif

#if defined(__unix__)
// Users the tests act as where permissions matter; they need not exist in
// the user database.
inline constexpr uid_t kStudent = 65534;  // "nobody" on Debian
inline constexpr uid_t kOtherUser = 65533;

// Whether this process may act as another user (only the superuser may).
inline bool CanActAsOtherUsers() { return geteuid() == 0; }

// Runs `f` in a child process that has become the user `uid` (group the
// same number, no supplementary groups) and returns what `f` returned, or
// what went wrong. Only the superuser can do this; callers skip otherwise.
inline std::string AsUser(uid_t uid, const std::function<std::string()>& f) {
  int channel[2];
  if (pipe(channel) != 0) return "(pipe failed)";
  const pid_t pid = fork();
  if (pid < 0) return "(fork failed)";
  if (pid == 0) {
    close(channel[0]);
    std::string answer;
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) {
      answer = "(could not become user " + std::to_string(uid) + ")";
    } else {
      try {
        answer = f();
      } catch (const std::exception& e) {
        answer = std::string("(exception) ") + e.what();
      }
    }
    const char* p = answer.data();
    std::size_t left = answer.size();
    while (left > 0) {
      const ssize_t w = write(channel[1], p, left);
      if (w <= 0) break;
      p += w;
      left -= static_cast<std::size_t>(w);
    }
    _exit(0);
  }
  close(channel[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "(the child process died)";
  return answer;
}
#endif
