// Costs of the text view at 1,000 and 1,000,000 lines: appending a line
// through Lines.Add, changing one line, moving the caret one line and
// repainting the visible rows should not depend on the length of the text.
// BM_Memory reports what a text of 1,000,000 lines of 40 characters, each with
// its cached attribute string, adds to the resident memory of the process.
//
// Run: QT_QPA_PLATFORM is set to offscreen by the program itself.
//   build/bench/textview/textview_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "textview/zq_custom_memo.h"

using namespace divere;

namespace {

std::string LineText(long i) {
  // 40 characters, like a protocol line.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%6ld: \"abcde\" -> \"fghij\" %12ld", i % 1000000, i);
  std::string s(buf);
  s.resize(40, 'x');
  return s;
}

// A view placed in a window, coloured by a handler as the protocol is.
struct View {
  QWidget parent;
  TzqCustomMemo* memo;
  QImage canvas;

  explicit View(long lines) {
    parent.resize(640, 480);
    memo = new TzqCustomMemo(&parent);
    memo->setGeometry(0, 0, 640, 480);
    memo->SetHiddenCaret(true);
    int rule = memo->Styles.AddStyle(clNavy, clWhite, 0);
    int work = memo->Styles.AddStyle(clBlack, clWhite, fsBold);
    int change = memo->Styles.AddStyle(TRgb{255, 0, 0}, clWhite, fsBold);
    memo->OnGetLineAttrs = [=, this](TzqCustomMemo*, int line, std::string& a) {
      std::size_t n = memo->Lines.Get(line).size();
      a.assign(n, static_cast<char>(line % 2 ? work : rule));
      for (std::size_t i = 9; i < 14 && i < n; ++i) a[i] = static_cast<char>(change);
    };
    for (long i = 0; i < lines; ++i) memo->Lines.Add(LineText(i));
    canvas = QImage(memo->size(), QImage::Format_RGB32);
    Paint();  // brings every attribute string up to date
  }
  void Paint() { memo->render(&canvas); }
};

// Removes the lines that a benchmark appended, so that every benchmark sees
// the text at its own size.
void TrimTo(View& v, long lines) {
  TzqMemoStrings& s = v.memo->Lines;
  if (s.Count() <= lines) return;
  s.DirectDelete = true;
  while (s.Count() > lines) s.Delete(s.Count() - 1);
  s.DirectDelete = false;
  v.memo->SetCaretY(s.Count() - 1);
  v.memo->ResetSelection();
  v.Paint();
}

View& ViewOf(long lines) {
  static std::map<long, std::unique_ptr<View>> views;
  auto& v = views[lines];
  if (!v) v = std::make_unique<View>(lines);
  return *v;
}

void BM_AddLine(benchmark::State& state) {
  const long n = state.range(0);
  View& v = ViewOf(n);
  long i = 0;
  for (auto _ : state) {
    v.memo->Lines.Add(LineText(i++));
    if (i % 1000 == 0) {
      state.PauseTiming();
      TrimTo(v, n);
      state.ResumeTiming();
    }
  }
  TrimTo(v, n);
}

void BM_AddLineAndPaint(benchmark::State& state) {
  const long n = state.range(0);
  View& v = ViewOf(n);
  long i = 0;
  for (auto _ : state) {
    v.memo->Lines.Add(LineText(i++));
    v.Paint();
    if (i % 1000 == 0) {
      state.PauseTiming();
      TrimTo(v, n);
      state.ResumeTiming();
    }
  }
  TrimTo(v, n);
}

// Replaces one character of a line in the middle of the text: select it and
// insert the new text over it.
void BM_ChangeLine(benchmark::State& state) {
  View& v = ViewOf(state.range(0));
  TzqCustomMemo& m = *v.memo;
  const int line = m.Lines.Count() / 2;
  m.SetCaretY(line);
  char ch = 'a';
  for (auto _ : state) {
    m.SetSelection(3, line, 4, line);
    m.InsertText(std::string(1, ch));
    ch = ch == 'z' ? 'a' : ch + 1;
  }
}

void BM_ChangeLineAndPaint(benchmark::State& state) {
  View& v = ViewOf(state.range(0));
  TzqCustomMemo& m = *v.memo;
  const int line = m.Lines.Count() / 2;
  m.SetCaretY(line);
  char ch = 'a';
  for (auto _ : state) {
    m.SetSelection(3, line, 4, line);
    m.InsertText(std::string(1, ch));
    v.Paint();
    ch = ch == 'z' ? 'a' : ch + 1;
  }
}

void BM_MoveCaret(benchmark::State& state) {
  View& v = ViewOf(state.range(0));
  TzqCustomMemo& m = *v.memo;
  const int line = m.Lines.Count() / 2;
  m.SetCaretY(line);
  int dir = 1;
  for (auto _ : state) {
    m.SetCaretY(m.CaretY + dir);
    m.ResetSelection();
    dir = -dir;
  }
}

void BM_Paint(benchmark::State& state) {
  View& v = ViewOf(state.range(0));
  v.memo->SetCaretY(v.memo->Lines.Count() / 2);
  for (auto _ : state) v.Paint();
  state.counters["rows"] = v.memo->PageRows();
}

// Lines.Clear of a bound store removes line after line through the view, as
// the protocol window does when a run starts: linear in the text, not worse.
void BM_ClearText(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto v = std::make_unique<View>(state.range(0));
    state.ResumeTiming();
    v->memo->Lines.Clear();
    benchmark::DoNotOptimize(v->memo->Lines.Count());
    state.PauseTiming();
    v.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

void BM_Memory(benchmark::State& state) {
  const long lines = state.range(0);
  for (auto _ : state) {
    long before = ResidentBytes();
    auto v = std::make_unique<View>(lines);
    long growth = ResidentBytes() - before;
    const double textBytes = 40.0 * lines;
    state.counters["bytes_per_line"] = static_cast<double>(growth) / lines;
    state.counters["budget_per_line"] = (3 * textBytes + 64.0 * lines) / lines;
    state.counters["growth_MB"] = growth / 1e6;
    state.counters["within_budget"] = growth <= 3 * textBytes + 64.0 * lines ? 1 : 0;
  }
}

}  // namespace

// First, in a fresh process, so that the growth is the text's own.
BENCHMARK(BM_Memory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddLine)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_AddLineAndPaint)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ChangeLine)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ChangeLineAndPaint)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_MoveCaret)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_Paint)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ClearText)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
