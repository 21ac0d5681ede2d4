#pragma once
// What the text view benchmarks share: a view in a window of 640 x 480,
// filled with lines of 40 characters, coloured as the protocol colours its
// lines or by the syntax tokenizer, and the process's resident memory.

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "textview/zq_syntax_memo.h"

namespace divere::bench {

// 40 characters, like a protocol line (without leading blanks, which a
// line break would carry over as indentation).
inline std::string LineText(long i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld: \"abcde\" -> \"fghij\" %ld", i % 1000000, i);
  std::string s(buf);
  s.resize(40, 'x');
  return s;
}

// The protocol's colours: the whole line in one style by its parity, a few
// characters in a third.
inline void ProtocolColours(TzqCustomMemo& memo) {
  const int rule = memo.Styles.AddStyle(clNavy, clWhite, 0);
  const int work = memo.Styles.AddStyle(clBlack, clWhite, fsBold);
  const int change = memo.Styles.AddStyle(TRgb{255, 0, 0}, clWhite, fsBold);
  memo.OnGetLineAttrs = [&memo, rule, work, change](TzqCustomMemo*, int line, std::string& a) {
    const std::size_t n = memo.Lines.Get(line).size();
    a.assign(n, static_cast<char>(line % 2 ? work : rule));
    for (std::size_t i = 9; i < 14 && i < n; ++i) a[i] = static_cast<char>(change);
  };
}

enum class Colouring { Protocol, Syntax };

// A line of about `length` characters of words, numbers and delimiters, for
// the tokenizer to colour.
inline std::string LongLine(std::size_t length) {
  static const std::string piece = "begin x := 12.5 + y; ";
  std::string s;
  s.reserve(length + piece.size());
  while (s.size() < length) s += piece;
  s.resize(length);
  return s;
}

// A view placed in a window, its text assigned at once.
struct View {
  QWidget parent;
  TzqSyntaxMemo* memo;
  QImage canvas;

  View(long lines, Colouring colouring, bool shown = false) {
    parent.resize(640, 480);
    memo = new TzqSyntaxMemo(&parent);
    memo->setGeometry(0, 0, 640, 480);
    if (colouring == Colouring::Protocol) ProtocolColours(*memo);
    std::vector<std::string> text;
    text.reserve(lines);
    for (long i = 0; i < lines; ++i) text.push_back(LineText(i));
    memo->SetLines(text);
    canvas = QImage(memo->size(), QImage::Format_RGB32);
    if (shown) {
      parent.show();
      QApplication::setActiveWindow(&parent);
      memo->setFocus();
    }
    Paint();
  }
  // Paints what a shown view has to repaint, including the lines a paint
  // recoloured and asked to paint again; a hidden view is painted whole.
  void Paint() {
    if (parent.isVisible())
      memo->PaintPending();
    else
      memo->render(&canvas);
  }
  // The caret at (x, y) with nothing selected, the view following it.
  void Place(int x, int y) {
    memo->SetCaretX(0);
    memo->SetCaretY(y);
    memo->SetCaretX(x);
    memo->ResetSelection();
    Paint();
  }
};

// Views kept from benchmark to benchmark, by a key of the caller's. They are
// widgets, so they go when the application goes, before it takes the
// window system with it, rather than with the program's static objects.
template <class Key, class T>
std::map<Key, std::unique_ptr<T>>& KeptViews() {
  static std::map<Key, std::unique_ptr<T>> views;
  static const bool removedWithTheApplication = [] {
    qAddPostRoutine([] { KeptViews<Key, T>().clear(); });
    return true;
  }();
  (void)removedWithTheApplication;
  return views;
}

inline double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Processor time of this thread: on a shared machine the wall clock counts
// the other processes' turns too.
inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Resident memory; what the heap holds free is handed back first, so that
// a figure counts memory in use, not memory an earlier step left free.
inline long ResidentBytes() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// The peak resident memory since the last ResetPeak (Linux), in bytes.
inline void ResetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}
inline long PeakResidentBytes() {
  long kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
  }
  return kb * 1024;
}

}  // namespace divere::bench
