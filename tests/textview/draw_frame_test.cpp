/*
 * Checks the pixels that DrawFrame and ZqLine leave on a small canvas, and how ZqRect converts to
 * and from QRect. Each picture starts as a 12 x 10 canvas in the untouched colour, is drawn on,
 * and is then read back as rows of letters, one letter per colour in kColours. A picture and its
 * letter rows then compare as strings, one row at a time. Because the canvas is larger than each
 * rectangle, any stroke that strays outside the rectangle shows up as a wrong letter.
 */
#include "textview/zq_draw_frame.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace divere;

namespace {

// Maps each letter of an expected picture to its colour. '.' is the canvas fill, so any pixel that
// is drawn over stops reading as '.'.
const std::map<char, QRgb> kColours = {
    {'.', 0xFFFF00FF},  // canvas, untouched
    {'A', 0xFF808080},  // gray
    {'K', 0xFF000000},  // black
    {'D', 0xFFD0D0D0},  // light gray
    {'W', 0xFFFFFFFF},  // white
};

QImage Canvas(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kColours.at('.'));
  return img;
}

// The alpha byte is forced on before comparing, so only RGB decides the letter; a colour outside
// the map reads as '?'. A width that differs makes the row strings differ.
void ExpectPicture(const QImage& img, const std::vector<std::string>& rows) {
  ASSERT_EQ(img.height(), static_cast<int>(rows.size()));
  for (int y = 0; y < img.height(); ++y) {
    std::string got;
    for (int x = 0; x < img.width(); ++x) {
      char c = '?';
      for (const auto& [name, rgb] : kColours)
        if ((img.pixel(x, y) | 0xFF000000) == rgb) c = name;
      got += c;
    }
    EXPECT_EQ(got, rows[y]) << "row " << y;
  }
}

// The painter draws directly on the fresh canvas, and kind selects the frame style.
QImage Framed(const ZqRect& r, int kind) {
  QImage img = Canvas(12, 10);
  QPainter p(&img);
  DrawFrame(p, r, kind);
  return img;
}

TEST(DrawFrame, SunkenBorderPixelForPixel) {
  // Gray outside and black inside on the top and left, light gray inside and
  // white outside on the bottom and right; the top-right pixel stays gray and
  // the inner black line reaches one pixel below the rectangle.
  ExpectPicture(Framed({0, 0, 10, 8}, kFrameSunken), {
                                                         "AAAAAAAAAA..",
                                                         "AKKKKKKKKW..",
                                                         "AK......DW..",
                                                         "AK......DW..",
                                                         "AK......DW..",
                                                         "AK......DW..",
                                                         "ADDDDDDDDW..",
                                                         "WWWWWWWWWW..",
                                                         ".K..........",
                                                         "............",
                                                     });
}

TEST(DrawFrame, FlatFrameOffTheOrigin) {
  // Right 9 and bottom 6 are exclusive, so the frame occupies columns 2 to 8 and rows 1 to 5:
  // white on the top row and left column, gray on the right column below the top and on the whole
  // bottom row.
  ExpectPicture(Framed({2, 1, 9, 6}, kFrameFlat), {
                                                      "............",
                                                      "..WWWWWWW...",
                                                      "..W.....A...",
                                                      "..W.....A...",
                                                      "..W.....A...",
                                                      "..AAAAAAA...",
                                                      "............",
                                                      "............",
                                                      "............",
                                                      "............",
                                                  });
}

TEST(DrawFrame, UnknownKindAndDegenerateRectangles) {
  // Kinds 0 and 3 are not frame kinds, so nothing may be drawn.
  const std::vector<std::string> blank(10, "............");
  ExpectPicture(Framed({0, 0, 10, 8}, 0), blank);
  ExpectPicture(Framed({0, 0, 10, 8}, 3), blank);
  // A one-pixel flat frame: only the white top-left stroke covers its pixel.
  ExpectPicture(Framed({4, 4, 5, 5}, kFrameFlat), {
                                                      "............",
                                                      "............",
                                                      "............",
                                                      "............",
                                                      "....W.......",
                                                      "............",
                                                      "............",
                                                      "............",
                                                      "............",
                                                      "............",
                                                  });
}

TEST(ZqRect, ConvertsToQRectWithExclusiveEdges) {
  // Right and bottom are exclusive: {3, 4, 10, 20} is 7 wide and 16 high, and QRect's inclusive
  // right() and bottom() come out one less, at 9 and 19.
  const ZqRect r{3, 4, 10, 20};
  EXPECT_EQ(r.ToQRect(), QRect(3, 4, 7, 16));
  EXPECT_EQ(QRect(r).right(), 9);
  EXPECT_EQ(QRect(r).bottom(), 19);
  EXPECT_EQ(ZqRect::FromQRect(QRect(3, 4, 7, 16)), r);
  EXPECT_FALSE(r.IsEmpty());
  // A rectangle is empty when its right is not past its left, or its bottom is not past its top.
  EXPECT_TRUE((ZqRect{5, 5, 5, 9}).IsEmpty());
  EXPECT_TRUE((ZqRect{5, 5, 9, 4}).IsEmpty());
}

TEST(ZqLine, LeavesOutTheEndPointInBothDirections) {
  QImage img = Canvas(12, 10);
  {
    // The painter lives in its own block so that it has finished drawing before the pixels are
    // read.
    QPainter p(&img);
    ZqLine(p, 1, 1, 5, 1, QColor(0, 0, 0));     // rightwards: x 1..4
    ZqLine(p, 10, 3, 6, 3, QColor(0, 0, 0));    // leftwards: x 10..7
    ZqLine(p, 1, 4, 1, 8, QColor(0, 0, 0));     // downwards: y 4..7
    ZqLine(p, 3, 8, 3, 5, QColor(0, 0, 0));     // upwards: y 8..6
    ZqLine(p, 9, 9, 9, 9, QColor(0, 0, 0));     // a point to itself: nothing
  }
  // Each stroke stops one pixel short of its end point, whichever way it runs; a line from a point
  // to itself draws nothing.
  ExpectPicture(img, {
                         "............",
                         ".KKKK.......",
                         "............",
                         ".......KKKK.",
                         ".K..........",
                         ".K..........",
                         ".K.K........",
                         ".K.K........",
                         "...K........",
                         "............",
                     });
}

}  // namespace
