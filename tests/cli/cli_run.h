#pragma once
// Runs the built divere-cli as a separate process and gives back what it
// printed and how it exited.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/temp_dir.h"

namespace cli_test {

namespace fs = std::filesystem;

struct CliResult {
  int code = -1;  // the exit status; 1000 + the signal when killed
  std::string out;
  std::string err;
};

struct CliOptions {
  std::string stdoutPath;  // where the standard output goes instead of a file of the test's own
  bool terminal = false;   // both outputs go to a pseudo-terminal; `out` gets what it shows
};

// The runner as a child process, killed when it takes more than 20 s, so a
// runner that waits for ever fails its test instead of hanging it.
inline CliResult RunCli(const std::vector<std::string>& args, const CliOptions& options = {}) {
  TempDir dir;
  const std::string outPath = options.stdoutPath.empty() ? (dir / "stdout").string() : options.stdoutPath;
  const std::string errPath = (dir / "stderr").string();
  std::vector<std::string> all = {DIVERE_CLI};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto child = [&] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A runner that reads without end runs out of memory here, not the machine.
    const rlimit memory{std::uint64_t{4} << 30, std::uint64_t{4} << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
    execv(argv[0], argv.data());
    _exit(127);
  };

  int master = -1;
  pid_t pid = -1;
  if (options.terminal) {
    termios raw{};
    cfmakeraw(&raw);
    pid = forkpty(&master, nullptr, &raw, nullptr);
    if (pid == 0) child();
  } else {
    pid = fork();
    if (pid == 0) {
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
      child();
    }
  }
  CliResult r;
  if (pid < 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  bool exited = false;
  while (!exited) {
    if (master >= 0) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) r.out.append(buffer, static_cast<std::size_t>(n));
        if (n <= 0) {  // the terminal's other end is closed
          close(master);
          master = -1;
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    exited = waitpid(pid, &status, WNOHANG) == pid;
    if (!exited && std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "divere-cli still running after 20 s: killed";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      exited = true;
    }
  }
  if (master >= 0) {
    // What is still on its way from the terminal.
    for (;;) {
      char buffer[4096];
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      r.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  if (!options.terminal) {
    if (options.stdoutPath.empty()) r.out = ReadAll(outPath);
    r.err = ReadAll(errPath);
  }
  return r;
}

inline std::string Example(const std::string& name) { return (fs::path(DIVERE_EXAMPLES) / name).string(); }

inline std::vector<std::string> SplitOutput(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace cli_test
