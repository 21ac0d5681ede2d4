// Costs of the text view at 1,000 and 1,000,000 lines: appending a line
// through Lines.Add, changing one line, moving the caret one line and
// repainting the visible rows should not depend on the length of the text.
// (Keys are in edit_bench.cpp, long texts at once in bulk_bench.cpp.)
//
// Run: QT_QPA_PLATFORM is set to offscreen by the program itself.
//   build-rel/bench/textview/textview_bench --benchmark_filter='BM_(AddLine|ChangeLine|MoveCaret|Paint)'

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <map>
#include <memory>
#include <string>

#include "bench_view.h"
#include "textview/zq_custom_memo.h"

using namespace divere;
using divere::bench::LineText;

namespace {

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
  auto& v = bench::KeptViews<long, View>()[lines];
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

}  // namespace

BENCHMARK(BM_AddLine)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_AddLineAndPaint)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ChangeLine)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ChangeLineAndPaint)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_MoveCaret)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_Paint)->Arg(1000)->Arg(1000000);
