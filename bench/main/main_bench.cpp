// Runs in the shown main window, the protocol window shown beside it: how
// long 100,000 steps take at full speed, on a short and on a 1,000-character
// work string, how often the window takes input meanwhile (the worst gap
// between two passes of event processing, and the worst gap plus the pass
// that follows it, which is how long a key pressed just after a pass waits),
// and how closely the paced speeds keep their interval. Runs on Qt's
// offscreen platform unless QT_QPA_PLATFORM says otherwise:
//
//   build-rel/bench/main/main_bench --benchmark_filter=BM_FullSpeedRun

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>


#include <algorithm>
#include <ctime>

#include <time.h>

#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/fake_dialogs.h"
#include "protocol/protocol_win.h"

namespace divere {
namespace {

// The main window, stopping its run after a given number of steps and
// timing the gaps between its passes of event processing.
class CountingForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  long long Limit = 0;
  long long Steps = 0;
  double MaxGapMs = 0;
  double MaxPassMs = 0;
  double MaxWaitMs = 0;  // the worst gap with the pass that ends it
  double TotalGapMs = 0;
  long long Gaps = 0;
  // The worst wait in this thread's processor time, which leaves out the
  // turns other processes of a shared machine take meanwhile (read at the
  // end of each pass only: reading it costs a system call). The wall clock
  // is read only after a pass too: the gap is the time since the last pass
  // ended less the pass the window itself timed.
  double MaxWaitCpuMs = 0;

  void Reset() {
    // The last run's protocol goes before the clock starts.
    ProtocolWin->ClearProtocol();
    Steps = 0;
    MaxGapMs = MaxPassMs = MaxWaitMs = TotalGapMs = MaxWaitCpuMs = 0;
    Gaps = 0;
    lastPass_.start();
    lastPassCpu_ = ThreadCpuMs();
  }
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) override {
    TMainForm::AddStep(row, s, workBefore, position);
    if (++Steps >= Limit) Runner().StopBtnClick();
  }
  void ProcessMessages(bool mayDefer) override {
    // The gap is the work done since the last pass ended: input waits that long.
    const long long before = EventPasses();
    TMainForm::ProcessMessages(mayDefer);
    if (EventPasses() != before) {
      const double passMs = static_cast<double>(LastPassNs()) / 1e6;
      const double sinceLast = static_cast<double>(lastPass_.nsecsElapsed()) / 1e6 - passMs;
      const double cpu = ThreadCpuMs();
      MaxWaitCpuMs = std::max(MaxWaitCpuMs, cpu - lastPassCpu_);
      lastPassCpu_ = cpu;
      MaxGapMs = std::max(MaxGapMs, sinceLast);
      MaxPassMs = std::max(MaxPassMs, passMs);
      MaxWaitMs = std::max(MaxWaitMs, sinceLast + passMs);
      TotalGapMs += sinceLast;
      ++Gaps;
      lastPass_.start();
    }
  }

 private:
  static double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  }
  QElapsedTimer lastPass_;
  double lastPassCpu_ = 0;
};

struct Window {
  FakeDialogs dialogs;
  CountingForm form{dialogs};
  TProtocolWin protocol{&form};
  explicit Window(bool showProtocol = false) {
    form.SetProtocolWin(&protocol);
    // The runs measured hand the word back and forth for ever: no loop check
    // (turned off for this window only, not in the settings).
    form.Runner().SetLoopDetection(false);
    form.show();
    if (showProtocol) form.ProtocolBtnClick();
    form.activateWindow();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    QApplication::processEvents();
  }
};

// Two substitutions that hand the work string back and forth forever.
void LoopProgram(CountingForm& form, const std::string& work) {
  form.ProgrGrid->Model().SetRows({{"a", "b", ""}, {"b", "a", ""}, {}});
  form.WorkEdit->setText(QString::fromLatin1(work.data(), static_cast<qsizetype>(work.size())));
}

// A word of `length` characters with one "a" in the middle.
std::string Word(std::size_t length) {
  std::string w(length, 'x');
  w[length / 2] = 'a';
  return w;
}

// Arguments: steps, length of the work string, protocol window shown (1) or not.
void BM_FullSpeedRun(benchmark::State& state) {
  Window w(state.range(2) != 0);
  w.form.VMaxMI->trigger();
  w.form.Limit = state.range(0);
  long long passes = 0;
  double maxGap = 0, maxPass = 0, maxWait = 0, gapSum = 0, gaps = 0, maxWaitCpu = 0;
  for (auto _ : state) {
    LoopProgram(w.form, Word(static_cast<std::size_t>(state.range(1))));
    const long long before = w.form.EventPasses();
    w.form.Reset();
    w.form.RunBtnClick();
    passes += w.form.EventPasses() - before;
    maxGap = std::max(maxGap, w.form.MaxGapMs);
    maxPass = std::max(maxPass, w.form.MaxPassMs);
    maxWait = std::max(maxWait, w.form.MaxWaitMs);
    gapSum += w.form.TotalGapMs;
    gaps += static_cast<double>(w.form.Gaps);
    maxWaitCpu = std::max(maxWaitCpu, w.form.MaxWaitCpuMs);
    if (w.form.Steps != state.range(0)) state.SkipWithError("the run did not make its steps");
  }
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                     benchmark::Counter::kIsRate);
  state.counters["event_passes"] = static_cast<double>(passes) / state.iterations();
  state.counters["max_pass_gap_ms"] = maxGap;
  state.counters["mean_pass_gap_ms"] = gaps > 0 ? gapSum / gaps : 0;
  state.counters["max_pass_ms"] = maxPass;
  state.counters["max_input_wait_ms"] = maxWait;
  state.counters["max_input_wait_cpu_ms"] = maxWaitCpu;
}
BENCHMARK(BM_FullSpeedRun)
    ->ArgNames({"steps", "word", "protocol_shown"})
    ->Args({100000, 13, 1})
    ->Args({100000, 1000, 1})
    ->Args({100000, 13, 0})
    ->Args({400000, 13, 1})
    ->Args({400000, 13, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The paced speeds: the mean period of a step and the processor time it costs.
void BM_PacedRun(benchmark::State& state) {
  Window w;
  const int interval = static_cast<int>(state.range(0));
  for (QAction* a : {w.form.VFastMI, w.form.VMediumMI})
    if (a->data().toInt() == interval) a->trigger();
  const int steps = 5;
  w.form.Limit = steps;
  double cpuMs = 0;
  double wallMs = 0;
  for (auto _ : state) {
    LoopProgram(w.form, "a");
    w.form.Reset();
    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpu = std::clock();
    w.form.RunBtnClick();
    cpuMs += 1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    wallMs += static_cast<double>(wall.nsecsElapsed()) / 1e6;
  }
  state.counters["step_period_ms"] = wallMs / (steps * static_cast<double>(state.iterations()));
  state.counters["cpu_ms_per_step"] = cpuMs / (steps * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PacedRun)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace divere
