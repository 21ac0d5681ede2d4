// What a key costs in a shown view at 1,000 and at 1,000,000 lines: the key
// through Qt's event delivery and the repaint it asks for. Each iteration
// times one operation and then undoes it untimed, so the text stays as it
// was. The costs should not depend on the length of the text.
//
//   build-rel/bench/textview/textview_bench --benchmark_filter='Key|Structure|Colour'

#include <benchmark/benchmark.h>

#include <QPaintEvent>
#include <QTest>

#include <functional>
#include <map>

#include "bench_view.h"

namespace divere::bench {
namespace {

using Clock = std::chrono::steady_clock;

// One shown view per size and colouring, kept for all the benchmarks.
View& ShownView(long lines, Colouring colouring) {
  auto& v = KeptViews<std::pair<long, Colouring>, View>()[{lines, colouring}];
  if (!v) v = std::make_unique<View>(lines, colouring, true);
  return *v;
}

void Key(TzqCustomMemo* m, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(m, key, mods);
}

// Counts the paints of a view.
struct PaintCounter : QObject {
  long paints = 0;
  long rows = 0;
  const TzqCustomMemo* memo = nullptr;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      // Rows painted: the height of what the paint covers, in rows.
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
        rows += (r.height() + memo->CharHeight - 1) / std::max(memo->CharHeight, 1);
    }
    return false;
  }
};

// Times `op` (with the repaint it causes) and runs `back` untimed.
void Timed(benchmark::State& state, View& v, const std::function<void()>& op, const std::function<void()>& back) {
  const int lines = v.memo->Lines.Count();
  PaintCounter counter;
  counter.memo = v.memo;
  long paints = 0, rows = 0;
  double cpu = 0;
  for (auto _ : state) {
    v.memo->installEventFilter(&counter);
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    op();
    v.Paint();
    const auto t1 = Clock::now();
    cpu += ThreadCpuSeconds() - c0;
    v.memo->removeEventFilter(&counter);
    paints += counter.paints;
    rows += counter.rows;
    counter.paints = counter.rows = 0;
    back();
    v.Paint();
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["cpu_us"] = benchmark::Counter(cpu * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["paints"] = benchmark::Counter(static_cast<double>(paints), benchmark::Counter::kAvgIterations);
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  if (v.memo->Lines.Count() != lines) state.SkipWithError("the operation and its inverse changed the text");
}

// The caret in the middle of the text, on a line of 40 characters.
View& Middle(benchmark::State& state, Colouring colouring = Colouring::Syntax) {
  View& v = ShownView(state.range(0), colouring);
  // A run that left the text changed (the framework runs each benchmark
  // several times) gets it back, so that every run edits the same lines.
  const long n = state.range(0), mid = n / 2;
  bool same = v.memo->Lines.Count() == n;
  for (long i = mid - 2; same && i <= mid + 2; ++i) same = v.memo->Lines[static_cast<int>(i)] == LineText(i);
  if (!same) {
    std::vector<std::string> text;
    for (long i = 0; i < n; ++i) text.push_back(LineText(i));
    v.memo->SetLines(text);
  }
  // The window of this benchmark is the active one, its view has the focus
  // and shows its caret.
  v.parent.raise();
  QApplication::setActiveWindow(&v.parent);
  v.memo->setFocus();
  QApplication::processEvents();
  v.memo->ClearUndo();
  v.Place(20, static_cast<int>(v.memo->Lines.Count() / 2));
  return v;
}

void BM_KeyTypeChar(benchmark::State& state) {
  View& v = Middle(state);
  Timed(state, v, [&] { Key(v.memo, Qt::Key_A); }, [&] { Key(v.memo, Qt::Key_Backspace); });
}

void BM_KeyBackspace(benchmark::State& state) {
  View& v = Middle(state);
  Key(v.memo, Qt::Key_Q);
  Timed(state, v, [&] { Key(v.memo, Qt::Key_Backspace); }, [&] { Key(v.memo, Qt::Key_Q); });
}

void BM_KeyEnter(benchmark::State& state) {
  View& v = Middle(state);
  Timed(state, v, [&] { Key(v.memo, Qt::Key_Return); }, [&] { Key(v.memo, Qt::Key_Z, Qt::ControlModifier); });
}

void BM_KeyArrow(benchmark::State& state) {
  View& v = Middle(state);
  Timed(state, v, [&] { Key(v.memo, Qt::Key_Down); }, [&] { Key(v.memo, Qt::Key_Up); });
}

void BM_KeyShiftArrow(benchmark::State& state) {
  View& v = Middle(state);
  Timed(state, v, [&] { Key(v.memo, Qt::Key_Right, Qt::ShiftModifier); },
        [&] { Key(v.memo, Qt::Key_Left, Qt::ShiftModifier); });
}

void BM_KeyClick(benchmark::State& state) {
  View& v = Middle(state);
  const ZqRect a = v.memo->CellRect(3, 4), b = v.memo->CellRect(12, 9);
  Timed(state, v, [&] { QTest::mouseClick(v.memo, Qt::LeftButton, {}, QPoint(a.Left + 2, a.Top + 2)); },
        [&] { QTest::mouseClick(v.memo, Qt::LeftButton, {}, QPoint(b.Left + 2, b.Top + 2)); });
}

// Edits that change the line structure, in the middle of the text, with the
// protocol's colouring handler: the lines below move, and only what comes
// into view is coloured again.
void BM_StructureEnter(benchmark::State& state) {
  View& v = Middle(state, Colouring::Protocol);
  Timed(state, v, [&] { Key(v.memo, Qt::Key_Return); }, [&] { Key(v.memo, Qt::Key_Z, Qt::ControlModifier); });
}

void BM_StructureJoin(benchmark::State& state) {
  View& v = Middle(state, Colouring::Protocol);
  Key(v.memo, Qt::Key_Return);
  Timed(state, v, [&] { Key(v.memo, Qt::Key_Backspace); }, [&] { Key(v.memo, Qt::Key_Z, Qt::ControlModifier); });
}

void BM_StructurePasteLines(benchmark::State& state) {
  View& v = Middle(state, Colouring::Protocol);
  Timed(state, v, [&] { v.memo->InsertText("first\r\nsecond\r\nthird"); },
        [&] { Key(v.memo, Qt::Key_Z, Qt::ControlModifier); });
}

void BM_StructureUndoPaste(benchmark::State& state) {
  View& v = Middle(state, Colouring::Protocol);
  v.memo->InsertText("first\r\nsecond\r\nthird");
  Timed(state, v, [&] { Key(v.memo, Qt::Key_Z, Qt::ControlModifier); },
        [&] { v.memo->InsertText("first\r\nsecond\r\nthird"); });
}

void BM_StructureLinesInsert(benchmark::State& state) {
  View& v = Middle(state, Colouring::Protocol);
  const int at = v.memo->CaretY;
  Timed(state, v, [&] { v.memo->Lines.Insert(at, "inserted"); }, [&] { v.memo->Lines.Delete(at); });
}

void BM_StructureLinesDelete(benchmark::State& state) {
  View& v = Middle(state, Colouring::Protocol);
  const int at = v.memo->CaretY;
  Timed(state, v, [&] { v.memo->Lines.Delete(at); }, [&] { v.memo->Lines.Insert(at, "inserted"); });
}

void BM_StructureUndoDelete(benchmark::State& state) {
  View& v = Middle(state, Colouring::Protocol);
  const int at = v.memo->CaretY;
  v.memo->Lines.Delete(at);
  Timed(state, v, [&] { Key(v.memo, Qt::Key_Z, Qt::ControlModifier); }, [&] { v.memo->Lines.Delete(at); });
}

// Opening a comment that spans lines on line 0 recolours the lines down to
// the last one in view, no further; against that recolouring by itself.
void BM_ColourOpenCommentAtTop(benchmark::State& state) {
  View& v = Middle(state);
  v.memo->SetMultiCommentLeft("{");
  v.memo->SetMultiCommentRight("}");
  v.Place(0, 0);
  Timed(state, v, [&] { v.memo->InsertChar('{'); }, [&] { Key(v.memo, Qt::Key_Z, Qt::ControlModifier); });
}

void BM_ColourVisibleRows(benchmark::State& state) {
  View& v = Middle(state);
  v.Place(0, 0);
  Timed(state, v, [&] { v.memo->LinesChanged(0, v.memo->LastVisibleLine() + 1); }, [] {});
}

// A key in the middle of a line of 2 MB, which the tokenizer colours anew,
// with its undo record and the repaint; Backspace takes it back untimed.
// Every key and every Backspace leaves a record of its own, so the undo
// list is full for most of the run.
void BM_LongLineKey(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  auto& kept = KeptViews<std::size_t, View>()[length];
  if (!kept) {
    kept = std::make_unique<View>(1000, Colouring::Syntax, true);
    std::vector<std::string> text;
    for (long i = 0; i < 1000; ++i) text.push_back(LineText(i));
    text[500] = LongLine(length);
    kept->memo->SetLines(text);
  }
  View& v = *kept;
  v.parent.raise();
  QApplication::setActiveWindow(&v.parent);
  v.memo->setFocus();
  QApplication::processEvents();
  v.memo->ClearUndo();
  v.Place(static_cast<int>(length / 2), 500);
  Timed(state, v, [&] { Key(v.memo, Qt::Key_A); }, [&] { Key(v.memo, Qt::Key_Backspace); });
  state.counters["records"] = v.memo->UndoList.Count();
}
BENCHMARK(BM_LongLineKey)->Arg(2 << 20)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

#define PER_SIZE(bm) BENCHMARK(bm)->Arg(1000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond)
PER_SIZE(BM_KeyTypeChar);
PER_SIZE(BM_KeyBackspace);
PER_SIZE(BM_KeyEnter);
PER_SIZE(BM_KeyArrow);
PER_SIZE(BM_KeyShiftArrow);
PER_SIZE(BM_KeyClick);
PER_SIZE(BM_StructureEnter);
PER_SIZE(BM_StructureJoin);
PER_SIZE(BM_StructurePasteLines);
PER_SIZE(BM_StructureUndoPaste);
PER_SIZE(BM_StructureLinesInsert);
PER_SIZE(BM_StructureLinesDelete);
PER_SIZE(BM_StructureUndoDelete);
PER_SIZE(BM_ColourOpenCommentAtTop);
PER_SIZE(BM_ColourVisibleRows);

}  // namespace
}  // namespace divere::bench
