// Steps per second of the run loop, with and without formatting the
// protocol's two lines, on a short word, on long words and on a long program;
// and the number of heap allocations per step.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/program_table.h"
#include "engine/run_controller.h"
#include "protocol/protocol_lines.h"

namespace {
std::atomic<long long> g_allocations{0};
}

// Counts every allocation of the process, to show that a step allocates nothing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace divere;

// Runs at full speed and stops once `limit` steps are done, the way a user
// presses Stop while the next row is highlighted.
class BenchHost : public RunHost {
 public:
  BenchHost(TableRows rows, bool formatProtocol) : table_(std::move(rows)), format_(formatProtocol), ctl_(*this) {
    ctl_.SetRunInterval(0);
  }

  long long Run(const std::string& word, long long limit) {
    work_ = word;
    limit_ = limit;
    steps_ = 0;
    ctl_.RunBtnClick();
    return steps_;
  }

  const RuleSource& Rules() override { return table_; }
  std::string& WorkString() override { return work_; }
  void WorkStringChanged() override {}
  void RepaintRow(int) override {}
  void MakeCurrentRow(int) override {
    if (steps_ >= limit_) ctl_.StopRun();
  }
  void ClearProtocol() override {}
  void AddStep(int row, const Substitution& s, std::string_view before) override {
    ++steps_;
    if (format_) {
      int p = 0, r = 0;
      FormatStep(row, s, before, ruleLine_, workLine_, p, r);
      benchmark::DoNotOptimize(workLine_.data());
    }
  }
  void StartTimer(int) override {}
  void Sleep(int) override {}
  void ProcessMessages(bool) override {}
  void ShowInfo(const std::string&) override {}
  void ShowError(const std::string& text) override { std::abort(); }
  void ControlsChanged(const RunControls&) override {}

 private:
  ProgramTable table_;
  bool format_;
  RunController ctl_;
  std::string work_, ruleLine_, workLine_;
  long long limit_ = 0, steps_ = 0;
};

// Two rows that swap a pair of letters back and forth for ever.
TableRows Toggle() { return {{"ab", "ba", ""}, {"ba", "ab", ""}}; }

// Reverses a word over {a, b}: a marker runs to the end, then each letter is
// carried (as x or y) to the end of the reversed part.
TableRows Reverse() {
  return {{"xa", "ax", ""}, {"xb", "bx", ""}, {"x$", "a$", ""}, {"ya", "ay", ""}, {"yb", "by", ""},
          {"y$", "b$", ""}, {"a#", "#x", ""}, {"b#", "#y", ""}, {"#", "", ""},    {"$", ".", ""},
          {"*a", "a*", ""}, {"*b", "b*", ""}, {"*", "#$", ""},  {"", "*", ""}};
}

// A hundred rows of which only the last two ever fire.
TableRows Hundred() {
  TableRows rows;
  for (int i = 0; i < 98; ++i) rows.push_back({"q" + std::to_string(i), "z", ""});
  for (const TableRow& r : Toggle()) rows.push_back(r);
  return rows;
}

std::string Word(std::size_t n) {
  std::string w;
  for (std::size_t i = 0; i < n; ++i) w += (i * 7 % 3 == 0) ? 'b' : 'a';
  return w;
}

void RunSteps(benchmark::State& state, TableRows rows, const std::string& word, long long limit) {
  BenchHost host(std::move(rows), state.range(0) != 0);
  long long steps = 0;
  host.Run(word, 16);  // warm up: buffers reach their working size
  const long long before = g_allocations.load();
  for (auto _ : state) steps += host.Run(word, limit);
  const long long allocations = g_allocations.load() - before;
  state.SetItemsProcessed(steps);
  state.counters["ns_per_step"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
}

// (a) a short program on a short word; arg: 0 without, 1 with the protocol lines.
void BM_ShortWord(benchmark::State& state) { RunSteps(state, Toggle(), "xaby", 100000); }
BENCHMARK(BM_ShortWord)->ArgName("protocol")->Arg(0)->Arg(1);

// (b) reversing words of 1,000 and 10,000 characters. The first 2n steps of
// a word of n letters: the marker's walk to the end, then carrying letters
// back, the same mix of steps at both lengths.
void BM_ReverseLongWord(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(1));
  RunSteps(state, Reverse(), Word(n), static_cast<long long>(2 * n));
}
BENCHMARK(BM_ReverseLongWord)->ArgNames({"protocol", "length"})->ArgsProduct({{0, 1}, {1000, 10000}});

// (c) a program of 100 substitutions.
void BM_HundredRows(benchmark::State& state) { RunSteps(state, Hundred(), "xxabyy", 100000); }
BENCHMARK(BM_HundredRows)->ArgName("protocol")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
