// Runs in the shown main window: how long 100,000 steps take at full speed,
// how often the window takes input meanwhile, and how closely the paced
// speeds keep their interval. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>


#include <algorithm>
#include <ctime>

#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/fake_dialogs.h"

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

  void Reset() {
    // The last run's protocol goes before the clock starts.
    Protocol().ClearProtocol();
    Steps = 0;
    MaxGapMs = 0;
    lastPass_.start();
  }
  void AddStep(int row, const Substitution& s, std::string_view workBefore) override {
    TMainForm::AddStep(row, s, workBefore);
    if (++Steps >= Limit) Runner().StopBtnClick();
  }
  void ProcessMessages(bool mayDefer) override {
    // The gap is the work done since the last pass ended: input waits that long.
    const double sinceLast = static_cast<double>(lastPass_.nsecsElapsed()) / 1e6;
    const long long before = EventPasses();
    TMainForm::ProcessMessages(mayDefer);
    if (EventPasses() != before) {
      MaxGapMs = std::max(MaxGapMs, sinceLast);
      lastPass_.start();
    }
  }

 private:
  QElapsedTimer lastPass_;
};

struct Window {
  FakeDialogs dialogs;
  CountingForm form{dialogs};
  Window() {
    form.show();
    form.activateWindow();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    QApplication::processEvents();
  }
};

// Two substitutions that hand the work string back and forth forever.
void LoopProgram(CountingForm& form, const char* work) {
  form.ProgrGrid->Model().SetRows({{"a", "b", ""}, {"b", "a", ""}, {}});
  form.WorkEdit->setText(QString::fromLatin1(work));
}

void BM_FullSpeedRun(benchmark::State& state) {
  Window w;
  w.form.VMaxMI->trigger();
  w.form.Limit = state.range(0);
  long long passes = 0;
  double maxGap = 0;
  for (auto _ : state) {
    LoopProgram(w.form, "xxxxxxaxxxxxx");
    const long long before = w.form.EventPasses();
    w.form.Reset();
    w.form.RunBtnClick();
    passes += w.form.EventPasses() - before;
    maxGap = std::max(maxGap, w.form.MaxGapMs);
    if (w.form.Steps != state.range(0)) state.SkipWithError("the run did not make its steps");
  }
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                     benchmark::Counter::kIsRate);
  state.counters["event_passes"] = static_cast<double>(passes) / state.iterations();
  state.counters["max_pass_gap_ms"] = maxGap;
}
BENCHMARK(BM_FullSpeedRun)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
