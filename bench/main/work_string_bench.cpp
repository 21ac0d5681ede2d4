// The main window with a long work string (1 KiB to 32 MiB): how long opening
// its task takes and how much resident memory that costs, and how soon Stop
// (Esc), Pause (F10) and an edit of the work string take effect during a run
// at "Очень быстро" -- with the protocol window shown (protocol:2), with the
// protocol recording every step into the hidden window (1), and with the
// protocol left out (0), which shows the main window's own share. Runs on
// Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "files/task_file.h"
#include "main/main_form.h"
#include "main/program_grid.h"
#include "main/work_edit.h"
#include "platform/fake_dialogs.h"

namespace divere {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- resident memory, as the system counts it

std::uint64_t StatusField(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::uint64_t kb = 0;
  while (status >> key) {
    if (key == name) {
      status >> kb;
      return kb * 1024;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}
std::uint64_t Resident() { return StatusField("VmRSS:"); }
std::uint64_t Peak() { return StatusField("VmHWM:"); }
// From now on the peak counts from the present resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A task whose work string is `n` bytes: 'x's with one 'a' at the end, so
// that "a" -> "b", "b" -> "a" swaps the last letter for ever and each
// selection scans the whole string.
fs::path TaskFile(std::size_t n) {
  static std::map<std::size_t, fs::path> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  const fs::path path = fs::temp_directory_path() / ("divere-bench-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(n) + ".nma");
  Task task;
  task.WorkString.assign(n - 1, 'x');
  task.WorkString += 'a';
  task.Rows = {{"a", "b", ""}, {"b", "a", ""}};
  SaveTask(path, task);
  return made[n] = path;
}

struct RemoveFiles {
  ~RemoveFiles() {
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
      if (entry.path().filename().string().starts_with("divere-bench-" + std::to_string(::getpid()) + "-"))
        fs::remove(entry.path());
  }
} removeFiles;

// The main window, with the protocol's recording to be switched off.
class BenchForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  bool RecordProtocol = true;
  void AddStep(int row, const Substitution& s, std::string_view workBefore, std::size_t position) override {
    if (RecordProtocol) TMainForm::AddStep(row, s, workBefore, position);
  }
};

struct Window {
  FakeDialogs dialogs;
  BenchForm form{dialogs};
  TProtocolWin protocol{&form};  // hidden, as at program start
  Window() {
    form.SetProtocolWin(&protocol);
    form.show();
    form.activateWindow();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Opening the task, until the window has painted it.
void BM_OpenTask(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const fs::path path = TaskFile(n);
  double worstMs = 0;
  std::uint64_t peak = 0;
  std::uint64_t growth = 0;
  for (auto _ : state) {
    auto w = std::make_unique<Window>();
    const std::uint64_t before = Resident();
    ResetPeak();
    const auto start = Clock::now();
    const bool opened = w->form.OpenTaskFile(path);
    w->form.repaint();
    QApplication::processEvents();
    const double ms = Ms(Clock::now() - start);
    state.SetIterationTime(ms / 1000);
    worstMs = std::max(worstMs, ms);
    peak = std::max(peak, Peak() - before);
    growth = std::max(growth, Resident() - before);
    if (!opened || w->form.WorkText().size() != n) state.SkipWithError("the task did not open");
  }
  state.counters["worst_ms"] = worstMs;
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak_x_string"] = static_cast<double>(peak) / static_cast<double>(n);
  state.counters["resident_growth_MB"] = static_cast<double>(growth) / (1 << 20);
}
BENCHMARK(BM_OpenTask)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Arg(32 << 20)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

enum Action { kStop, kPause, kEdit };

// From the key press (posted from another thread while the run goes on) to
// the run command returning.
void BM_KeyDuringRun(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto action = static_cast<Action>(state.range(1));
  Window w;
  w.form.RecordProtocol = state.range(2) != 0;
  if (state.range(2) == 2) {
    w.form.ProtocolBtnClick();  // the protocol window shown, painting each pass
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }
  w.form.VMaxMI->trigger();
  // The task's two rows swap one letter for ever: with the loop check on,
  // the run would end at step 2, before the key.
  w.form.Runner().SetLoopDetection(false);
  if (!w.form.OpenTaskFile(TaskFile(n))) state.SkipWithError("the task did not open");
  double worstMs = 0;
  for (auto _ : state) {
    w.form.Document().ClearModified();
    w.dialogs.Messages.clear();
    w.form.ProgrGrid->setFocus();
    QApplication::processEvents();
    QWidget* target = action == kEdit ? static_cast<QWidget*>(w.form.WorkEdit) : w.form.ProgrGrid;
    const int key = action == kStop ? Qt::Key_Escape : action == kPause ? Qt::Key_F10 : Qt::Key_X;
    const QString text = action == kEdit ? QStringLiteral("x") : QString();
    std::atomic<Clock::rep> pressedAt{0};
    std::thread presser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      pressedAt = Clock::now().time_since_epoch().count();
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    });
    w.form.RunBtnClick();
    const auto end = Clock::now();
    presser.join();
    const double ms = Ms(end - Clock::time_point(Clock::duration(pressedAt.load())));
    state.SetIterationTime(ms / 1000);
    worstMs = std::max(worstMs, ms);
    const bool stopped = w.dialogs.Messages.size() == 1 &&
                         w.dialogs.Messages[0].Text == "Программа остановлена пользователем.";
    const bool paused = w.dialogs.Messages.empty() && w.form.Runner().State().HighlightedRow >= 1;
    if (pressedAt.load() == 0 || ms < 0 || !(action == kPause ? paused : stopped)) {
      state.SkipWithError(w.dialogs.Messages.empty() ? "the run did not end as asked"
                                                     : w.dialogs.Messages[0].Text.c_str());
      break;
    }
    if (action == kPause) w.form.StopBtnClick();
  }
  state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_KeyDuringRun)
    ->ArgNames({"bytes", "key", "protocol"})
    ->ArgsProduct({{1 << 10, 1 << 20, 8 << 20, 32 << 20}, {kStop, kPause, kEdit}, {2, 1, 0}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace divere
