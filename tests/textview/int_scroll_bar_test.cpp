#include "textview/zq_int_scroll_bar.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace divere {
void PrintTo(const ZqRect& r, std::ostream* os) {
  *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}
}  // namespace divere

using namespace divere;

namespace {


const QRgb kSilver = 0xFFC0C0C0;
const QRgb kWhite = 0xFFFFFFFF;
const QRgb kGray = 0xFF808080;
const QRgb kBlack = 0xFF000000;
const QRgb kBackground = 0xFFFF00FF;  // canvas colour the bar must not touch

// Records what a bar asks of its owner, in order.
struct OwnerCall {
  std::string what;  // "ScrollBy", "ScrollPage" or "Invalidate"
  int value = 0;
  QRect rect;
  int barState = -1;  // the bar's State when the call arrived
  bool operator==(const OwnerCall&) const = default;
};

void PrintTo(const OwnerCall& c, std::ostream* os) {
  *os << c.what << "(" << c.value << ", [" << c.rect.x() << "," << c.rect.y() << " "
      << c.rect.width() << "x" << c.rect.height() << "], state " << c.barState << ")";
}

class FakeOwner : public TzqScrollBarOwner {
 public:
  void ScrollBy(TzqIntScrollBar* bar, int delta) override {
    EXPECT_EQ(bar, expectedBar);
    calls.push_back({"ScrollBy", delta, {}, bar->State});
  }
  void ScrollPage(TzqIntScrollBar* bar, int pages) override {
    EXPECT_EQ(bar, expectedBar);
    calls.push_back({"ScrollPage", pages, {}, bar->State});
  }
  void InvalidateBarRect(const QRect& r) override {
    calls.push_back({"Invalidate", 0, r, expectedBar ? expectedBar->State : -1});
  }
  std::vector<OwnerCall> Take() {
    std::vector<OwnerCall> out;
    out.swap(calls);
    return out;
  }

  TzqIntScrollBar* expectedBar = nullptr;
  std::vector<OwnerCall> calls;
};

OwnerCall Scroll(int delta) { return {"ScrollBy", delta, {}, 0}; }
OwnerCall Page(int pages) { return {"ScrollPage", pages, {}, 0}; }
OwnerCall Inval(const ZqRect& r, int state) { return {"Invalidate", 0, r.ToQRect(), state}; }

struct BarSetup {
  int kind;
  int left, top, width, height;
  int total, max, position;
};

void Apply(TzqIntScrollBar& bar, const BarSetup& s) {
  bar.SetParam(0, s.left);
  bar.SetParam(1, s.top);
  bar.SetParam(2, s.width);
  bar.SetParam(3, s.height);
  bar.SetParam(4, s.total);
  bar.SetParam(5, s.max);
  bar.SetParam(6, s.position);
}

// A vertical bar 216 high at the canvas origin: Total 20, Max 10, Position 5
// gives a thumb of 92 pixels at offset 62, so
//   first button (1,0,16,16), page before (1,16,16,61), thumb (1,62,16,154),
//   page after (1,154,16,200), second button (1,200,16,216).
const BarSetup kVertical{TzqIntScrollBar::kVertical, 0, 0, 16, 216, 20, 10, 5};

// ---------------------------------------------------------------------------

TEST(IntScrollBar, CreationAndSetParam) {
  FakeOwner owner;
  TzqIntScrollBar bar(&owner, TzqIntScrollBar::kVertical);
  EXPECT_EQ(bar.Kind, 1);
  EXPECT_EQ(bar.Owner, &owner);
  EXPECT_EQ(bar.ButtonSize, 16);
  EXPECT_EQ(bar.State, 0);
  for (int v : {bar.Left, bar.Top, bar.Width, bar.Height, bar.Total, bar.Max, bar.Position,
                bar.DragOffsetX, bar.DragOffsetY})
    EXPECT_EQ(v, 0);

  int* fields[] = {&bar.Left, &bar.Top, &bar.Width, &bar.Height, &bar.Total, &bar.Max, &bar.Position};
  for (int which = 0; which < 7; ++which) {
    bar.SetParam(which, -100 - which);
    EXPECT_EQ(*fields[which], -100 - which) << "which " << which;
  }
  // Unknown selectors change nothing, and nothing is clamped or repainted.
  bar.SetParam(7, 1);
  bar.SetParam(-1, 1);
  bar.SetState(4);
  EXPECT_EQ(bar.State, 4);
  for (int which = 0; which < 7; ++which) EXPECT_EQ(*fields[which], -100 - which);
  EXPECT_EQ(bar.ButtonSize, 16);
  EXPECT_TRUE(owner.calls.empty());
}

TEST(IntScrollBar, PartRectanglesOfBothKinds) {
  TzqIntScrollBar v(nullptr, TzqIntScrollBar::kVertical);
  Apply(v, {1, 100, 50, 16, 216, 20, 10, 5});
  EXPECT_EQ(v.BoundsRect(), (ZqRect{100, 50, 116, 266}));
  EXPECT_EQ(v.FirstButtonRect(), (ZqRect{101, 50, 116, 66}));
  EXPECT_EQ(v.SecondButtonRect(), (ZqRect{101, 250, 116, 266}));
  EXPECT_EQ(v.TrackRect(), (ZqRect{101, 66, 116, 250}));
  EXPECT_EQ(v.ThumbRect(), (ZqRect{101, 112, 116, 204}));
  EXPECT_EQ(v.PageBeforeRect(), (ZqRect{101, 66, 116, 111}));
  EXPECT_EQ(v.PageAfterRect(), (ZqRect{101, 204, 116, 250}));

  TzqIntScrollBar h(nullptr, TzqIntScrollBar::kHorizontal);
  Apply(h, {0, 50, 100, 216, 16, 20, 10, 5});
  EXPECT_EQ(h.BoundsRect(), (ZqRect{50, 100, 266, 116}));
  EXPECT_EQ(h.FirstButtonRect(), (ZqRect{50, 101, 66, 116}));
  EXPECT_EQ(h.SecondButtonRect(), (ZqRect{250, 101, 266, 116}));
  EXPECT_EQ(h.TrackRect(), (ZqRect{66, 101, 250, 116}));
  EXPECT_EQ(h.ThumbRect(), (ZqRect{112, 101, 204, 116}));
  EXPECT_EQ(h.PageBeforeRect(), (ZqRect{66, 101, 111, 116}));
  EXPECT_EQ(h.PageAfterRect(), (ZqRect{204, 101, 250, 116}));

  // The conversion for Qt keeps the exclusive right and bottom edges.
  EXPECT_EQ(v.ThumbRect().ToQRect(), QRect(101, 112, 15, 92));
  EXPECT_EQ(ZqRect::FromQRect(QRect(101, 112, 15, 92)), v.ThumbRect());
}

TEST(IntScrollBar, ThumbSizeAndPlace) {
  struct Case {
    const char* name;
    int kind, width, height, total, max, position;
    bool thumb;
    int length, offset;  // along the bar, from its top or left
  } cases[] = {
      // x = 10/990 gives 2 pixels, raised to the minimum of 8; o = 88 + 16.
      {"long text, middle", 1, 16, 216, 1000, 990, 495, true, 8, 104},
      {"long text, horizontal", 0, 216, 16, 1000, 990, 495, true, 8, 104},
      {"half in view, start", 1, 16, 216, 20, 10, 0, true, 92, 16},
      // The thumb's far end lands exactly on the track's end (216 - 16).
      {"half in view, end", 1, 16, 216, 20, 10, 10, true, 92, 108},
      {"nothing beyond the page (x = 0)", 1, 16, 216, 10, 10, 3, true, 8, 16 + 53},
      {"range empty", 1, 16, 216, 20, 0, 0, false, 0, 0},
      {"range negative", 1, 16, 216, 20, -3, 0, false, 0, 0},
      // Track of 8: the minimum thumb fills it.
      {"thumb fills the track", 1, 16, 40, 1000, 999, 0, false, 0, 0},
      {"track of 9, thumb of 8", 1, 16, 41, 1000, 999, 999, true, 8, 17},
      {"track shorter than a thumb", 0, 20, 16, 100, 50, 0, false, 0, 0},
      // (13 - 8) * Position / 1000 lands on halves: they go to the even side.
      {"half to even 0.5", 1, 16, 45, 1001, 1000, 100, true, 8, 16},
      {"half to even 1.5", 1, 16, 45, 1001, 1000, 300, true, 8, 18},
      {"half to even 2.5", 1, 16, 45, 1001, 1000, 500, true, 8, 18},
      {"half to even 3.5", 1, 16, 45, 1001, 1000, 700, true, 8, 20},
      // (1000 - 8) * 3 999 000 does not fit 32 bits; the thumb still ends on
      // the track's end.
      {"very long text at its end", 1, 16, 1032, 4000000, 3999000, 3999000, true, 8, 1008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TzqIntScrollBar bar(nullptr, c.kind);
    Apply(bar, {c.kind, 3, 5, c.width, c.height, c.total, c.max, c.position});
    const ZqRect thumb = bar.ThumbRect();
    if (!c.thumb) {
      EXPECT_EQ(thumb, ZqRect{});
      EXPECT_EQ(bar.PageBeforeRect(), ZqRect{});
      EXPECT_EQ(bar.PageAfterRect(), ZqRect{});
      continue;
    }
    if (c.kind == 1) {
      EXPECT_EQ(thumb, (ZqRect{4, 5 + c.offset, 3 + c.width, 5 + c.offset + c.length}));
    } else {
      EXPECT_EQ(thumb, (ZqRect{3 + c.offset, 6, 3 + c.offset + c.length, 5 + c.height}));
    }
  }
}

TEST(IntScrollBar, HitTestingIncludesRightAndBottomEdges) {
  struct Case {
    int x, y;
    bool taken;
    int state;
  } cases[] = {
      {0, 5, false, 0},    // the edge column belongs to no part
      {1, 0, true, 1},     {16, 15, true, 1},  // right edge counts
      {5, 16, true, 1},    // first button's bottom = page area's top
      {5, 17, true, 3},    {16, 61, true, 3},  // page area's bottom counts
      {5, 62, true, 5},    {16, 153, true, 5},
      {5, 154, true, 4},   // thumb's bottom = page area's top: page area tested first
      {5, 199, true, 4},
      {5, 200, true, 2},   // page area's bottom = second button's top
      {16, 216, true, 2},  // bottom-right corner counts
      {5, 217, false, 0},  {17, 100, false, 0}, {-1, 100, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    FakeOwner owner;
    TzqIntScrollBar bar(&owner, 1);
    owner.expectedBar = &bar;
    Apply(bar, kVertical);
    EXPECT_EQ(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, c.x, c.y), c.taken);
    EXPECT_EQ(bar.State, c.state);
  }

  // The horizontal bar in the same way, across its length.
  struct HCase {
    int x, state;
  } hcases[] = {{0, 1}, {16, 1}, {17, 3}, {61, 3}, {62, 5}, {153, 5}, {154, 4}, {200, 2}, {216, 2}};
  for (const HCase& c : hcases) {
    TzqIntScrollBar bar(nullptr, 0);
    Apply(bar, {0, 0, 0, 216, 16, 20, 10, 5});
    EXPECT_TRUE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, c.x, 16)) << c.x;
    EXPECT_EQ(bar.State, c.state) << c.x;
    TzqIntScrollBar top(nullptr, 0);
    Apply(top, {0, 0, 0, 216, 16, 20, 10, 5});
    EXPECT_FALSE(top.MouseDown(Qt::LeftButton, Qt::NoModifier, c.x, 0)) << "edge row, x " << c.x;
  }
}

TEST(IntScrollBar, WithoutThumbOnlyTheButtonsReact) {
  FakeOwner owner;
  TzqIntScrollBar bar(&owner, 1);
  owner.expectedBar = &bar;
  Apply(bar, {1, 0, 0, 16, 216, 10, 0, 0});
  // (0, 0) lies in the empty rectangle's corner; the empty rectangle is never hit.
  for (auto [x, y] : {std::pair{0, 0}, {5, 50}, {5, 100}, {5, 199}}) {
    EXPECT_FALSE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, x, y)) << x << "," << y;
    EXPECT_EQ(bar.State, 0);
  }
  EXPECT_TRUE(owner.calls.empty());

  // The arrows still scroll by one unit at release.
  ASSERT_TRUE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, 5, 5));
  ASSERT_TRUE(bar.MouseUp(Qt::LeftButton, Qt::NoModifier, 5, 5));
  ASSERT_TRUE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, 5, 210));
  ASSERT_TRUE(bar.MouseUp(Qt::LeftButton, Qt::NoModifier, 5, 210));
  const ZqRect first{1, 0, 16, 16}, second{1, 200, 16, 216};
  EXPECT_EQ(owner.Take(), (std::vector<OwnerCall>{Inval(first, 1), Inval(first, 0), Scroll(-1),
                                                  Inval(second, 2), Inval(second, 0), Scroll(+1)}));
}

TEST(IntScrollBar, ClickOnEachPartScrollsOnceAtRelease) {
  struct Case {
    int y;
    int state;
    ZqRect part;
    OwnerCall scroll;
  } cases[] = {
      {5, 1, {1, 0, 16, 16}, Scroll(-1)},
      {210, 2, {1, 200, 16, 216}, Scroll(+1)},
      {30, 3, {1, 16, 16, 61}, Page(-1)},
      {170, 4, {1, 154, 16, 200}, Page(+1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    FakeOwner owner;
    TzqIntScrollBar bar(&owner, 1);
    owner.expectedBar = &bar;
    Apply(bar, kVertical);
    ASSERT_TRUE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, 5, c.y));
    EXPECT_EQ(bar.State, c.state);
    EXPECT_EQ(owner.Take(), std::vector<OwnerCall>{Inval(c.part, c.state)});
    // Held down and moved about inside the part: nothing more, event not taken.
    EXPECT_FALSE(bar.MouseMove(Qt::NoModifier, 10, c.y + 1));
    EXPECT_FALSE(bar.MouseMove(Qt::NoModifier, c.part.Right, c.part.Bottom));
    EXPECT_TRUE(owner.calls.empty());
    // The release position is not looked at. The state is back to 0 before
    // the part is repainted and before the owner is asked to scroll.
    EXPECT_TRUE(bar.MouseUp(Qt::LeftButton, Qt::NoModifier, 500, 500));
    EXPECT_EQ(bar.State, 0);
    EXPECT_EQ(owner.Take(), (std::vector<OwnerCall>{Inval(c.part, 0), c.scroll}));
    // A second release without a press is not taken and scrolls nothing.
    EXPECT_FALSE(bar.MouseUp(Qt::LeftButton, Qt::NoModifier, 5, c.y));
    EXPECT_FALSE(bar.MouseMove(Qt::NoModifier, 5, c.y));
    EXPECT_TRUE(owner.calls.empty());
  }
}

TEST(IntScrollBar, PressDraggedOffAndReleasedScrollsNothing) {
  for (auto [y, part] : {std::pair{5, ZqRect{1, 0, 16, 16}}, {170, ZqRect{1, 154, 16, 200}}}) {
    FakeOwner owner;
    TzqIntScrollBar bar(&owner, 1);
    owner.expectedBar = &bar;
    Apply(bar, kVertical);
    ASSERT_TRUE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, 5, y));
    const int pressed = bar.State;
    owner.Take();
    // Leaving the part repaints it unpressed at once.
    EXPECT_TRUE(bar.MouseMove(Qt::NoModifier, 5, part.Bottom + 1));
    EXPECT_EQ(bar.State, 0);
    EXPECT_EQ(owner.Take(), std::vector<OwnerCall>{Inval(part, 0)});
    // Coming back does not press it again; the release is not taken.
    EXPECT_FALSE(bar.MouseMove(Qt::NoModifier, 5, y));
    EXPECT_FALSE(bar.MouseUp(Qt::LeftButton, Qt::NoModifier, 5, y));
    EXPECT_EQ(bar.State, 0);
    EXPECT_TRUE(owner.calls.empty()) << "pressed state " << pressed;
  }
}

TEST(IntScrollBar, ThumbPressAndReleaseAskNothing) {
  FakeOwner owner;
  TzqIntScrollBar bar(&owner, 1);
  owner.expectedBar = &bar;
  Apply(bar, kVertical);
  ASSERT_TRUE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, 9, 100));
  EXPECT_EQ(bar.State, 5);
  EXPECT_EQ(bar.DragOffsetX, 8);
  EXPECT_EQ(bar.DragOffsetY, 38);
  EXPECT_TRUE(bar.MouseUp(Qt::LeftButton, Qt::NoModifier, 9, 100));
  EXPECT_EQ(bar.State, 0);
  EXPECT_TRUE(owner.calls.empty());
}

TEST(IntScrollBar, ThumbDragAsksForThePositionUnderThePointer) {
  // Track 108, thumb 8 (Total = Max): span 100, Max 50, so a drag of d pixels
  // asks for position rnd(d / 2).
  struct Case {
    int position;  // what the owner has written back
    int d;         // pointer travel from the track's start, less the grab offset
    int delta;     // 0: no call
  } cases[] = {
      {0, 0, 0},     {0, 1, 0},      // rnd(0.5) = 0
      {0, 3, 2},                     // rnd(1.5) = 2
      {0, 5, 2},                     // rnd(2.5) = 2
      {0, 100, 50},  {10, 20, 0},    {10, 21, 0},  // rnd(10.5) = 10
      {10, 23, 2},   {50, 100, 0},
      {0, 150, 75},  // beyond the track's end: not clamped
      {20, -20, -30},                // before its start
  };
  for (int kind : {1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " position " << c.position << " d " << c.d);
      FakeOwner owner;
      TzqIntScrollBar bar(&owner, kind);
      owner.expectedBar = &bar;
      const int L = 30, T = 40;
      if (kind == 1)
        Apply(bar, {1, L, T, 16, 140, 50, 50, c.position});
      else
        Apply(bar, {0, L, T, 140, 16, 50, 50, c.position});
      const ZqRect thumb = bar.ThumbRect();
      ASSERT_EQ(thumb.Width() * thumb.Height(), 8 * 15);
      // Grab the thumb 3 pixels into it along the bar, 2 across.
      const int gx = kind == 1 ? thumb.Left + 2 : thumb.Left + 3;
      const int gy = kind == 1 ? thumb.Top + 3 : thumb.Top + 2;
      ASSERT_TRUE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, gx, gy));
      ASSERT_EQ(bar.State, 5);
      const int along = (kind == 1 ? T : L) + 16 + 3 + c.d;
      const int across = (kind == 1 ? L : T) + 7;
      if (kind == 1)
        EXPECT_TRUE(bar.MouseMove(Qt::NoModifier, across, along));
      else
        EXPECT_TRUE(bar.MouseMove(Qt::NoModifier, along, across));
      EXPECT_EQ(bar.State, 5);
      if (c.delta == 0)
        EXPECT_TRUE(owner.calls.empty());
      else
        EXPECT_EQ(owner.Take(), std::vector<OwnerCall>{(OwnerCall{"ScrollBy", c.delta, {}, 5})});
      EXPECT_TRUE(bar.MouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0));
      EXPECT_TRUE(owner.calls.empty());
    }
  }
}

TEST(IntScrollBar, ThumbDragOnALongTextAndOnAVanishedTrack) {
  FakeOwner owner;
  TzqIntScrollBar bar(&owner, 1);
  owner.expectedBar = &bar;
  // Span 100 again, Max 3 000 000: d × Max does not fit 32 bits.
  Apply(bar, {1, 0, 0, 16, 140, 3000000, 3000000, 0});
  bar.SetState(5);
  bar.DragThumb(5, 16 + 100);
  EXPECT_EQ(owner.Take(), std::vector<OwnerCall>{(OwnerCall{"ScrollBy", 3000000, {}, 5})});
  bar.DragThumb(5, 16 + 1000);
  EXPECT_EQ(owner.Take(), std::vector<OwnerCall>{(OwnerCall{"ScrollBy", 30000000, {}, 5})});

  // The owner shrank the bar to two bare buttons during the drag: the thumb
  // has no room left, and the drag asks for nothing.
  bar.SetParam(3, 32);
  EXPECT_TRUE(bar.MouseMove(Qt::NoModifier, 5, 20));
  EXPECT_TRUE(owner.calls.empty());
}

TEST(IntScrollBar, BarWithoutWidthOrHeightIsInert) {
  for (auto [w, h] : {std::pair{0, 216}, {16, 0}, {0, 0}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    FakeOwner owner;
    TzqIntScrollBar bar(&owner, 1);
    owner.expectedBar = &bar;
    Apply(bar, {1, 0, 0, w, h, 20, 10, 5});
    EXPECT_FALSE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0));
    EXPECT_FALSE(bar.MouseDown(Qt::LeftButton, Qt::NoModifier, 5, 5));
    EXPECT_EQ(bar.State, 0);
    for (int state = 1; state <= 5; ++state) {
      bar.SetState(state);
      EXPECT_FALSE(bar.MouseMove(Qt::NoModifier, 500, 500));
      EXPECT_FALSE(bar.MouseUp(Qt::LeftButton, Qt::NoModifier, 5, 5));
      EXPECT_EQ(bar.State, state);
    }
    EXPECT_TRUE(owner.calls.empty());
  }
}

// --- shared bitmaps ---------------------------------------------------------

// '#' black, '.' silver.
void ExpectGlyph(const QImage& img, const std::vector<std::string>& rows) {
  ASSERT_EQ(img.height(), static_cast<int>(rows.size()));
  ASSERT_EQ(img.width(), static_cast<int>(rows[0].size()));
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      EXPECT_EQ(img.pixel(x, y), rows[y][x] == '#' ? kBlack : kSilver) << "(" << x << ", " << y << ")";
}

const std::vector<std::string> kUp = {".......", ".......", "...#...", "..###..",
                                      ".#####.", "#######", ".......", "......."};
const std::vector<std::string> kDown = {".......", ".......", "#######", ".#####.",
                                        "..###..", "...#...", ".......", "......."};
const std::vector<std::string> kLeft = {".....#..", "....##..", "...###..", "..####..",
                                        "...###..", "....##..", ".....#.."};
const std::vector<std::string> kRight = {"..#.....", "..##....", "..###...", "..####..",
                                         "..###...", "..##....", "..#....."};

TEST(IntScrollBarBitmaps, GlyphsAndTrackPatternPixelForPixel) {
  ExpectGlyph(ZqScrollBarBitmap(ZqBarBitmap::UpArrow), kUp);
  ExpectGlyph(ZqScrollBarBitmap(ZqBarBitmap::DownArrow), kDown);
  ExpectGlyph(ZqScrollBarBitmap(ZqBarBitmap::LeftArrow), kLeft);
  ExpectGlyph(ZqScrollBarBitmap(ZqBarBitmap::RightArrow), kRight);
  const QImage& track = ZqScrollBarBitmap(ZqBarBitmap::Track);
  ASSERT_EQ(track.size(), QSize(8, 8));
  EXPECT_FALSE(track.hasAlphaChannel());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(track.pixel(x, y), (x + y) % 2 ? kSilver : kWhite);
  // Made once and shared.
  EXPECT_EQ(&ZqScrollBarBitmap(ZqBarBitmap::Track), &track);
}

// --- painting ---------------------------------------------------------------

// The bar painted on a canvas larger than itself, so that pixels outside its
// bounds can be checked untouched.
QImage PaintBar(TzqIntScrollBar& bar, int canvasW, int canvasH) {
  QImage img(canvasW, canvasH, QImage::Format_RGB32);
  img.fill(kBackground);
  QPainter p(&img);
  bar.Paint(p);
  p.end();
  if (const char* dir = std::getenv("DIVERE_SHOT_DIR")) {
    static int n = 0;
    img.scaled(img.size() * 4).save(QDir(dir).filePath(QString("bar_%1.png").arg(n++)));
  }
  return img;
}

// Counts pixels of `r` that differ from `want(x, y)` and reports the first.
void ExpectRegion(const QImage& img, const ZqRect& r, const std::function<QRgb(int, int)>& want,
                  const char* what) {
  int bad = 0;
  std::string first;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const QRgb got = img.pixel(x, y) | 0xFF000000;
      if (got == want(x, y)) continue;
      if (bad++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                QString::number(got, 16).toStdString() + ", want " +
                QString::number(want(x, y), 16).toStdString();
    }
  EXPECT_EQ(bad, 0) << what << ": first " << first;
}

void ExpectSolid(const QImage& img, const ZqRect& r, QRgb c, const char* what) {
  ExpectRegion(img, r, [c](int, int) { return c; }, what);
}

QRgb Checker(int x, int y) { return (x + y) % 2 ? kSilver : kWhite; }

// An arrow button: flat frame, or when pressed a gray outline on all four
// edges; silver inside, with the glyph's pixels at (gx, gy).
void ExpectButton(const QImage& img, const ZqRect& r, bool pressed,
                  const std::vector<std::string>& glyph, int gx, int gy, const char* what) {
  const int gw = static_cast<int>(glyph[0].size()), gh = static_cast<int>(glyph.size());
  ExpectRegion(
      img, r,
      [&](int x, int y) {
        if (x >= gx && x < gx + gw && y >= gy && y < gy + gh)
          return glyph[y - gy][x - gx] == '#' ? kBlack : kSilver;
        if (pressed) {
          const bool edge = x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1;
          return edge ? kGray : kSilver;
        }
        const bool bottomRight = (y == r.Bottom - 1) || (x == r.Right - 1 && y > r.Top);
        if (bottomRight) return kGray;
        if (x == r.Left || y == r.Top) return kWhite;
        return kSilver;
      },
      what);
}

// The thumb: silver with the flat frame.
void ExpectThumb(const QImage& img, const ZqRect& r, const char* what) {
  ExpectButton(img, r, false, {"."}, r.Left + 1, r.Top + 1, what);
}

// Everything outside the bar's bounds keeps the canvas colour.
void ExpectOutsideUntouched(const QImage& img, const ZqRect& bounds) {
  ExpectRegion(
      img, {0, 0, img.width(), img.height()},
      [&](int x, int y) {
        const bool inside = x >= bounds.Left && x < bounds.Right && y >= bounds.Top && y < bounds.Bottom;
        return inside ? (img.pixel(x, y) | 0xFF000000) : kBackground;
      },
      "outside the bar");
}

TEST(IntScrollBarPaint, VerticalBarAtRest) {
  TzqIntScrollBar bar(nullptr, 1);
  Apply(bar, {1, 5, 7, 16, 216, 20, 10, 5});
  const QImage img = PaintBar(bar, 30, 240);
  ExpectOutsideUntouched(img, bar.BoundsRect());
  ExpectSolid(img, {5, 7, 6, 223}, kSilver, "edge column");

  ASSERT_EQ(bar.FirstButtonRect(), (ZqRect{6, 7, 21, 23}));
  ASSERT_EQ(bar.SecondButtonRect(), (ZqRect{6, 207, 21, 223}));
  ExpectButton(img, bar.FirstButtonRect(), false, kUp, 6 + 4, 7 + 4, "up button");
  ExpectButton(img, bar.SecondButtonRect(), false, kDown, 6 + 4, 207 + 4, "down button");

  const ZqRect thumb = bar.ThumbRect();
  ASSERT_EQ(thumb, (ZqRect{6, 69, 21, 161}));
  ExpectThumb(img, thumb, "thumb");
  ExpectRegion(img, {6, 23, 21, 69}, Checker, "track before the thumb");
  ExpectRegion(img, {6, 161, 21, 207}, Checker, "track after the thumb");
}

TEST(IntScrollBarPaint, HorizontalBarAtRest) {
  // Left + Top is odd: the track pattern follows the canvas origin, so a
  // pattern aligned to the bar's corner would show here inverted.
  TzqIntScrollBar bar(nullptr, 0);
  Apply(bar, {0, 3, 20, 216, 16, 1000, 990, 495});
  const QImage img = PaintBar(bar, 230, 40);
  ExpectOutsideUntouched(img, bar.BoundsRect());
  ExpectSolid(img, {3, 20, 219, 21}, kSilver, "edge row");
  ASSERT_EQ(bar.FirstButtonRect(), (ZqRect{3, 21, 19, 36}));
  ASSERT_EQ(bar.SecondButtonRect(), (ZqRect{203, 21, 219, 36}));
  ExpectButton(img, bar.FirstButtonRect(), false, kLeft, 3 + 4, 21 + 4, "left button");
  ExpectButton(img, bar.SecondButtonRect(), false, kRight, 203 + 4, 21 + 4, "right button");
  const ZqRect thumb = bar.ThumbRect();
  ASSERT_EQ(thumb, (ZqRect{107, 21, 115, 36}));
  ExpectThumb(img, thumb, "thumb");
  ExpectRegion(img, {19, 21, 107, 36}, Checker, "track before the thumb");
  ExpectRegion(img, {115, 21, 203, 36}, Checker, "track after the thumb");
}

TEST(IntScrollBarPaint, PressedButtonsAndPageAreas) {
  struct Case {
    int kind, state;
  } cases[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 1}, {0, 2}, {0, 3}, {0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " state " << c.state);
    TzqIntScrollBar bar(nullptr, c.kind);
    if (c.kind == 1)
      Apply(bar, {1, 0, 0, 16, 216, 20, 10, 5});
    else
      Apply(bar, {0, 0, 0, 216, 16, 20, 10, 5});
    bar.SetState(c.state);
    const QImage img = PaintBar(bar, 16 + (c.kind == 0 ? 200 : 0), 16 + (c.kind == 1 ? 200 : 0));

    const ZqRect first = bar.FirstButtonRect(), second = bar.SecondButtonRect();
    const ZqRect before = bar.PageBeforeRect(), after = bar.PageAfterRect();
    const std::vector<std::string>& g1 = c.kind == 1 ? kUp : kLeft;
    const std::vector<std::string>& g2 = c.kind == 1 ? kDown : kRight;
    // Glyph corner inside an unpressed button (both kinds: (16 - 8) / 2 each
    // way from the button's corner); a pressed one moves it by (1, 1).
    const int gx = 4, gy = 4;

    const bool p1 = c.state == 1, p2 = c.state == 2;
    ExpectButton(img, first, p1, g1, first.Left + gx + p1, first.Top + gy + p1, "first button");
    ExpectButton(img, second, p2, g2, second.Left + gx + p2, second.Top + gy + p2, "second button");

    // The pressed page area is solid gray, up to the pixel before the thumb;
    // the other one keeps the pattern, and so does that last pixel row.
    const ZqRect track = bar.TrackRect();
    const ZqRect thumb = bar.ThumbRect();
    ExpectThumb(img, thumb, "thumb");
    const ZqRect gap = c.kind == 1 ? ZqRect{track.Left, thumb.Top - 1, track.Right, thumb.Top}
                                   : ZqRect{thumb.Left - 1, track.Top, thumb.Left, track.Bottom};
    ExpectRegion(img, gap, Checker, "line before the thumb");
    if (c.state == 3) {
      ExpectSolid(img, before, kGray, "page before");
      ExpectRegion(img, after, Checker, "page after");
    } else if (c.state == 4) {
      ExpectSolid(img, after, kGray, "page after");
      ExpectRegion(img, before, Checker, "page before");
    } else {
      ExpectRegion(img, before, Checker, "page before");
      ExpectRegion(img, after, Checker, "page after");
    }
  }
}

TEST(IntScrollBarPaint, NoThumbLeavesThePlainTrack) {
  TzqIntScrollBar bar(nullptr, 1);
  Apply(bar, {1, 0, 0, 16, 100, 5, 0, 0});
  bar.SetState(3);  // no page area to show
  const QImage img = PaintBar(bar, 16, 100);
  ExpectRegion(img, bar.TrackRect(), Checker, "track");
}

}  // namespace
