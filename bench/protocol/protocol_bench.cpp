// The protocol window with long protocols: resident memory per recorded
// step, clearing a protocol of a million lines, the first paint after a long
// run made while the window was hidden, and a runaway program in the main
// window, which must stay below its memory cap and go on running. Memory
// figures are resident memory, measured; run each benchmark in a fresh
// process:
//
//   build-rel/bench/protocol/protocol_bench --benchmark_filter=BM_Protocol_BytesPerStep
//   (likewise BM_Protocol_Clear, BM_Protocol_FirstPaint, BM_Protocol_Runaway)
//
// On a machine shared with other work the wall clock counts their turns too;
// the cpu figures are this thread's own.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/cp1251.h"
#include "platform/fake_dialogs.h"
#include "protocol/protocol_win.h"
#include "protocol/resident_memory.h"
#include "textview/zq_syntax_memo.h"

namespace divere {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMB = 1024.0 * 1024.0;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
// Resident memory after the heap's free memory went back to the system.
double ResidentMB() {
  ReturnFreeMemory();
  return static_cast<double>(ResidentBytes()) / kMB;
}
// The peak resident memory since ResetPeak (Linux).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kb = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> kb;
      break;
    }
    status.ignore(1 << 16, '\n');
  }
  return kb / 1024.0;
}

// A protocol window shown on the screen, fed as a run at full speed feeds it:
// the steps go in, and every so many steps an event pass shows and paints them.
struct ShownWindow {
  QWidget owner;
  TProtocolWin win{&owner};
  explicit ShownWindow(bool shown = true) {
    if (shown) {
      win.show();
      QApplication::processEvents();
    }
  }
  void Pass() {
    win.ShowNewSteps();
    win.Memo->PaintPending();
  }
  // `steps` steps of "a" -> "b" on a word of `length` characters.
  void Feed(long steps, std::size_t length, long perPass = 5000) {
    std::string word(length, 'x');
    word[length / 2] = 'a';
    const Substitution s{"a", "b", false};
    for (long i = 0; i < steps; ++i) {
      win.AddStep(1, s, word, length / 2);
      if ((i + 1) % perPass == 0) Pass();
    }
    Pass();
  }
};

// Resident bytes per recorded step, with the window shown (so that every
// line is coloured as it would be during a run).
void BM_Protocol_BytesPerStep(benchmark::State& state) {
  const long steps = state.range(0);
  const auto length = static_cast<std::size_t>(state.range(1));
  for (auto _ : state) {
    ShownWindow w;
    w.win.ClearProtocol();
    const double before = ResidentMB();
    const auto t0 = Clock::now();
    w.Feed(steps, length);
    const double seconds = Seconds(Clock::now() - t0);
    state.SetIterationTime(seconds);
    const double after = ResidentMB();
    state.counters["bytes_per_step"] = (after - before) * kMB / static_cast<double>(steps);
    state.counters["ns_per_step"] = seconds / static_cast<double>(steps) * 1e9;
    state.counters["recorded"] = static_cast<double>(w.win.InfoList().Count());
  }
}

// ClearProtocol of 1,000,000 lines, as the next run starts: its time, and
// how much of the memory goes back to the system.
void BM_Protocol_Clear(benchmark::State& state) {
  for (auto _ : state) {
    const double start = ResidentMB();
    ShownWindow w;
    w.Feed(state.range(0) / 2, 20);
    const double full = ResidentMB();
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    w.win.ClearProtocol();
    w.Pass();
    state.SetIterationTime(Seconds(Clock::now() - t0));
    state.counters["cpu_ms"] = (ThreadCpuSeconds() - c0) * 1e3;
    state.counters["lines"] = static_cast<double>(state.range(0));
    state.counters["protocol_MB"] = full - start;
    state.counters["left_after_clear_MB"] = ResidentMB() - start;
  }
}

// Showing the window after a run of 500,000 steps made while it was hidden
// (it had been shown and hidden before): the time until its first paint has
// been made, the last line coloured.
void BM_Protocol_FirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<ShownWindow>(true);
    w->win.hide();
    QApplication::processEvents();
    w->Feed(state.range(0), 20);
    const int last = w->win.Memo->Lines.Count() - 1;
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    w->win.show();
    while (!w->win.Memo->Lines.AttrsValid(last) && Seconds(Clock::now() - t0) < 10)
      QApplication::processEvents();
    state.SetIterationTime(Seconds(Clock::now() - t0));
    state.counters["cpu_ms"] = (ThreadCpuSeconds() - c0) * 1e3;
    state.counters["lines"] = w->win.Memo->Lines.Count();
    state.counters["top_line"] = w->win.Memo->TopLine;
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}

// The main window, stopping its run once a given number of steps followed
// the end of recording.
class RunawayForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  long long StepsAfterCap = 0;  // steps to run on after recording stopped; 0: to the end
  long long CapStep = 0;        // the step at which recording stopped
  Clock::time_point CapTime;
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) override {
    TMainForm::AddStep(row, s, workBefore, position);
    const ProtocolRecorder& r = ProtocolWin->Record();
    if (CapStep == 0 && !r.Recording()) {
      CapStep = static_cast<long long>(r.StepCount());
      CapTime = Clock::now();
    }
    if (StepsAfterCap > 0 && CapStep > 0 && static_cast<long long>(r.StepCount()) - CapStep >= StepsAfterCap)
      Runner().StopBtnClick();
  }
};

// "1" -> "1" on "1011" at "Очень быстро", the protocol window shown: the
// program's peak resident memory, the speed before and after recording
// stopped, and the resident memory once the next Run has started afresh.
void BM_Protocol_Runaway(benchmark::State& state) {
  for (auto _ : state) {
    FakeDialogs dialogs;
    RunawayForm form(dialogs);
    TProtocolWin win(&form);
    form.SetProtocolWin(&win);
    form.show();
    form.ProtocolBtnClick();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    form.VMaxMI->trigger();
    form.ProgrGrid->Model().SetRows({{"1", "1", ""}});
    form.WorkEdit->setText(QStringLiteral("1011"));
    form.StepsAfterCap = state.range(0);
    const double start = ResidentMB();
    ResetPeak();
    const auto t0 = Clock::now();
    form.RunBtnClick();
    const auto t1 = Clock::now();
    state.SetIterationTime(Seconds(t1 - t0));
    const double peak = PeakMB();
    const double atEnd = ResidentMB();
    const ProtocolRecorder& r = win.Record();
    const std::string last(r.Line(r.LineCount() - 1));
    std::printf("last line: %s\n", cp1251::ToUtf8(last).c_str());

    state.counters["start_MB"] = start;
    state.counters["peak_MB"] = peak;
    state.counters["end_MB"] = atEnd;
    state.counters["recorded_steps"] = static_cast<double>(r.InfoList().Count());
    state.counters["cap_step"] = static_cast<double>(form.CapStep);
    state.counters["steps"] = static_cast<double>(r.StepCount());
    const double before = Seconds(form.CapTime - t0), after = Seconds(t1 - form.CapTime);
    state.counters["steps_per_s_recording"] = static_cast<double>(form.CapStep) / before;
    state.counters["steps_per_s_after_cap"] = static_cast<double>(r.StepCount() - form.CapStep) / after;

    // The next Run: a program that ends at once; its fresh protocol holds one step.
    form.ProgrGrid->Model().SetRows({{"1", ".0", ""}});
    form.StepsAfterCap = 0;
    form.RunBtnClick();
    state.counters["next_run_lines"] = static_cast<double>(r.LineCount());
    state.counters["after_next_run_MB"] = ResidentMB();
  }
}

BENCHMARK(BM_Protocol_BytesPerStep)
    ->Args({1000000, 20})
    ->Args({50000, 1000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Protocol_Clear)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Protocol_FirstPaint)->Arg(500000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Protocol_Runaway)->Arg(2000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace divere
