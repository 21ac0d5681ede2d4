// Steps per second of the run loop on the workloads of bench/engine/programs
// and on programs built to defeat its fast paths (many rows below the row
// that fires, long patterns, a family of suffixes, a big program, words that
// grow at the front), each beside a plain compiled find/replace loop on the
// same program; the cost of formatting the protocol's two lines; and heap
// allocations per step. bench/engine/pair.sh times divere-cli on the same
// workloads (written by `engine_bench --write-workloads DIR`) against the
// plain loop of plain_loop.cpp as a whole process, and against the script
// interpreter nma.py.
//
// The teaching aids: BM_Aids runs the same workloads with the loop check and
// the step history each on or off (BM_Engine has the loop check on and the
// runner's own history off, as divere-cli and the window run: the window
// goes back through its protocol's record); BM_HistoryMemory measures the
// resident memory a million steps of history take; BM_DeadRows the analysis
// of a hundred rows.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>

#include "engine/dead_rows.h"
#include "engine/program_table.h"
#include "engine/run_controller.h"
#include "files/program_text.h"
#include "files/task_file.h"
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

// Runs at full speed and stops once `limit` steps are done (0: no limit), the
// way a user presses Stop while the next row is highlighted.
class BenchHost : public RunHost {
 public:
  BenchHost(TableRows rows, bool formatProtocol) : table_(std::move(rows)), format_(formatProtocol), ctl_(*this) {
    ctl_.SetRunInterval(0);
  }
  RunController& Controller() { return ctl_; }

  long long Run(const std::string& word, long long limit) {
    work_.assign(word);
    ++revision_;
    limit_ = limit;
    steps_ = 0;
    ctl_.RunBtnClick();
    return steps_;
  }
  std::string_view Word() const { return work_; }

  const RuleSource& Rules() override { return table_; }
  WorkText* WorkBuffer() override { return &work_; }
  void WorkStringChanged() override {}
  std::uint64_t WorkStringRevision() const override { return revision_; }
  void RepaintRow(int) override {}
  void MakeCurrentRow(int) override {
    if (limit_ != 0 && steps_ >= limit_) ctl_.StopRun();
  }
  void ClearProtocol() override {}
  void AddStep(int row, const Substitution& s, std::string_view before, std::size_t position) override {
    ++steps_;
    if (format_) {
      TInfo info;
      FormatStep(row, s, before, position, ruleLine_, workLine_, info);
      benchmark::DoNotOptimize(workLine_.data());
    }
  }
  void StartTimer(int) override {}
  void Sleep(int) override {}
  void ProcessMessages(bool) override {}
  std::uint64_t QuietSteps() override { return UINT64_MAX; }
  void ShowInfo(const std::string&) override {}
  void ShowError(const std::string&) override { std::abort(); }
  void ControlsChanged(const RunControls&) override {}

 private:
  ProgramTable table_;
  bool format_;
  RunController ctl_;
  WorkText work_;
  std::string ruleLine_, workLine_;
  std::uint64_t revision_ = 0;
  long long limit_ = 0, steps_ = 0;
};

// The plain way in compiled code: every row searched with std::string::find
// from the start of the word at every step, then the word rewritten.
long long PlainLoop(const TableRows& rows, std::string& word, long long limit) {
  std::vector<Substitution> program;
  for (const TableRow& r : rows) {
    Substitution s = ReadRow(r.PatternCell, r.ReplacementCell);
    if (!s.Pattern.empty() || !s.Replacement.empty()) program.push_back(std::move(s));
  }
  long long steps = 0;
  while (limit == 0 || steps < limit) {
    const Substitution* fired = nullptr;
    for (const Substitution& s : program) {
      if (s.Pattern.empty()) {
        word.insert(0, s.Replacement);
      } else {
        const std::size_t at = word.find(s.Pattern);
        if (at == std::string::npos) continue;
        word.replace(at, s.Pattern.size(), s.Replacement);
      }
      fired = &s;
      break;
    }
    if (!fired) break;
    ++steps;
    if (fired->Terminal) break;
  }
  return steps;
}

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string Binary(unsigned value, int digits) {
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 1)
    out[static_cast<std::size_t>(i)] = static_cast<char>('0' + (value & 1));
  return out;
}

struct Workload {
  std::string name;
  TableRows rows;
  std::string word;
  long long steps;       // 0: to the end
  long long plainSteps;  // for the plain loop, where the full run takes too long
};

TableRows Program(const char* name) {
  return ReadProgramText(std::string(DIVERE_BENCH_PROGRAMS) + "/" + name + ".txt");
}

// The binary countdown's rows without its terminal row, for the programs
// that put other rows below it.
TableRows CountdownRows() {
  TableRows rows = Program("countdown");
  rows.pop_back();
  return rows;
}

// The programs built to defeat a fast path. In each, the last row (an empty
// pattern) fires at the first step, on the empty word, after the walk from
// the top has reached every row; from then on the rows at the top fire.
std::vector<Workload> HardWorkloads() {
  std::vector<Workload> list;
  // Rows below a countdown that fires at every step: 5,000 that occur once
  // each, and the 8,190 words over {a, b} of 1 to 12 letters, which all occur.
  {
    TableRows rows = CountdownRows();
    std::string fillers;
    for (int i = 0; i < 5000; ++i) {
      std::string f(1, '<');
      f.append(std::to_string(i)).push_back('>');
      rows.push_back({f, f, ""});
      fillers += f;
    }
    rows.push_back({"", Binary(250000, 21) + "-" + fillers, ""});
    list.push_back({"rows_below_once", std::move(rows), "", 100000, 100000});
  }
  {
    TableRows rows = CountdownRows();
    for (int length = 1; length <= 12; ++length)
      for (unsigned bits = 0; bits < (1u << length); ++bits) {
        std::string f;
        for (int i = 0; i < length; ++i) f += (bits >> i) & 1 ? 'b' : 'a';
        rows.push_back({f, f, ""});
      }
    std::mt19937 random(11);
    std::string ab;
    for (int i = 0; i < 10000; ++i) ab += static_cast<char>('a' + random() % 2);
    rows.push_back({"", Binary(250000, 21) + "-" + ab, ""});
    list.push_back({"rows_below_everywhere", std::move(rows), "", 100000, 100000});
  }
  // A 1,000-letter row above a marker walk through a's, which look like its start.
  list.push_back({"long_pattern",
                  {{Repeat("a", 999) + "b", "", ""}, {"*a", "a*", ""}, {"*", ".", ""}},
                  "*" + Repeat("a", 3000), 0, 0});
  // Rows a^1000 ... a^1 below a walk that writes a's.
  {
    TableRows rows{{"*b", "a*", ""}, {"*", ".", ""}};
    for (int k = 1000; k >= 1; --k) rows.push_back({Repeat("a", static_cast<std::size_t>(k)), "", ""});
    rows.push_back({"", "*" + Repeat("b", 5000), ""});
    list.push_back({"suffix_family", std::move(rows), "", 0, 0});
  }
  // 5,000 rows of 200 letters that never occur, above the row that fires:
  // one step, and a run in which every step walks all of them.
  {
    std::mt19937 random(5);
    TableRows rows;
    for (int i = 0; i < 5000; ++i) {
      std::string p;
      for (int j = 0; j < 200; ++j) p += static_cast<char>('a' + random() % 2);
      rows.push_back({p, "x", ""});
    }
    rows.push_back({"c", "d", ""});
    list.push_back({"big_program_one_step", rows, "c", 1, 1});
    list.push_back({"big_program", std::move(rows), Repeat("c", 1000), 200, 200});
  }
  // Words that grow at the front: a missing terminal row under an empty
  // pattern, and a doubling of the first letter.
  for (long long steps : {100000LL, 1000000LL}) {
    list.push_back({"grow_front/" + std::to_string(steps), {{"", "*", ""}}, "a", steps, std::min(steps, 100000LL)});
    list.push_back({"grow_aa/" + std::to_string(steps), {{"a", "aa", ""}}, "a", steps, std::min(steps, 100000LL)});
  }
  list.push_back({"double_to_262144", Program("double"), Repeat("a", 131072), 0, 20000});
  return list;
}

std::vector<Workload> Workloads() {
  const std::string countdown = Binary(250000, 21) + "-";
  std::vector<Workload> list{
      {"countdown", Program("countdown"), countdown, 0, 0},
      {"hundred_rows", Program("hundred"), countdown, 262000, 262000},
      {"reverse/1000", Program("reverse"), Repeat("baa", 333) + "b", 2000, 2000},
      {"reverse/100000", Program("reverse"), Repeat("baa", 33333) + "b", 200000, 20000},
      {"pair_in_uniform_word", Program("pair"), Repeat("a", 20000) + "b", 0, 0},
      {"double_to_16384", Program("double"), Repeat("a", 8192), 0, 0},
      {"multiply_100x100", Program("multiply"), Repeat("a", 100) + "*" + Repeat("a", 100), 0, 0},
  };
  for (Workload& w : HardWorkloads()) list.push_back(std::move(w));
  return list;
}

void Rates(benchmark::State& state, long long steps, long long allocations) {
  state.SetItemsProcessed(steps);
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
  state.counters["ns_per_step"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (allocations >= 0)
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
}

// The engine as divere-cli runs it: the run loop at full speed.
void BM_Engine(benchmark::State& state, const Workload& w) {
  BenchHost host(w.rows, false);
  host.Controller().SetStepHistory(false);
  host.Run(w.word, 16);  // warm up: buffers reach their working size
  long long steps = 0;
  const long long before = g_allocations.load();
  for (auto _ : state) steps += host.Run(w.word, w.steps);
  Rates(state, steps, g_allocations.load() - before);
}

void BM_PlainLoop(benchmark::State& state, const Workload& w) {
  const TableRows& rows = w.rows;
  long long steps = 0;
  for (auto _ : state) {
    std::string word = w.word;
    steps += PlainLoop(rows, word, w.plainSteps);
  }
  Rates(state, steps, -1);
}

// The protocol's two lines per step, on a short word and on a long one.
void BM_WithProtocol(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(1));
  BenchHost host(Program("reverse"), state.range(0) != 0);
  const std::string word = Repeat("baa", n / 3) + "b";
  host.Run(word, 16);
  long long steps = 0;
  const long long before = g_allocations.load();
  for (auto _ : state) steps += host.Run(word, static_cast<long long>(2 * n));
  Rates(state, steps, g_allocations.load() - before);
}
BENCHMARK(BM_WithProtocol)->ArgNames({"protocol", "length"})->ArgsProduct({{0, 1}, {10, 1000}});

// The workloads the loop check must not slow down by more than a tenth.
const char* const kAidsWorkloads[] = {"countdown", "reverse/100000", "pair_in_uniform_word", "double_to_16384"};

// A workload with the loop check (range 0) and the step history (range 1) on or off.
void BM_Aids(benchmark::State& state, const Workload& w) {
  BenchHost host(w.rows, false);
  host.Controller().SetLoopDetection(state.range(0) != 0);
  host.Controller().SetStepHistory(state.range(1) != 0);
  host.Run(w.word, 16);
  long long steps = 0;
  const long long before = g_allocations.load();
  for (auto _ : state) steps += host.Run(w.word, w.steps);
  Rates(state, steps, g_allocations.load() - before);
}

long long ResidentBytes() {
  long long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

// A million steps of the countdown with the history kept: the resident
// memory the run leaves behind with its history, beside the same run without.
void BM_HistoryMemory(benchmark::State& state) {
  const std::string word = Binary(250000, 21) + "-";
  const long long kSteps = 1'000'000;
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BenchHost host(Program("countdown"), false);
    host.Controller().SetStepHistory(state.range(0) != 0);
    ::malloc_trim(0);  // pages freed by earlier runs would otherwise be reused unseen
    const long long before = ResidentBytes();
    state.ResumeTiming();
    host.Run(word, kSteps);
    growth = static_cast<double>(ResidentBytes() - before);
    if (host.Controller().StepsBack() != (state.range(0) != 0 ? static_cast<std::size_t>(kSteps) : 0)) std::abort();
  }
  state.counters["resident_MiB"] = growth / (1024.0 * 1024.0);
  state.counters["bytes_per_step"] = growth / static_cast<double>(kSteps);
}
BENCHMARK(BM_HistoryMemory)->ArgName("history")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Step back, one step at a time, from the end of 200,000 steps of the
// countdown to its start: the cost of undoing a step.
void BM_StepBack(benchmark::State& state) {
  const std::string word = Binary(250000, 21) + "-";
  const long long kSteps = 200'000;
  BenchHost host(Program("countdown"), false);
  long long undone = 0;
  for (auto _ : state) {
    state.PauseTiming();
    host.Run(word, kSteps);
    state.ResumeTiming();
    while (host.Controller().CanStepBack()) {
      host.Controller().StepBackBtnClick();
      ++undone;
    }
  }
  if (host.Word() != word) std::abort();
  Rates(state, undone, -1);
}
BENCHMARK(BM_StepBack)->Unit(benchmark::kMillisecond);

// Dead rows of a hundred-row table: the benchmark program (94 filler rows
// "qN", 84 of them dead because "q10" holds "q1" and so on) and a hundred
// random short patterns over three letters (many dead).
void BM_DeadRows(benchmark::State& state) {
  TableRows rows;
  if (state.range(0) == 0) {
    rows = Program("hundred");
  } else {
    std::mt19937 random(7);
    for (int i = 0; i < 100; ++i) {
      std::string pattern;
      const int length = 2 + static_cast<int>(random() % 5);
      for (int j = 0; j < length; ++j) pattern += static_cast<char>('a' + random() % 3);
      rows.push_back({pattern, "b" + pattern, ""});
    }
  }
  const ProgramTable table(std::move(rows));
  std::size_t dead = 0;
  for (auto _ : state) {
    const std::vector<DeadRow> found = FindDeadRows(table);
    dead = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["rows"] = static_cast<double>(table.Rows().size());
  state.counters["dead"] = static_cast<double>(dead);
}
BENCHMARK(BM_DeadRows)->ArgName("random")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

const bool registered = [] {
  static const std::vector<Workload> workloads = Workloads();
  for (const Workload& w : workloads) {
    benchmark::RegisterBenchmark((std::string("BM_Engine/") + w.name).c_str(), BM_Engine, std::cref(w))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_PlainLoop/") + w.name).c_str(), BM_PlainLoop, std::cref(w))
        ->Unit(benchmark::kMillisecond);
    for (const char* name : kAidsWorkloads) {
      if (std::string(name) != w.name) continue;
      benchmark::RegisterBenchmark((std::string("BM_Aids/") + w.name).c_str(), BM_Aids, std::cref(w))
          ->ArgNames({"loops", "history"})
          ->ArgsProduct({{0, 1}, {0, 1}})
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

// Writes every workload for bench/engine/pair.sh: NAME.nma (the task, for
// divere-cli), NAME.txt (the program) and NAME.word (for the plain loop and
// nma.py), and a line "NAME STEPS PLAIN_STEPS" per workload in "list".
int WriteWorkloads(const std::string& dir) {
  std::ofstream list(dir + "/list");
  for (const Workload& w : Workloads()) {
    std::string file = w.name;
    std::replace(file.begin(), file.end(), '/', '_');
    SaveTask(dir + "/" + file + ".nma", Task{"", w.word, w.rows});
    WriteProgramText(dir + "/" + file + ".txt", w.rows);
    std::ofstream(dir + "/" + file + ".word", std::ios::binary) << w.word;
    list << file << ' ' << w.steps << ' ' << w.plainSteps << '\n';
  }
  return list ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-workloads") return WriteWorkloads(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
