// What saving and reading do with what is at a path: non-regular files,
// permissions, links, long names, durability, and reading no more than needed.

#include "files/file_io.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cp.h"
#include "files/program_text.h"
#include "files/task_file.h"
#include "files/temp_dir.h"
#include "files/test_cases.h"
#include "main/check_set_file.h"

// ---- Seen from outside: the save's calls of fsync and rename ---------------

namespace {
bool g_recording = false;
std::vector<std::string> g_calls;

std::string FdPath(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = readlink(link, target, sizeof target - 1);
  return n < 0 ? "?" : std::string(target, static_cast<std::size_t>(n));
}
}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  if (g_recording) g_calls.push_back("fsync " + FdPath(fd));
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  if (g_recording) g_calls.push_back(std::string("rename ") + from + " " + to);
  return real(from, to);
}

namespace divere {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kExample27 =
    "\x03\x00\x00\x00" "Abc"
    "\x06\x00\x00\x00" "1011\r\n"
    "\x06\x00\x00\x00" "1\t0\t\r\n"s;
const std::string kEmpty14 = "\x00\x00\x00\x00\x02\x00\x00\x00\r\n\x00\x00\x00\x00"s;

template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const FileError& e) {
    return e.what();
  }
  return "(no error)";
}

bool IsRoot() { return geteuid() == 0; }

// Runs `f` on another thread and gives up after a few seconds, so a reader
// that waits on a FIFO fails the test instead of hanging it. A writer opening
// and closing the FIFO then lets the stuck reader go.
std::string Guarded(const std::function<std::string()>& f, const fs::path& fifo = {}) {
  std::mutex m;
  std::condition_variable done;
  bool finished = false;
  std::string result;
  std::thread worker([&] {
    std::string r = f();
    std::lock_guard lock(m);
    result = std::move(r);
    finished = true;
    done.notify_one();
  });
  std::unique_lock lock(m);
  if (!done.wait_for(lock, std::chrono::seconds(5), [&] { return finished; })) {
    lock.unlock();
    ADD_FAILURE() << "still waiting after 5 s";
    for (int i = 0; i < 100 && !fifo.empty(); ++i) {
      const int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) {
        close(w);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return "(hung)";
  }
  lock.unlock();
  worker.join();
  return result;
}

// The kinds of things that are not regular files, made in a folder of our own.
struct Node {
  std::string kind;
  fs::path path;
  std::string message;  // what a reader and a writer say about it
};

std::vector<Node> NonRegularNodes(const TempDir& dir, bool forWriting) {
  std::vector<Node> nodes;
  const fs::path fifo = dir / "fifo.nma";
  if (mkfifo(fifo.c_str(), 0666) == 0) nodes.push_back({"FIFO", fifo, "именованный канал (FIFO)"});

  const fs::path socketPath = dir / "socket.nma";
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
    nodes.push_back({"socket", socketPath, "сокет"});
  if (s >= 0) close(s);

  // A device of our own, like /dev/null; reading the real one is harmless too,
  // but a save must never be pointed at a real device.
  fs::path device = dir / "null-device.nma";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device = forWriting ? fs::path() : "/dev/null";
  if (!device.empty()) {
    nodes.push_back({"character device", device, "символьное устройство"});
    fs::create_symlink(device, dir / "link-to-device.nma");
    nodes.push_back({"link to a device", dir / "link-to-device.nma", "символьное устройство"});
  }
  if (!forWriting) nodes.push_back({"/dev/zero", "/dev/zero", "символьное устройство"});
  fs::create_symlink(fifo, dir / "link-to-fifo.nma");
  nodes.push_back({"link to a FIFO", dir / "link-to-fifo.nma", "именованный канал (FIFO)"});
  fs::create_directory(dir / "folder.nma");
  nodes.push_back({"folder", dir / "folder.nma", "это папка, а не файл"});
  return nodes;
}

// ---- Reading ----------------------------------------------------------------

TEST(Readers, RefuseAnythingButARegularFileAtOnce) {
  TempDir dir;
  const std::vector<Node> nodes = NonRegularNodes(dir, false);
  ASSERT_GE(nodes.size(), 5u);
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> readers = {
      {"LoadTask", [](const fs::path& p) { LoadTask(p); }},
      {"ReadProgramText", [](const fs::path& p) { ReadProgramText(p); }},
      {"ReadTestCases", [](const fs::path& p) { ReadTestCases(p); }},
      {"ReadFileBytes", [](const fs::path& p) { ReadFileBytes(p); }},
      {"HasTaskFileStructure", [](const fs::path& p) { HasTaskFileStructure(p); }},
  };
  for (const Node& node : nodes) {
    for (const auto& [name, read] : readers) {
      SCOPED_TRACE(node.kind + " by " + name);
      const std::string message =
          Guarded([&, read = read] { return ErrorOf([&] { read(node.path); }); }, dir / "fifo.nma");
      EXPECT_NE(message.find(node.message), std::string::npos) << message;
    }
  }
}

// How many bytes this process has read so far.
std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

TEST(Readers, ReadNoMoreThanTheFormatNeeds) {
  TempDir dir;
  // 2 GiB of nothing: three blocks of length 0, then nothing but zeros.
  const fs::path sparse = dir / "sparse.nma";
  {
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{2} << 30), 0);
    close(fd);
  }
  // A sound task followed by 8 MiB that belong to no block.
  const fs::path trailing = dir.Write("trailing.nma", kExample27 + std::string(8u << 20, 'x'));

  struct Case {
    const char* name;
    std::function<void()> read;
  };
  const std::vector<Case> cases = {
      {"sparse task", [&] { EXPECT_EQ(LoadTask(sparse).WorkString, std::nullopt); }},
      {"sparse task's structure", [&] { EXPECT_FALSE(HasTaskFileStructure(sparse)); }},
      {"sparse program text", [&] { EXPECT_EQ(ReadProgramText(sparse), TableRows(1)); }},
      {"trailing bytes", [&] { EXPECT_EQ(LoadTask(trailing).Condition, "Abc"); }},
      {"trailing structure", [&] { EXPECT_FALSE(HasTaskFileStructure(trailing)); }},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = BytesReadSoFar();
    c.read();
    EXPECT_LT(BytesReadSoFar() - before, std::uint64_t{2} << 20) << c.name;
  }
}

TEST(Readers, ATextPastTheLimitIsRefusedNamingIt) {
  TempDir dir;
  const auto path = dir.Write("long.txt", std::string((1u << 20) + 1, 'a'));
  EXPECT_EQ(ErrorOf([&] { ReadTextFileBytes(path, 1u << 20); }), "текст длиннее 1 МБ, больше программа не читает");
  EXPECT_EQ(ReadTextFileBytes(path, 2u << 20).size(), (1u << 20) + 1);
  // The text ends at its first NUL, wherever the limit is.
  const auto nul = dir.Write("nul.txt", "a\tb\r\n\0"s + std::string(3u << 20, 'c'));
  EXPECT_EQ(ReadTextFileBytes(nul, 1u << 20), "a\tb\r\n");
  EXPECT_EQ(ErrorOf([&] { ReadFileBytes(path, 1000); }), "файл больше 1000 байт");
}

TEST(Readers, TaskStructureIsRecognisedByItsBlocks) {
  TempDir dir;
  const std::vector<std::pair<std::string, bool>> cases = {
      {kExample27, true},
      {kEmpty14, true},
      {std::string(12, '\0'), true},
      {kExample27 + "x", false},                 // a byte that no block covers
      {kExample27.substr(0, 26), false},         // the last block cut short
      {"", false},
      {"a -> b\r\nb -> c\r\n", false},            // a program text
      {"\xFF\xFF\xFF\xFF" + kExample27, false},  // a negative length
  };
  for (const auto& [bytes, expected] : cases)
    EXPECT_EQ(HasTaskFileStructure(dir.Write("t", bytes)), expected) << testing::PrintToString(bytes);
}

// ---- Saving -------------------------------------------------------------------

TEST(Saving, RefusesAnythingButARegularFileAndLeavesItAsItWas) {
  TempDir dir;
  for (const Node& node : NonRegularNodes(dir, true)) {
    SCOPED_TRACE(node.kind);
    struct stat before {};
    ASSERT_EQ(lstat(node.path.c_str(), &before), 0);
    const std::string message =
        Guarded([&] { return ErrorOf([&] { SaveTask(node.path, Task{"", "", {}}); }); }, dir / "fifo.nma");
    EXPECT_NE(message.find(node.message), std::string::npos) << message;
    struct stat after {};
    ASSERT_EQ(lstat(node.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

TEST(Saving, RefusesAReadOnlyFile) {
  TempDir dir;
  const auto path = dir.Write("t.nma", "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(ErrorOf([&] { SaveTask(path, Task{}); }), "файл доступен только для чтения");
  EXPECT_EQ(ReadAll(path), "old");
  EXPECT_EQ(dir.EntryCount(), 1u);
  // Through a link as well.
  fs::create_symlink(path, dir / "link.nma");
  EXPECT_EQ(ErrorOf([&] { SaveTask(dir / "link.nma", Task{}); }), "файл доступен только для чтения");
  EXPECT_EQ(ReadAll(path), "old");
}

// Run as the superuser, the test tries a save as another user: a file it may
// not write is refused although the folder would let it be replaced.
TEST(Saving, RefusesAFileAnotherUserOwns) {
  if (!IsRoot()) GTEST_SKIP() << "needs the superuser to act as another user";
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms::all);  // anyone may create and rename here
  const auto path = dir.Write("t.nma", "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    const std::string message = ErrorOf([&] { SaveTask(path, Task{}); });
    _exit(message == "нет прав на запись в этот файл" ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadAll(path), "old");
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(Saving, KeepsTheOwnerOfAFileItMayWrite) {
  if (!IsRoot()) GTEST_SKIP() << "needs the superuser to give a file to another user";
  TempDir dir;
  const auto path = dir.Write("t.nma", "old");
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  SaveTask(path, Task{});
  EXPECT_EQ(ReadAll(path), kEmpty14);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  EXPECT_EQ(dir.EntryCount(), 1u);
}

// A shared class folder: the folder belongs to another user and only they may
// add files to it (mode 755), but the task in it is one the student may
// write. Every save (task, export, cases) writes it in place, keeping its
// owner, mode and inode; a failed write puts the old content back although
// there is nowhere beside the file to keep a copy.
TEST(Saving, AFileTheUserMayWriteInAFolderTheyMayNotWrite) {
  if (!CanActAsOtherUsers()) GTEST_SKIP() << "needs the superuser to act as a student (run the tests as root, as CI does)";
  struct Writer {
    const char* name;
    std::function<void(const fs::path&, std::size_t)> write;  // writes content of about the given size
    std::function<std::string(std::size_t)> expected;
  };
  const std::vector<Writer> writers = {
      {"task", [](const fs::path& p, std::size_t n) { SaveTask(p, Task{std::string(n, 'c'), "w", {{"a", "b", ""}}}); },
       [](std::size_t n) { return SerializeTask(Task{std::string(n, 'c'), "w", {{"a", "b", ""}}}); }},
      {"export", [](const fs::path& p, std::size_t n) { WriteProgramText(p, {{"a", std::string(n, 'b'), ""}}); },
       [](std::size_t n) { return "a\t" + std::string(n, 'b') + "\t\r\n"; }},
      {"cases", [](const fs::path& p, std::size_t n) { WriteTestCases(p, {{"a", std::string(n, 'b')}}); },
       [](std::size_t n) { return "\xEF\xBB\xBF" "a\t" + std::string(n, 'b') + "\r\n"; }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    const std::string old = "old content";
    const fs::path file = dir.Write("task.nma", old);
    ::chmod(file.c_str(), 0666);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    // Saved: in place, nothing else left in the folder.
    EXPECT_EQ(AsUser(kStudent, [&] { return ErrorOf([&] { w.write(file, 10); }); }), "(no error)");
    EXPECT_EQ(ReadAll(file), w.expected(10));
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(dir.EntryCount(), 1u);

    // A write that fails part of the way puts back what was there.
    const std::string saved = ReadAll(file);
    EXPECT_EQ(AsUser(kStudent, [&] {
                rlimit small{4096, 4096};
                std::signal(SIGXFSZ, SIG_IGN);
                setrlimit(RLIMIT_FSIZE, &small);
                return ErrorOf([&] { w.write(file, 64 * 1024); });
              }),
              "файл стал бы слишком большим");
    EXPECT_EQ(ReadAll(file), saved);
    EXPECT_EQ(dir.EntryCount(), 1u);

    // A new file still cannot be made there.
    EXPECT_EQ(AsUser(kStudent, [&] { return ErrorOf([&] { w.write(dir / "new.nma", 10); }); }),
              "нет прав на запись в папку файла");
    EXPECT_FALSE(fs::exists(dir / "new.nma"));
  }
}

// In a sticky folder anyone may write (like /tmp), a link is followed only
// when it belongs to the user who saves or to the folder's owner, whatever
// the system's fs.protected_symlinks says: otherwise another user could
// point a name the user is about to save to at the user's own files.
TEST(Saving, LinksOfOtherUsersInStickySharedFoldersAreNotFollowed) {
  if (!CanActAsOtherUsers()) GTEST_SKIP() << "needs the superuser to act as two users (run the tests as root, as CI does)";
  struct Case {
    const char* name;
    uid_t linkOwner;
    mode_t folderMode;
    bool dangling;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link, sticky shared folder", kOtherUser, 01777, false, false},
      {"another user's dangling link, sticky shared folder", kOtherUser, 01777, true, false},
      {"own link, sticky shared folder", kStudent, 01777, false, true},
      {"the folder owner's link, sticky shared folder", 0, 01777, false, true},
      {"another user's link, shared folder without the sticky bit", kOtherUser, 0777, false, true},
      {"another user's link, sticky folder others may not write", kOtherUser, 01775, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The student's own folder and file, which the link points at.
    const fs::path home = dir / "home";
    fs::create_directory(home);
    const fs::path own = dir.Write("home/own.nma", "own");
    ASSERT_EQ(chown(home.c_str(), kStudent, kStudent), 0);
    ASSERT_EQ(chown(own.c_str(), kStudent, kStudent), 0);
    const fs::path target = c.dangling ? home / "made.nma" : own;
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
    const fs::path link = shared / "task.nma";
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    const std::string message = AsUser(kStudent, [&] { return ErrorOf([&] { SaveTask(link, Task{}); }); });
    if (c.followed) {
      EXPECT_EQ(message, "(no error)");
      EXPECT_EQ(ReadAll(target), kEmpty14);
    } else {
      EXPECT_EQ(message, "это символическая ссылка другого пользователя в общей папке; по такой ссылке файл не записывается");
      EXPECT_EQ(ReadAll(own), "own");
      EXPECT_FALSE(fs::exists(home / "made.nma"));
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), target);
  }
}

TEST(Saving, FollowsLinksAndKeepsThemLinks) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, where it points
    std::string saved;                                       // the name saved to
    std::string written;                                     // the file that gets the task
  };
  const std::vector<Case> cases = {
      {"to a file", {{"link.nma", "real.nma"}}, "link.nma", "real.nma"},
      {"dangling", {{"link.nma", "new.nma"}}, "link.nma", "new.nma"},
      {"dangling, into a folder", {{"link.nma", "sub/new.nma"}}, "link.nma", "sub/new.nma"},
      {"a chain, dangling", {{"a.nma", "b.nma"}, {"b.nma", "c.nma"}}, "a.nma", "c.nma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("real.nma", "old");
    fs::create_directory(dir / "sub");
    for (const auto& [name, target] : c.links) fs::create_symlink(target, dir / name);
    SaveTask(dir / c.saved, Task{});
    EXPECT_EQ(ReadAll(dir / c.written), kEmpty14);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.written)));
    for (const auto& [name, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
      EXPECT_EQ(fs::read_symlink(dir / name), target) << name;
    }
  }
}

TEST(Saving, BrokenLinksAreRefused) {
  TempDir dir;
  fs::create_symlink("missing/new.nma", dir / "into-nowhere.nma");
  fs::create_symlink("loop-b.nma", dir / "loop-a.nma");
  fs::create_symlink("loop-a.nma", dir / "loop-b.nma");
  EXPECT_EQ(ErrorOf([&] { SaveTask(dir / "into-nowhere.nma", Task{}); }), "нет такого файла или папки");
  EXPECT_EQ(ErrorOf([&] { SaveTask(dir / "loop-a.nma", Task{}); }), "слишком много символических ссылок подряд");
  EXPECT_EQ(dir.EntryCount(), 3u);
}

TEST(Saving, KeepsEveryHardLink) {
  TempDir dir;
  const auto a = dir.Write("a.nma", "old");
  fs::create_hard_link(a, dir / "b.nma");
  struct stat before {};
  ASSERT_EQ(stat(a.c_str(), &before), 0);
  SaveTask(a, Task{});
  struct stat after {};
  ASSERT_EQ(stat(a.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(ReadAll(a), kEmpty14);
  EXPECT_EQ(ReadAll(dir / "b.nma"), kEmpty14);
  EXPECT_EQ(dir.EntryCount(), 2u) << "the copy of the old content is gone";
}

TEST(Saving, AFailedWriteLeavesTheOldContentWithEveryLink) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "two hard links" : "one name");
    TempDir dir;
    const std::string old = SerializeTask(Task{"old", "1011", {{"1", "0", ""}}});
    const auto a = dir.Write("a.nma", old);
    if (linked) fs::create_hard_link(a, dir / "b.nma");
    std::string message;
    WithSmallFileLimit([&] { message = ErrorOf([&] { SaveTask(a, Task{std::string(64 * 1024, 'c'), "w", {}}); }); });
    EXPECT_EQ(message, "файл стал бы слишком большим");
    EXPECT_EQ(ReadAll(a), old);
    if (linked) {
      EXPECT_EQ(ReadAll(dir / "b.nma"), old);
    }
    EXPECT_EQ(dir.EntryCount(), linked ? 2u : 1u) << "nothing is left beside the file";
  }
}

TEST(Saving, AnyNameThatCanBeOpenedCanBeSaved) {
  TempDir dir;
  const std::vector<std::string> names = {
      std::string(251, 'a') + ".nma",  // 255 bytes, the most a name may hold
      [] {
        std::string s;
        for (int i = 0; i < 125; ++i) s += "я";
        return s + ".nma";  // 254 bytes of UTF-8
      }(),
  };
  for (const std::string& name : names) {
    dir.Write(name, "old");
    ASSERT_EQ(ReadAll(dir / name), "old") << "the name can be opened";
    const Task task{"c", "w", {{"a", "b", ""}}};
    SaveTask(dir / name, task);
    EXPECT_EQ(ReadAll(dir / name), SerializeTask(task));
    EXPECT_EQ(LoadTask(dir / name).WorkString, std::optional<std::string>("w"));
    WriteProgramText(dir / name, task.Rows);
    EXPECT_EQ(ReadAll(dir / name), "a\tb\t\r\n");
  }
  EXPECT_EQ(dir.EntryCount(), names.size());
}

TEST(Saving, MessagesGiveTheReasonAndNeverSpeakOfATemporaryFile) {
  TempDir dir;
  const auto readOnly = dir.Write("ro.nma", "old");
  fs::permissions(readOnly, fs::perms::owner_read);
  std::vector<std::string> messages = {
      ErrorOf([&] { SaveTask(dir / "missing" / "t.nma", Task{}); }),
      ErrorOf([&] { SaveTask(readOnly, Task{}); }),
      ErrorOf([&] { SaveTask(dir.Path(), Task{}); }),
  };
  WithSmallFileLimit(
      [&] { messages.push_back(ErrorOf([&] { SaveTask(dir / "big.nma", Task{std::string(64 * 1024, 'c'), "", {}}); })); });
  EXPECT_EQ(messages, (std::vector<std::string>{"нет такого файла или папки", "файл доступен только для чтения",
                                                "это папка, а не файл", "файл стал бы слишком большим"}));
  for (const std::string& m : messages) EXPECT_EQ(m.find("времен"), std::string::npos) << m;
  EXPECT_EQ(dir.EntryCount(), 1u);
}

// The new content is on the disk before its name replaces the old file, and
// the rename is on the disk before the save returns.
TEST(Saving, TheContentReachesTheDiskBeforeTheRename) {
  TempDir dir;
  const fs::path folder = fs::canonical(dir.Path());
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "replacing a file" : "a new file");
    if (exists) dir.Write("t.nma", "old");
    g_calls.clear();
    g_recording = true;
    SaveTask(dir / "t.nma", Task{});
    g_recording = false;
    ASSERT_EQ(g_calls.size(), 3u) << testing::PrintToString(g_calls);
    const std::string synced = g_calls[0].substr(std::string("fsync ").size());
    EXPECT_EQ(fs::path(synced).parent_path(), folder);
    EXPECT_EQ(fs::path(synced).filename().string().size(), 14u) << "a short name of fixed length";
    EXPECT_EQ(g_calls[1], "rename " + (folder / fs::path(synced).filename()).string() + " " + (dir / "t.nma").string());
    EXPECT_EQ(g_calls[2], "fsync " + folder.string());
    EXPECT_EQ(ReadAll(dir / "t.nma"), kEmpty14);
  }
}

TEST(Saving, InPlaceTheCopyReachesTheDiskFirst) {
  TempDir dir;
  const fs::path folder = fs::canonical(dir.Path());
  const auto a = dir.Write("a.nma", "old");
  fs::create_hard_link(a, dir / "b.nma");
  g_calls.clear();
  g_recording = true;
  SaveTask(a, Task{});
  g_recording = false;
  ASSERT_GE(g_calls.size(), 2u) << testing::PrintToString(g_calls);
  EXPECT_EQ(fs::path(g_calls[0].substr(6)).parent_path(), folder) << "the copy";
  EXPECT_EQ(g_calls.back(), "fsync " + (folder / "a.nma").string()) << "then the file itself";
  for (const std::string& call : g_calls) EXPECT_FALSE(call.starts_with("rename")) << call;
}

TEST(ByteCounts, RussianNumberAgreement) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 байт"},   {1, "1 байт"},   {2, "2 байта"},   {3, "3 байта"},     {4, "4 байта"},
      {5, "5 байт"},   {11, "11 байт"}, {12, "12 байт"},  {14, "14 байт"},    {21, "21 байт"},
      {22, "22 байта"}, {111, "111 байт"}, {112, "112 байт"}, {1024, "1024 байта"}, {1000, "1000 байт"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(ByteCountText(n), text);
}

}  // namespace
}  // namespace divere
