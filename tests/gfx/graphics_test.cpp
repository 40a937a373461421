/*
 * Draws on an emulated VGA card and compares the top rows, pixel by pixel, with a rule that gives
 * the expected colour from the position and the old colour. The old colours come from a snapshot,
 * which has to be taken after the screen is prepared and before the drawing call. Lines, circles
 * and discs are drawn on a black screen instead, and the set of changed pixels is examined. The
 * write operation is shared state that stays in force between calls until it is set again or the
 * video mode is set.
 */
#include "gfx/graphics.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "pc/machine.h"
#include "pc/video/vga_pixels.h"

namespace {

// The lowest drawings, the circles and the thick box, end at row 50. A shape reaching row 64 or
// below would be checked only in part.
constexpr int kRows = 64;  // the drawings below stay in the top rows

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGraphics();
    SetVideoMode(0x12);
    testing_support::Scribble(machine.vga());
  }
  pc::Machine machine;
  // The drawing functions take no machine argument; this binding directs them to the one above. It
  // is declared second so that it is destroyed first.
  pc::MachineBinding binding{machine};
  const pc::Vga& vga() { return machine.vga(); }
};

// Both bounds belong to the box, and the corners must be sorted: with x1 above x2 no point is
// inside.
bool Inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}
bool OnOutline(int x, int y, int x1, int y1, int x2, int y2) {
  return Inside(x, y, x1, y1, x2, y2) && (x == x1 || x == x2 || y == y1 || y == y2);
}

TEST_F(Graphics, FillBoxPaintsTheSortedRectangleWhicheverCornersComeFirst) {
  struct Box {
    int x1, y1, x2, y2;
  };
  // Runs inside one byte, ending a byte, spanning bytes, and the single pixel at x = 7.
  const Box boxes[] = {{3, 2, 5, 6},    {7, 1, 7, 1},  {0, 0, 7, 3},
                       {5, 10, 30, 20}, {8, 4, 23, 4}, {13, 9, 100, 9}};
  for (const Box& b : boxes) {
    // The call gets the corners in all four orders, while the expected area always comes from the
    // sorted box.
    const std::pair<int, int> xs[] = {{b.x1, b.x2}, {b.x2, b.x1}};
    const std::pair<int, int> ys[] = {{b.y1, b.y2}, {b.y2, b.y1}};
    for (auto [xa, xb] : xs) {
      for (auto [ya, yb] : ys) {
        // Without fresh contents, colour 9 left by the previous order would hide pixels that this
        // call failed to paint.
        testing_support::Scribble(machine.vga());
        const testing_support::PlaneSnapshot before(vga());
        FillBox(xa, ya, xb, yb, 9);
        EXPECT_EQ(testing_support::Mismatches(vga(), before, kRows,
                                              [&](int x, int y, int old) {
                                                return Inside(x, y, b.x1, b.y1, b.x2, b.y2) ? 9
                                                                                            : old;
                                              }),
                  "")
            << "FillBox(" << xa << "," << ya << "," << xb << "," << yb << ")";
      }
    }
  }
}

// For colour 0Ah over an old 6, AND gives 2, OR gives 14 and XOR gives 12.
TEST_F(Graphics, WriteOpsCombineColourWithTheOldPixel) {
  const struct {
    std::uint8_t op;
    int (*combine)(int colour, int old);
  } cases[] = {
      {kWriteReplace, [](int c, int) { return c; }},
      {kWriteAnd, [](int c, int o) { return c & o; }},
      {kWriteOr, [](int c, int o) { return c | o; }},
      {kWriteXor, [](int c, int o) { return c ^ o; }},
  };
  for (const auto& c : cases) {
    testing_support::Scribble(machine.vga());
    const testing_support::PlaneSnapshot before(vga());
    SetWriteOp(c.op);
    // Columns 3 to 42 take in part of the first byte, four whole bytes and three pixels of the
    // last, so masked and full bytes are both covered.
    FillBox(3, 5, 42, 9, 0x0A);
    EXPECT_EQ(testing_support::Mismatches(vga(), before, kRows,
                                          [&](int x, int y, int old) {
                                            return Inside(x, y, 3, 5, 42, 9) ? c.combine(0x0A, old)
                                                                             : old;
                                          }),
              "")
        << "writeOp " << int(c.op);
  }
}

// XOR exposes double drawing: a corner plotted by both its row and its column would return to its
// old colour.
TEST_F(Graphics, FrameBoxDrawsEachOutlinePixelOnceSoXorTwiceRestores) {
  struct Box {
    int x1, y1, x2, y2;
  };
  const Box boxes[] = {
      {2, 3, 6, 12}, {3, 1, 60, 30}, {8, 2, 15, 9}, {0, 0, 639, 40}, {6, 5, 17, 5 + 7}};
  SetWriteOp(kWriteXor);
  for (const Box& b : boxes) {
    const testing_support::PlaneSnapshot before(vga());
    FrameBox(b.x1, b.y1, b.x2, b.y2, 6);
    EXPECT_EQ(testing_support::Mismatches(vga(), before, kRows,
                                          [&](int x, int y, int old) {
                                            return OnOutline(x, y, b.x1, b.y1, b.x2, b.y2) ? old ^ 6
                                                                                           : old;
                                          }),
              "")
        << "FrameBox(" << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2 << ")";
    // Opposite corners, same outline: the second pass must cancel the first, which also leaves the
    // screen ready for the next box.
    FrameBox(b.x2, b.y2, b.x1, b.y1, 6);
    EXPECT_TRUE(before.SameAs(vga()));
  }
}

TEST_F(Graphics, BevelBoxColoursTopLeftAndBottomRightEvenInOneByteColumn) {
  struct Box {
    int x1, y1, x2, y2;
  };
  // The first box has its left and right edges in one byte; the last starts and ends exactly on
  // byte borders.
  const Box boxes[] = {{1, 4, 6, 13}, {10, 20, 50, 40}, {16, 2, 31, 12}};
  for (const Box& b : boxes) {
    testing_support::Scribble(machine.vga());
    const testing_support::PlaneSnapshot before(vga());
    BevelBox(b.x1, b.y1, b.x2, b.y2, 7, 5);
    EXPECT_EQ(testing_support::Mismatches(vga(), before, kRows,
                                          [&](int x, int y, int old) {
                                            if (!OnOutline(x, y, b.x1, b.y1, b.x2, b.y2))
                                              return old;
                                            // Rows take precedence over columns at the corners:
                                            // the top right pixel has the first colour, the bottom
                                            // left one the second.
                                            if (y == b.y1) return 7;
                                            if (y == b.y2) return 5;
                                            return x == b.x1 ? 7 : 5;
                                          }),
              "")
        << "BevelBox(" << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2 << ")";
  }
}

TEST_F(Graphics, ThickBoxesNestOutlinesInward) {
  const testing_support::PlaneSnapshot before(vga());
  BevelBoxThick(10, 10, 60, 50, 7, 5, 3);
  EXPECT_EQ(testing_support::Mismatches(vga(), before, kRows,
                                        [&](int x, int y, int old) {
                                          // Ring i is inset by i on every side, so a pixel lies on
                                          // one ring at most. (11, 30) misses ring 0, is the left
                                          // edge of ring 1 and gets 7.
                                          for (int i = 0; i < 3; ++i) {
                                            if (!OnOutline(x, y, 10 + i, 10 + i, 60 - i, 50 - i))
                                              continue;
                                            if (y == 10 + i) return 7;
                                            if (y == 50 - i) return 5;
                                            return x == 10 + i ? 7 : 5;
                                          }
                                          return old;
                                        }),
            "");
}

TEST_F(Graphics, PatternFillFollowsScreenByteColumnsAndTurnsEachRow) {
  for (int x1 : {0, 3, 8, 13}) {
    testing_support::Scribble(machine.vga());
    const testing_support::PlaneSnapshot before(vga());
    FillBoxPattern(x1, 10, x1 + 37, 13, 2, 0xAA, 1);
    EXPECT_EQ(testing_support::Mismatches(vga(), before, kRows,
                                          [&](int x, int y, int old) {
                                            if (!Inside(x, y, x1, 10, x1 + 37, 13)) return old;
                                            // A turn of one bit makes AAh into 55h, and the next
                                            // makes it AAh again, so the rows alternate.
                                            const int pattern = (y - 10) % 2 == 0 ? 0xAA : 0x55;
                                            // The bit is chosen by the screen column, not by the
                                            // distance from x1: with x1 = 3, row 10 starts with a
                                            // clear bit at column 3 and paints column 4. Clear
                                            // bits leave the old pixel.
                                            return (pattern >> (7 - x % 8)) & 1 ? 2 : old;
                                          }),
              "")
        << "x1 = " << x1;
  }
}

// A pixel counts only if its colour differs from the snapshot, so drawing in the background colour
// would go unnoticed.
std::set<std::pair<int, int>> Changed(const pc::Vga& vga,
                                      const testing_support::PlaneSnapshot& before) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (testing_support::PixelIndex(vga, x, y) != before.PixelIndex(x, y)) out.insert({x, y});
    }
  }
  return out;
}

TEST_F(Graphics, LinesAreTheSameDrawnFromEitherEnd) {
  const int lines[][4] = {{10, 10, 0, 13}, {5, 2, 9, 30}, {20, 40, 3, 8}, {0, 5, 30, 5}};
  FillBox(0, 0, 639, kRows - 1, 0);
  const testing_support::PlaneSnapshot blank(vga());
  for (const auto& l : lines) {
    FillBox(0, 0, 639, kRows - 1, 0);
    DrawLine(l[0], l[1], l[2], l[3], 15);
    const auto forward = Changed(vga(), blank);
    FillBox(0, 0, 639, kRows - 1, 0);
    DrawLine(l[2], l[3], l[0], l[1], 15);
    EXPECT_EQ(Changed(vga(), blank), forward);
    // One pixel for each step along the longer axis, both ends included: (10, 10) to (0, 13) takes
    // 11.
    EXPECT_EQ(static_cast<int>(forward.size()),
              std::max(std::abs(l[2] - l[0]), std::abs(l[3] - l[1])) + 1);
    EXPECT_TRUE(forward.count({l[0], l[1]}) && forward.count({l[2], l[3]}));
  }
  // The x-major line from (0, 13) up to (10, 10), pixel for pixel.
  FillBox(0, 0, 639, kRows - 1, 0);
  DrawLine(10, 10, 0, 13, 15);
  // The ideal height falls by 0.3 a column, so column 5 lies exactly between rows 12 and 11. The
  // tie goes to 11, and drawing from the other end has to settle it the same way.
  const std::set<std::pair<int, int>> expected = {{0, 13}, {1, 13}, {2, 12}, {3, 12},
                                                  {4, 12}, {5, 11}, {6, 11}, {7, 11},
                                                  {8, 11}, {9, 10}, {10, 10}};
  EXPECT_EQ(Changed(vga(), blank), expected);
}

struct Extent {
  // Starting values beyond the screen, so the first pixel replaces all four; an empty set leaves
  // left greater than right.
  int left = 1000, right = -1, top = 1000, bottom = -1;
};
Extent ExtentOf(const std::set<std::pair<int, int>>& pixels) {
  Extent e;
  for (auto [x, y] : pixels) {
    e.left = std::min(e.left, x), e.right = std::max(e.right, x);
    e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
  }
  return e;
}

TEST_F(Graphics, CircleAndDiscExtents) {
  FillBox(0, 0, 639, kRows - 1, 0);
  const testing_support::PlaneSnapshot blank(vga());
  DrawCircle(100, 30, 20, 3);
  const Extent circle = ExtentOf(Changed(vga(), blank));
  EXPECT_EQ(circle.top, 10);
  EXPECT_EQ(circle.bottom, 50);
  // The circle is narrower than it is high: 19 columns to each side of the centre against 20 rows
  // up and down.
  EXPECT_EQ(circle.left, 81);
  EXPECT_EQ(circle.right, 119);

  FillBox(0, 0, 639, kRows - 1, 0);
  // Radius 0 still plots the centre for a circle, whereas the disc below paints nothing at all.
  DrawCircle(100, 30, 0, 3);
  EXPECT_EQ(Changed(vga(), blank), (std::set<std::pair<int, int>>{{100, 30}}));

  FillBox(0, 0, 639, kRows - 1, 0);
  FillDisc(100, 30, 20, 3);
  const auto disc = Changed(vga(), blank);
  const Extent e = ExtentOf(disc);
  EXPECT_EQ(e.top, 10);
  EXPECT_EQ(e.bottom, 50);
  int topRow = 0, bottomRow = 0;
  // Counts the pixels in the disc's first and last rows; each must come to a single point.
  for (auto [x, y] : disc) topRow += y == 10, bottomRow += y == 50;
  EXPECT_EQ(topRow, 1);
  EXPECT_EQ(bottomRow, 1);
  EXPECT_EQ(testing_support::PixelIndex(vga(), 100, 30), 3);

  FillBox(0, 0, 639, kRows - 1, 0);
  FillDisc(100, 30, 0, 3);
  EXPECT_TRUE(Changed(vga(), blank).empty());
}

TEST_F(Graphics, XorCircleCancelsItsAxisPoints) {
  FillBox(0, 0, 639, kRows - 1, 0);
  SetWriteOp(kWriteXor);
  DrawCircle(100, 30, 20, 3);
  EXPECT_EQ(testing_support::PixelIndex(vga(), 100, 10), 0);  // plotted twice: top of the circle
  // One column over, the pixel is plotted once, so 3 over black stays 3.
  EXPECT_EQ(testing_support::PixelIndex(vga(), 101, 10), 3);
}

TEST_F(Graphics, WritePixelAndReadPixel) {
  FillBox(0, 0, 639, kRows - 1, 12);
  WritePixel(13, 7, 9);
  EXPECT_EQ(ReadPixel(13, 7), 9);
  // Columns 12 and 14 share a byte with 13 and must come through the write unchanged.
  EXPECT_EQ(testing_support::PixelIndex(vga(), 12, 7), 12);
  EXPECT_EQ(testing_support::PixelIndex(vga(), 14, 7), 12);
  SetWriteOp(kWriteXor);
  WritePixel(20, 7, 9);
  // The fill left 12 here, and 12 XOR 9 is 5.
  EXPECT_EQ(ReadPixel(20, 7), 5);
  EXPECT_EQ(testing_support::PixelIndex(vga(), 20, 7), 5);
}

TEST_F(Graphics, SetVideoModeTakesTheBiosColumnCount) {
  // A value other than the default, to show that setting a mode puts the write operation back to
  // replace.
  SetWriteOp(kWriteXor);
  SetVideoMode(0x13);
  EXPECT_EQ(graphicsState.bytesPerLine, 40);
  EXPECT_EQ(graphicsState.writeOp, kWriteReplace);
  SetVideoMode(0x12);
  // 640 pixels at eight to a byte in each plane.
  EXPECT_EQ(graphicsState.bytesPerLine, 80);
}

}  // namespace
