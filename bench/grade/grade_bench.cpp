// A teacher's grading, timed as the teacher meets it.
//
// BM_GradeClass: `divere-cli grade` on the submissions of tests/data/grade
// copied 30 times over (a class of 240 files, with a 5 MB file among each
// copy's, refused by the reader), with --jobs 1 and --jobs 2. The growing
// submission never ends, so each of its cases runs until the time limit;
// the benchmark gives it 0.1 s (the default is 2 s, which makes the class
// take 30 x 9 x 2 s = 540 s of work for that submission alone). Wall time;
// the speed-up of --jobs 2 is the ratio of the two rows.
//
// BM_GradeMemory: ten submissions whose every case grows the word by 3 MB a
// step until it would pass its 64 MB cap; the runner's peak resident memory
// with --jobs 1 and 2 (it follows the running cases, not the class).
//
// BM_Compare: the comparison with a reference on every word up to length 14
// over the example programs' alphabets (32,767 words over two letters), each
// example against itself, so that every word runs to its end on both.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/reference_compare.h"
#include "files/task_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kCopies = 30;

// The class: every fixture submission 30 times, in folders of their own.
class ClassFolder {
 public:
  ClassFolder() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("divere-grade-bench-" + std::to_string(rd()));
    const fs::path fixture = fs::path(DIVERE_GRADE_FIXTURE) / "submissions";
    std::string huge;
    while (huge.size() <= (std::size_t{5} << 20)) huge += "a -> b\n";
    for (int i = 0; i < kCopies; ++i) {
      const fs::path copy = root_ / ("copy" + std::to_string(i));
      fs::create_directories(copy);
      for (const auto& entry : fs::directory_iterator(fixture)) fs::copy_file(entry.path(), copy / entry.path().filename());
      std::ofstream(copy / "huge.txt", std::ios::binary) << huge;
    }
  }
  ~ClassFolder() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::vector<std::string> Folders() const {
    std::vector<std::string> folders;
    for (int i = 0; i < kCopies; ++i) folders.push_back((root_ / ("copy" + std::to_string(i))).string());
    return folders;
  }

 private:
  fs::path root_;
};

// Runs the runner with its output thrown away; its exit status, and its
// peak resident memory in MiB.
int RunCli(std::vector<std::string> args, double* peakMiB = nullptr) {
  args.insert(args.begin(), DIVERE_CLI);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  rusage usage{};
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) wait4(pid, &status, 0, &usage);
  if (peakMiB) *peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_GradeClass(benchmark::State& state) {
  static const ClassFolder folder;
  std::vector<std::string> args = {"grade", (fs::path(DIVERE_GRADE_FIXTURE) / "reverse.cases").string()};
  for (const std::string& f : folder.Folders()) args.push_back(f);
  args.insert(args.end(), {"--time-limit", "0.1", "--format", "json", "--jobs", std::to_string(state.range(0))});
  for (auto _ : state) {
    if (RunCli(args) != 1) state.SkipWithError("divere-cli grade did not exit with 1");
  }
  state.counters["submissions"] = 8 * kCopies;
}
BENCHMARK(BM_GradeClass)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_GradeMemory(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("divere-grade-memory-" + std::to_string(std::random_device()()));
  fs::create_directories(root);
  const std::string grow = "\t" + std::string(std::size_t{3} << 20, 'x') + "\t\r\n";
  std::vector<std::string> args = {"grade", (root / "three.cases").string()};
  std::ofstream(root / "three.cases") << "a -> a\nb -> b\nab -> ab\n";
  for (int i = 0; i < 10; ++i) {
    const fs::path p = root / ("grow" + std::to_string(i) + ".txt");
    std::ofstream(p, std::ios::binary) << grow;
    args.push_back(p.string());
  }
  args.insert(args.end(), {"--jobs", std::to_string(state.range(0))});
  double peak = 0;
  for (auto _ : state) {
    if (RunCli(args, &peak) != 1) state.SkipWithError("divere-cli grade did not exit with 1");
  }
  state.counters["peak_MiB"] = peak;
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_GradeMemory)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_Compare(benchmark::State& state) {
  struct Example {
    const char* file;
    const char* alphabet;
  };
  static const Example examples[] = {
      {"reverse.nma", "ab"}, {"double.nma", "ab"}, {"binary-increment.nma", "01"}, {"unary-addition.nma", "1+"}};
  const Example& e = examples[state.range(0)];
  const divere::TableRows rows = divere::LoadTask(fs::path(DIVERE_EXAMPLES) / e.file).Rows;
  divere::ComparisonOptions options;
  options.Jobs = static_cast<unsigned>(state.range(1));
  options.MaxDifferences = 1;
  std::uint64_t checked = 0;
  for (auto _ : state) {
    const divere::ComparisonResult r = divere::CompareWithReference(rows, rows, e.alphabet, 14, options);
    if (!r.Differences.empty()) state.SkipWithError("an example differs from itself");
    checked = r.WordsChecked;
  }
  state.SetLabel(std::string(e.file) + " on " + e.alphabet);
  state.counters["words"] = static_cast<double>(checked);
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(checked), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Compare)->ArgsProduct({{0, 1, 2, 3}, {1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
