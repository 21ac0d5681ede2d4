// The protocol window with long protocols: resident memory per recorded
// step, clearing a protocol of a million lines, the first paint after a long
// run made while the window was hidden, a runaway program in the main
// window, which must stay within its memory and go on running, and any step
// of a long record shown on request. Memory figures are resident memory,
// measured; run each benchmark in a fresh process:
//
//   build-rel/bench/protocol/protocol_bench --benchmark_filter=BM_Protocol_BytesPerStep
//   (likewise BM_Protocol_Clear, BM_Protocol_FirstPaint, BM_Protocol_HugeStep, BM_Protocol_Runaway,
//   BM_Record_AnyStep, BM_GoToStep, BM_GoToStepInWindow)
//
// On a machine shared with other work the wall clock counts their turns too;
// the cpu figures are this thread's own.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "main/main_form.h"
#include "main/program_grid.h"
#include "platform/cp1251.h"
#include "platform/fake_dialogs.h"
#include "engine/program_table.h"
#include "engine/run_controller.h"
#include "protocol/protocol_recorder.h"
#include "protocol/protocol_win.h"
#include "protocol/resident_memory.h"
#include "protocol/step_record.h"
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
    state.counters["recorded"] = static_cast<double>(w.win.Record().Recorded());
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
// been made, the lines in view made and coloured.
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
    QApplication::processEvents();
    w->win.Memo->repaint();
    if (w->win.Memo->LastVisibleLine() < last) state.SkipWithError("the newest step is not in view");
    state.SetIterationTime(Seconds(Clock::now() - t0));
    state.counters["cpu_ms"] = (ThreadCpuSeconds() - c0) * 1e3;
    state.counters["lines"] = w->win.Memo->Lines.Count();
    state.counters["top_line"] = w->win.Memo->TopLine;
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}

// One step on a huge work string (32 MiB), the window hidden as at program
// start: how long recording it takes, which is how long a key pressed during
// the step waits at most. Steps after the first land in a store that is no
// longer empty, as they do in a run.
void BM_Protocol_HugeStep(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  ShownWindow w(false);
  std::string word(length, 'x');
  word.back() = 'a';
  const Substitution s{"a", "b", false};
  double worst = 0, worstPass = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.win.ClearProtocol();
    w.win.AddStep(1, s, word, length - 1);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    w.win.AddStep(1, s, word, length - 1);
    const auto t1 = Clock::now();
    w.Pass();
    const double seconds = Seconds(t1 - t0);
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds * 1e3);
    worstPass = std::max(worstPass, Seconds(Clock::now() - t1) * 1e3);
    if (w.win.Record().Recorded() != 2) state.SkipWithError("the step was not recorded");
  }
  state.counters["worst_ms"] = worst;
  state.counters["worst_pass_ms"] = worstPass;  // showing the step in the hidden window
}

// The main window, stopping its run after a given number of steps.
class RunawayForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  long long StopAfter = 0;  // steps to run; 0: to the end
  long long Steps = 0;
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) override {
    TMainForm::AddStep(row, s, workBefore, position);
    if (++Steps == StopAfter) Runner().StopBtnClick();
  }
};

// The main window shown with its protocol window (shown or hidden), at "Очень быстро".
struct FullSpeedWindow {
  explicit FullSpeedWindow(bool protocolShown) {
    form.SetProtocolWin(&win);
    form.show();
    if (protocolShown) form.ProtocolBtnClick();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    form.VMaxMI->trigger();
  }
  FakeDialogs dialogs;
  RunawayForm form{dialogs};
  TProtocolWin win{&form};
};

// Runs the window's program for the benchmark's first argument in steps,
// timed as the iteration's time; returns the seconds it took.
double TimedRun(RunawayForm& form, benchmark::State& state) {
  form.StopAfter = state.range(0);
  const auto t0 = Clock::now();
  form.RunBtnClick();
  const double seconds = Seconds(Clock::now() - t0);
  state.SetIterationTime(seconds);
  return seconds;
}

// "1" -> "1" on "1011" at "Очень быстро", the protocol window shown or
// hidden: the program's peak resident memory, the speed, and the resident
// memory once the next Run has started afresh. Recording never stops: the
// record stays within its budget.
void BM_Protocol_Runaway(benchmark::State& state) {
  for (auto _ : state) {
    FullSpeedWindow window(state.range(1) != 0);
    auto& [dialogs, form, win] = window;
    // "1" -> "1" gives the word back at once: the loop check would end the run at step 1.
    form.Runner().SetLoopDetection(false);
    form.ProgrGrid->Model().SetRows({{"1", "1", ""}});
    form.WorkEdit->setText(QStringLiteral("1011"));
    const double start = ResidentMB();
    ResetPeak();
    const double seconds = TimedRun(form, state);
    const double peak = PeakMB();
    const ProtocolRecorder& r = win.Record();
    const std::string last(r.Line(r.LineCount() - 1));
    std::printf("last line: %s\n", cp1251::ToUtf8(last).c_str());

    state.counters["start_MB"] = start;
    state.counters["peak_MB"] = peak;
    state.counters["record_MB"] = static_cast<double>(r.Steps().Bytes()) / kMB;
    state.counters["recorded_steps"] = static_cast<double>(r.Recorded());
    state.counters["steps"] = static_cast<double>(r.StepCount());
    state.counters["steps_per_s"] = static_cast<double>(r.StepCount()) / seconds;

    // The next Run: a program that ends at once; its fresh protocol holds one step.
    form.ProgrGrid->Model().SetRows({{"1", ".0", ""}});
    form.StopAfter = 0;
    form.RunBtnClick();
    state.counters["next_run_lines"] = static_cast<double>(r.LineCount());
    state.counters["after_next_run_MB"] = ResidentMB();
  }
}

// The commonest student mistake in the window: a missing terminal row under
// an empty pattern ("" -> "*"), the word growing at its front, at "Очень
// быстро", the protocol window hidden (range 1: 0) or shown (1): steps per
// second over the first `range 0` steps.
void BM_Window_GrowFront(benchmark::State& state) {
  for (auto _ : state) {
    FullSpeedWindow window(state.range(1) != 0);
    auto& [dialogs, form, win] = window;
    form.ProgrGrid->Model().SetRows({{"", "*", ""}});
    form.WorkEdit->setText(QStringLiteral("a"));
    const double seconds = TimedRun(form, state);
    state.counters["steps_per_s"] = static_cast<double>(form.Steps) / seconds;
  }
}
BENCHMARK(BM_Window_GrowFront)
    ->ArgNames({"steps", "protocol_shown"})
    ->ArgsProduct({{100000, 300000}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Go-to-step and Step back in the window, the protocol shown: after a run of
// `steps` steps of two rows handing a letter back and forth at "Очень
// быстро", Shift+F8 a few times at the end of the run (the steps undone from
// their eight bytes), then steps far back in turn (each further back than
// the one before), then Shift+F8 a few times there (each a jump: the steps
// there have lost their eight bytes); each timed until the window has
// painted it.
void BM_GoToStepInWindow(benchmark::State& state) {
  for (auto _ : state) {
    FullSpeedWindow window(true);
    auto& [dialogs, form, win] = window;
    form.ProgrGrid->Model().SetRows({{"a", "b", ""}, {"b", "a", ""}});
    form.WorkEdit->setText(QStringLiteral("xxax"));
    form.Runner().SetLoopDetection(false);  // a loop from its second step
    form.StopAfter = state.range(0);
    form.RunBtnClick();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    dialogs.Messages.clear();  // the end of the run
    const std::uint64_t steps = form.Runner().StepCount();
    auto timed = [](const auto& act) {
      const auto t0 = Clock::now();
      act();
      QApplication::processEvents();
      return Seconds(Clock::now() - t0) * 1e3;
    };
    auto check = [&](std::uint64_t n) {
      if (form.Runner().StepCount() != n || form.Runner().State().HighlightedRow != (n % 2 == 0 ? 1 : 2) ||
          form.WorkEdit->text() != (n % 2 == 0 ? QStringLiteral("xxax") : QStringLiteral("xxbx")) ||
          form.Runner().RowFireCount(1) != (n + 1) / 2 || win.Record().Recorded() != n || !dialogs.Messages.empty()) {
        std::fprintf(stderr, "step %llu: count %llu, row %d, word %s, recorded %llu, %s\n",
                     static_cast<unsigned long long>(n), static_cast<unsigned long long>(form.Runner().StepCount()),
                     form.Runner().State().HighlightedRow, form.WorkEdit->text().toUtf8().constData(),
                     static_cast<unsigned long long>(win.Record().Recorded()),
                     dialogs.Messages.empty() ? "" : dialogs.Messages[0].Text.c_str());
        std::abort();
      }
    };
    const int backs = 20;
    double worstNear = 0, sumNear = 0, commandNear = 0;
    for (int k = 0; k < backs; ++k) {
      const std::uint64_t n = form.Runner().StepCount() - 1;
      const double ms = timed([&] {
        const auto t0 = Clock::now();
        form.StepBackMI->trigger();
        commandNear += Seconds(Clock::now() - t0) * 1e3;  // without the paint
      });
      check(n);
      worstNear = std::max(worstNear, ms);
      sumNear += ms;
    }
    const int jumps = 10;
    double worst = 0, sum = 0;
    for (int k = 0; k < jumps; ++k) {
      const std::uint64_t n = steps - 1 - steps / 2 / jumps * static_cast<std::uint64_t>(k + 1) - 12345;
      const double ms = timed([&] { form.GoToStep(n); });
      check(n);
      worst = std::max(worst, ms);
      sum += ms;
    }
    double worstBack = 0, sumBack = 0;
    for (int k = 0; k < backs; ++k) {
      const std::uint64_t n = form.Runner().StepCount() - 1;
      const double ms = timed([&] { form.StepBackMI->trigger(); });
      check(n);
      worstBack = std::max(worstBack, ms);
      sumBack += ms;
    }
    state.SetIterationTime(sum / 1e3);
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = sum / jumps;
    state.counters["step_back_worst_ms"] = worstBack;
    state.counters["step_back_mean_ms"] = sumBack / backs;
    state.counters["step_back_at_end_worst_ms"] = worstNear;
    state.counters["step_back_at_end_mean_ms"] = sumNear / backs;
    state.counters["step_back_at_end_unpainted_mean_ms"] = commandNear / backs;
  }
}

// A record of `steps` steps on a word of `length` letters, two rows handing
// a letter in its middle back and forth, as a runaway run makes it; then the
// lines of steps far apart, each asked for with nothing replayed near it, as
// a go-to-step asks: the worst and the mean time, and what the record holds.
void BM_Record_AnyStep(benchmark::State& state) {
  const auto steps = static_cast<std::uint64_t>(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const Substitution ab{"a", "b", false}, ba{"b", "a", false};
  for (auto _ : state) {
    StepRecord record;
    std::string word(length, 'x');
    const std::size_t mid = length / 2;
    word[mid] = 'a';
    const auto r0 = Clock::now();
    for (std::uint64_t i = 0; i < steps; ++i) {
      const bool a = word[mid] == 'a';
      record.AddStep(a ? 1 : 2, a ? ab : ba, word, mid, true);
      word[mid] = a ? 'b' : 'a';
    }
    const double recordSeconds = Seconds(Clock::now() - r0);
    std::mt19937_64 random(42);
    std::string rule, work;
    TInfo info;
    double worst = 0, sum = 0;
    const int asks = 20;
    for (int k = 0; k < asks; ++k) {
      const std::uint64_t at = random() % steps;
      const auto t0 = Clock::now();
      record.StepLines(at, rule, work, info);
      const double ms = Seconds(Clock::now() - t0) * 1e3;
      worst = std::max(worst, ms);
      sum += ms;
    }
    state.SetIterationTime(sum / 1e3);
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = sum / asks;
    state.counters["record_MB"] = static_cast<double>(record.Bytes()) / kMB;
    state.counters["checkpoints"] = static_cast<double>(record.CheckpointCount());
    state.counters["recent_steps"] = static_cast<double>(steps - record.RecentFrom());
    state.counters["record_ns_per_step"] = recordSeconds / static_cast<double>(steps) * 1e9;
    if (!record.Recording()) state.SkipWithError("recording stopped");
  }
}

// A run host with nothing to show: the runner's own work around a jump.
class QuietHost : public RunHost {
 public:
  QuietHost(TableRows rows, std::string word) : table_(std::move(rows)), work_(std::move(word)) {}
  const RuleSource& Rules() override { return table_; }
  std::string& WorkString() override { return work_; }
  void WorkStringChanged() override {}
  std::uint64_t WorkStringRevision() const override { return 0; }
  void RepaintRow(int) override {}
  void MakeCurrentRow(int) override {}
  void ClearProtocol() override {}
  void AddStep(int, const Substitution&, std::string_view, std::size_t) override {}
  void StartTimer(int) override {}
  void Sleep(int) override {}
  void ProcessMessages(bool) override {}
  void ShowInfo(const std::string&) override {}
  void ShowError(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
  }
  void ControlsChanged(const RunControls&) override {}

 private:
  ProgramTable table_;
  std::string work_;
};

// Go-to-step on a record of `steps` steps of a short word (two rows handing
// a letter back and forth, as BM_Record_AnyStep builds it): what going back
// far does, the word before the step, its row and the counters taken from
// the record, the runner set there, the record cut there. First steps spread
// over the record's second half, each back from the one before, then
// `stepsBack` step backs at step 10^8, each through the record (the runner's
// history holds none of them). Each lands on the step before a checkpoint:
// the longest replay there is.
void BM_GoToStep(benchmark::State& state) {
  const auto steps = static_cast<std::uint64_t>(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const Substitution ab{"a", "b", false}, ba{"b", "a", false};
  for (auto _ : state) {
    ProtocolRecorder recorder;
    StepRecord& record = recorder.Steps();
    std::string word(length, 'x');
    const std::size_t mid = length / 2;
    word[mid] = 'a';
    const std::string start = word;
    for (std::uint64_t i = 0; i < steps; ++i) {
      const bool a = word[mid] == 'a';
      record.AddStep(a ? 1 : 2, a ? ab : ba, word, mid, true);
      word[mid] = a ? 'b' : 'a';
    }
    QuietHost host({{"a", "b", ""}, {"b", "a", ""}}, word);
    RunController runner(host);
    const std::uint64_t spacing = record.Spacing();
    auto goTo = [&](std::uint64_t n) {
      const auto t0 = Clock::now();
      const std::optional<StepJump> target = recorder.JumpTarget(n);
      if (!target) {
        std::fprintf(stderr, "no step %llu of %llu\n", static_cast<unsigned long long>(n), static_cast<unsigned long long>(recorder.Recorded()));
        std::abort();
      }
      runner.JumpTo(*target);
      recorder.TruncateTo(n);
      const double ms = Seconds(Clock::now() - t0) * 1e3;
      // The word, the row and the counters of step n.
      std::string want = start;
      want[mid] = n % 2 == 0 ? 'a' : 'b';
      if (host.WorkString() != want || runner.StepCount() != n || runner.State().HighlightedRow != (n % 2 == 0 ? 1 : 2) ||
          runner.RowFireCount(1) != (n + 1) / 2 || runner.RowFireCount(2) != n / 2 || recorder.Recorded() != n) {
        std::fprintf(stderr, "step %llu: count %llu, row %d, fires %llu %llu, recorded %llu\n",
                     static_cast<unsigned long long>(n), static_cast<unsigned long long>(runner.StepCount()),
                     runner.State().HighlightedRow, static_cast<unsigned long long>(runner.RowFireCount(1)),
                     static_cast<unsigned long long>(runner.RowFireCount(2)),
                     static_cast<unsigned long long>(recorder.Recorded()));
        std::abort();
      }
      return ms;
    };
    const int jumps = 20;
    double worst = 0, sum = 0;
    for (int k = 0; k < jumps; ++k) {
      const std::uint64_t near = steps - 1 - static_cast<std::uint64_t>(k) * (steps / 2 / jumps);
      const std::uint64_t n = std::max<std::uint64_t>(near / spacing * spacing, 1) - 1;
      const double ms = goTo(k == 0 ? n : std::min(n, runner.StepCount() - 1));
      worst = std::max(worst, ms);
      sum += ms;
    }
    goTo(steps / 10 / spacing * spacing + 20);
    const int stepsBack = 40;
    double worstBack = 0, sumBack = 0;
    for (int k = 0; k < stepsBack; ++k) {
      const double ms = goTo(runner.StepCount() - 1);
      worstBack = std::max(worstBack, ms);
      sumBack += ms;
    }
    state.SetIterationTime(sum / 1e3);
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = sum / jumps;
    state.counters["step_back_worst_ms"] = worstBack;
    state.counters["step_back_mean_ms"] = sumBack / stepsBack;
    state.counters["spacing"] = static_cast<double>(spacing);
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
BENCHMARK(BM_Protocol_HugeStep)->Arg(32 << 20)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Protocol_Runaway)
    ->ArgNames({"steps", "protocol_shown"})
    ->Args({20000000, 1})
    ->Args({20000000, 0})
    ->Args({240000000, 1})  // about a minute at full speed
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoToStep)
    ->ArgNames({"steps", "word"})
    ->Args({1000000000, 4})
    ->Args({1000000, 1000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoToStepInWindow)->Arg(20000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record_AnyStep)
    ->ArgNames({"steps", "word"})
    ->Args({1000000000, 4})
    ->Args({2000000, 32 << 20})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace divere
