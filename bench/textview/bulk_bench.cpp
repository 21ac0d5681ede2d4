// Long texts at once: select all and copy a million lines, paste, undo and
// delete a block of 100,000 lines in the middle of a million, clear a
// million lines and give their memory back, the memory of appended lines,
// and the first paint of a view that received its lines while hidden.
// Memory figures are resident memory, measured; run these one at a time,
// each in a fresh process:
//
//   build-rel/bench/textview/textview_bench --benchmark_filter=BM_Bulk_SelectAllCopy
//   (likewise BM_Bulk_Block, BM_Bulk_Clear, BM_Bulk_AddMemory, BM_Bulk_FirstPaint,
//   BM_Bulk_ColourWalk, BM_Bulk_LongLineUndoMemory)
// On a machine shared with other work the wall clock counts their turns too;
// the cpu figures are this thread's own.

#include <benchmark/benchmark.h>

#include <QClipboard>

#include "bench_view.h"

namespace divere::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMB = 1e6;

// Select all and copy of 1,000,000 lines of 40 characters: the time, and
// the memory at its peak on top of the view, against the text's size.
void BM_Bulk_SelectAllCopy(benchmark::State& state) {
  View v(state.range(0), Colouring::Protocol);
  const double textBytes = 40.0 * state.range(0);
  for (auto _ : state) {
    QGuiApplication::clipboard()->clear();
    const long before = ResidentBytes();
    ResetPeak();
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    v.memo->SelectAll();
    v.memo->CopyToClipboard();
    state.SetIterationTime(Seconds(Clock::now() - t0));
    state.counters["cpu_ms"] = (ThreadCpuSeconds() - c0) * 1e3;
    const long peak = std::max(PeakResidentBytes(), ResidentBytes()) - before;
    state.counters["after_MB"] = (ResidentBytes() - before) / kMB;
    state.counters["peak_MB"] = peak / kMB;
    state.counters["text_MB"] = textBytes / kMB;
    state.counters["peak_per_text"] = peak / textBytes;
  }
  QGuiApplication::clipboard()->clear();
}

// 100,000 lines pasted into the middle of 1,000,000, the paste undone, and
// such a block deleted (the delete undone untimed).
void BM_Bulk_Block(benchmark::State& state) {
  const int block = 100000;
  View v(1000000, Colouring::Protocol);
  QString text;
  for (int i = 0; i < block; ++i) text += QString::fromLatin1(LineText(i).c_str()) + QLatin1Char('\n');
  const int mid = v.memo->Lines.Count() / 2;
  for (auto _ : state) {
    v.Place(5, mid);
    QGuiApplication::clipboard()->setText(text);
    auto t0 = Clock::now();
    double c0 = ThreadCpuSeconds();
    v.memo->PasteFromClipboard();
    v.Paint();
    const double paste = Seconds(Clock::now() - t0), pasteCpu = ThreadCpuSeconds() - c0;
    t0 = Clock::now();
    c0 = ThreadCpuSeconds();
    v.memo->Undo();
    v.Paint();
    const double undo = Seconds(Clock::now() - t0), undoCpu = ThreadCpuSeconds() - c0;
    v.memo->SetSelection(0, mid, 0, mid + block);
    t0 = Clock::now();
    c0 = ThreadCpuSeconds();
    v.memo->DeleteSelection(true);
    v.Paint();
    const double del = Seconds(Clock::now() - t0), delCpu = ThreadCpuSeconds() - c0;
    state.counters["paste_cpu_s"] = pasteCpu;
    state.counters["undo_paste_cpu_s"] = undoCpu;
    state.counters["delete_block_cpu_s"] = delCpu;
    v.memo->Undo();
    state.SetIterationTime(paste);
    state.counters["paste_s"] = paste;
    state.counters["undo_paste_s"] = undo;
    state.counters["delete_block_s"] = del;
    state.counters["lines"] = v.memo->Lines.Count();
  }
}

// Lines.Clear of 1,000,000 lines appended through Lines.Add, as a protocol
// is emptied when a run starts: the time, and how much of the resident
// memory the text took goes back to the system.
void BM_Bulk_Clear(benchmark::State& state) {
  for (auto _ : state) {
    const long start = ResidentBytes();
    View v(0, Colouring::Protocol);
    for (long i = 0; i < state.range(0); ++i) v.memo->Lines.Add(LineText(i));
    v.Paint();
    const long full = ResidentBytes();
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    v.memo->Lines.Clear();
    state.SetIterationTime(Seconds(Clock::now() - t0));
    state.counters["cpu_ms"] = (ThreadCpuSeconds() - c0) * 1e3;
    const long after = ResidentBytes();
    state.counters["text_resident_MB"] = (full - start) / kMB;
    state.counters["left_after_clear_MB"] = (after - start) / kMB;
  }
}

// Resident bytes per line appended through Lines.Add and coloured: lines of
// 40 characters, and the two lines of a protocol step on a 20-character and
// on a 1,000-character work string.
void BM_Bulk_AddMemory(benchmark::State& state) {
  const long lines = state.range(0);
  const int word = static_cast<int>(state.range(1));
  for (auto _ : state) {
    const long before = ResidentBytes();
    View v(0, Colouring::Protocol);
    const std::string w(word, 'a');
    const auto t0 = Clock::now();
    for (long i = 0; i < lines; ++i) {
      if (word == 0)
        v.memo->Lines.Add(LineText(i));
      else if (i % 2 == 0)
        v.memo->Lines.Add("3: \"ab\" -> \"d\"");
      else
        v.memo->Lines.Add("    \"" + w + "\" -> \"" + w + "\"");
    }
    const double adding = Seconds(Clock::now() - t0);
    state.SetIterationTime(adding);
    v.Paint();
    const long growth = ResidentBytes() - before;
    state.counters["bytes_per_line"] = static_cast<double>(growth) / lines;
    state.counters["add_ns_per_line"] = adding / lines * 1e9;
    if (word > 0) state.counters["bytes_per_step"] = 2.0 * growth / lines;
  }
}

// The first paint of a view that received 500,000 lines through Lines.Add
// while hidden: the caret followed the lines, so the view shows the last
// ones, and every line above is coloured in line order first.
void BM_Bulk_FirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto v = std::make_unique<View>(0, Colouring::Protocol);
    for (long i = 0; i < state.range(0); ++i) v->memo->Lines.Add(LineText(i));
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    v->memo->render(&v->canvas);
    state.SetIterationTime(Seconds(Clock::now() - t0));
    state.counters["cpu_ms"] = (ThreadCpuSeconds() - c0) * 1e3;
    state.counters["top_line"] = v->memo->TopLine;
    state.PauseTiming();
    v.reset();
    state.ResumeTiming();
  }
}

// The colouring walk alone: every line of a 500,000-line text stale, the
// view at the end, one paint.
void BM_Bulk_ColourWalk(benchmark::State& state) {
  View v(state.range(0), Colouring::Protocol);
  v.memo->SetCaretY(v.memo->Lines.Count() - 1);
  for (auto _ : state) {
    v.memo->Lines.MarkStaleFrom(0);
    const auto t0 = Clock::now();
    v.memo->render(&v.canvas);
    state.SetIterationTime(Seconds(Clock::now() - t0));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 100 edits of one character each, at 100 places of a line of 1 MB, each an
// undo record of its own: the resident memory they add, the line's own
// growth included.
void BM_Bulk_LongLineUndoMemory(benchmark::State& state) {
  const int edits = 100;
  for (auto _ : state) {
    View v(100, Colouring::Syntax);
    std::vector<std::string> text;
    for (long i = 0; i < 100; ++i) text.push_back(LineText(i));
    text[50] = LongLine(static_cast<std::size_t>(state.range(0)));
    v.memo->SetLines(text);
    v.Place(0, 50);
    const long before = ResidentBytes();
    const auto t0 = Clock::now();
    for (int i = 0; i < edits; ++i) {
      v.memo->SetCaretX(5 + i * static_cast<int>(state.range(0) / edits));
      v.memo->ResetSelection();
      v.memo->InsertChar('x');
      v.Paint();
    }
    state.SetIterationTime(Seconds(Clock::now() - t0));
    state.counters["added_MB"] = (ResidentBytes() - before) / kMB;
    state.counters["records"] = v.memo->UndoList.Count();
  }
}

BENCHMARK(BM_Bulk_LongLineUndoMemory)->Arg(1 << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bulk_ColourWalk)->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bulk_SelectAllCopy)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bulk_Block)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bulk_Clear)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bulk_AddMemory)
    ->Args({1000000, 0})
    ->Args({1000000, 20})
    ->Args({200000, 1000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bulk_FirstPaint)->Arg(500000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace divere::bench
