// What hostile files cost the window: a task whose cases file holds a
// million lines (refused, the task still opening), a task with 100,000
// cases (the most a cases file may hold), a task with three 10 MB cells
// (opening it, then every repaint of the table), and the check window with a
// 10 MB case word. Each reports the time per iteration and the resident
// memory it added at its peak. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise:
//
//   build-rel/bench/main/hostile_input_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "files/task_file.h"
#include "main/check_set_win.h"
#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/fake_dialogs.h"
#include "protocol/protocol_win.h"
#include "protocol/resident_memory.h"

namespace divere {
namespace {

namespace fs = std::filesystem;

// The peak resident memory since the last ResetPeak, as the system counts it.
std::uint64_t PeakBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident memory added while a benchmark ran, in MB.
class PeakMeter {
 public:
  PeakMeter() {
    // Memory freed earlier goes back to the system first, so that it counts again.
    ReturnFreeMemory();
    ResetPeak();
    start_ = ResidentBytes();
  }
  double AddedMb() const { return static_cast<double>(PeakBytes() - start_) / (1 << 20); }

 private:
  std::uint64_t start_;
};

// A folder of this process's files, removed at the end.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("divere-hostile-bench-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const Folder& Files() {
  static Folder folder;
  return folder;
}

// A task "NAME.nma" whose cases file "NAME.cases" holds `cases` lines.
fs::path TaskWithCases(const std::string& name, std::size_t cases) {
  const fs::path task = Files().path / (name + ".nma");
  if (fs::exists(task)) return task;
  Task t;
  t.WorkString = "1011";
  t.Rows = {{"a", "b", ""}};
  SaveTask(task, t);
  std::ofstream out(Files().path / (name + ".cases"), std::ios::binary);
  for (std::size_t i = 0; i < cases; ++i) out << "a\t\r\n";
  return task;
}

// A task with three cells of 10 MB: a pattern, a replacement, a comment.
fs::path TaskWithLongCells() {
  const fs::path task = Files().path / "long-cells.nma";
  if (fs::exists(task)) return task;
  const std::size_t n = 10u << 20;
  Task t;
  t.WorkString = "1011";
  t.Rows = {{std::string(n, 'p'), std::string(n, 'r'), std::string(n, 'c')}, {"1", "0", ""}};
  SaveTask(task, t);
  return task;
}

struct Window {
  FakeDialogs dialogs;
  TMainForm form{dialogs};
  TProtocolWin protocol{&form};
  Window() {
    form.SetProtocolWin(&protocol);
    form.show();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }
};

// Opening a task whose cases file has so many lines, and showing its cases:
// a million lines are refused with a message, the task still opening;
// 100,000 are the most a cases file may hold.
void BM_OpenTaskWithCases(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const fs::path task = TaskWithCases("cases-" + std::to_string(lines), lines);
  Window w;
  double peakMb = 0;
  for (auto _ : state) {
    PeakMeter meter;
    w.form.OpenTaskFile(task);
    w.form.CheckSet().show();
    QApplication::processEvents();
    w.form.CheckSet().CasesGrid->viewport()->repaint();
    peakMb = std::max(peakMb, meter.AddedMb());
  }
  state.counters["peak_added_MB"] = peakMb;
  state.counters["cases_shown"] = static_cast<double>(w.form.CheckSet().Cases().size());
  state.counters["messages"] = static_cast<double>(w.dialogs.Messages.size()) / state.iterations();
}
BENCHMARK(BM_OpenTaskWithCases)
    ->ArgName("lines")
    ->Arg(1'000'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Opening a task with three 10 MB cells, up to its first paint.
void BM_OpenTaskWithLongCells(benchmark::State& state) {
  const fs::path task = TaskWithLongCells();
  Window w;
  double peakMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.form.Document().ClearModified();
    w.form.ProgrGrid->Model().SetRows(TableRows(10));
    QApplication::processEvents();
    state.ResumeTiming();
    PeakMeter meter;
    w.form.OpenTaskFile(task);
    w.form.ProgrGrid->viewport()->repaint();
    peakMb = std::max(peakMb, meter.AddedMb());
  }
  state.counters["peak_added_MB"] = peakMb;
}
BENCHMARK(BM_OpenTaskWithLongCells)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// One repaint of the table that shows the three 10 MB cells.
void BM_RepaintLongCells(benchmark::State& state) {
  Window w;
  w.form.OpenTaskFile(TaskWithLongCells());
  w.form.ProgrGrid->viewport()->repaint();
  PeakMeter meter;
  for (auto _ : state) w.form.ProgrGrid->viewport()->repaint();
  state.counters["peak_added_MB"] = meter.AddedMb();
}
BENCHMARK(BM_RepaintLongCells)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check window given a case whose input word is 10 MB, up to its first
// paint, then one repaint per iteration.
void BM_CheckWindowLongWord(benchmark::State& state) {
  Window w;
  TCheckSetWin& win = w.form.CheckSet();
  win.show();
  QApplication::processEvents();
  PeakMeter meter;
  QElapsedTimer first;
  first.start();
  win.SetCases({{std::string(10u << 20, 'w'), "x"}, {"a", "b"}});
  win.CasesGrid->viewport()->repaint();
  state.counters["first_paint_ms"] = static_cast<double>(first.nsecsElapsed()) / 1e6;
  state.counters["first_paint_peak_added_MB"] = meter.AddedMb();
  for (auto _ : state) win.CasesGrid->viewport()->repaint();
}
BENCHMARK(BM_CheckWindowLongWord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace divere
