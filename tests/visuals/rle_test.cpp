// The picture's run-length packets, and the limits that keep a bad record inside the screen and
// inside its input.
#include "visuals/rle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The elements are int, not bytes, so that -1 stays distinct from all 256 pixel values, a written
// 0 included.
std::vector<int> screen;  // -1: never written

// at() throws on an offset beyond the screen, so a stray write fails the test and cannot corrupt
// memory.
void Record(std::uint16_t offset, std::uint8_t value) {
  screen.at(offset) = value;
}

// covered is the decoder's own count, which includes pixels a transparent run skips; start is a
// copy, and screen keeps the rest for checks at its far end.
struct Decoded {
  std::uint32_t covered;
  std::vector<int> start;  // the first pixels
};

// The default length 0xFFFF stands for the input's whole size, so that exact length cannot be
// asked for; inputs must fit in 16 bits.
Decoded Decode(const std::vector<std::uint8_t>& input, bool transparent, std::size_t show = 8,
               std::uint16_t length = 0xFFFF) {
  screen.assign(kPicturePixels, -1);
  const auto l = length == 0xFFFF ? static_cast<std::uint16_t>(input.size()) : length;
  const std::uint32_t covered = DecodeRle(input.data(), l, Record, transparent);
  return {covered, std::vector<int>(screen.begin(), screen.begin() + static_cast<long>(show))};
}

// A first byte with its top bit set announces as many literal pixels as its low seven bits say;
// otherwise it is the count of a run and one value follows. 83h means three literals, while 3, 5
// means three fives.
TEST(DecodeRle, PacketsRunsAndTransparentZeros) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> input;
    bool transparent;
    std::uint32_t covered;
    std::vector<int> start;
  };
  // Skipped pixels still move the position: in the transparent case 2, 0, 1, 3 the value 3 lands
  // on pixel 2 and covered is 3.
  const Case cases[] = {
      {"a literal packet", {0x83, 7, 8, 9}, false, 3, {7, 8, 9, -1, -1, -1, -1, -1}},
      {"a run", {3, 5}, false, 3, {5, 5, 5, -1, -1, -1, -1, -1}},
      {"packets one after another", {2, 1, 0x81, 9, 1, 4}, false, 4, {1, 1, 9, 4, -1, -1, -1, -1}},
      {"an empty literal packet", {0x80, 2, 6}, false, 2, {6, 6, -1, -1, -1, -1, -1, -1}},
      {"a run of 0 written plainly", {2, 0, 1, 3}, false, 3, {0, 0, 3, -1, -1, -1, -1, -1}},
      {"a run of 0 left untouched", {2, 0, 1, 3}, true, 3, {-1, -1, 3, -1, -1, -1, -1, -1}},
      {"a literal 0 is written even then", {0x81, 0}, true, 1, {0, -1, -1, -1, -1, -1, -1, -1}},
      {"a run without its value", {2, 4, 3}, false, 2, {4, 4, -1, -1, -1, -1, -1, -1}},
      {"a literal packet cut by the input's end",
       {0x85, 1, 2},
       false,
       2,
       {1, 2, -1, -1, -1, -1, -1, -1}},
      {"no input", {}, false, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = Decode(c.input, c.transparent);
    EXPECT_EQ(d.covered, c.covered);
    EXPECT_EQ(d.start, c.start);
  }
}

TEST(DecodeRle, NeverWritesPastTheScreenNorReadsPastItsLength) {
  // 600 runs of 127 pixels would cover 76,200: the screen ends at 64,000.
  std::vector<std::uint8_t> runs;
  for (int i = 0; i < 600; ++i) runs.insert(runs.end(), {127, 9});
  // The first 503 runs cover 63,881 pixels, so the 504th must stop after 119 and the rest do
  // nothing.
  const Decoded longRuns = Decode(runs, false, 0);
  EXPECT_EQ(longRuns.covered, kPicturePixels);
  EXPECT_EQ(screen.back(), 9);

  // A literal packet that straddles the screen's end.
  std::vector<std::uint8_t> fill;
  for (int i = 0; i < 503; ++i) fill.insert(fill.end(), {127, 1});  // 63,881 pixels
  // This header promises 127 literals, but only 119 fit: 63,881 + 119 = 64,000.
  fill.push_back(0xFF);
  for (int i = 0; i < 127; ++i) fill.push_back(2);
  const Decoded straddle = Decode(fill, false, 0);
  EXPECT_EQ(straddle.covered, kPicturePixels);
  EXPECT_EQ(screen[63880], 1);
  EXPECT_EQ(screen[63881], 2);
  EXPECT_EQ(screen.back(), 2);

  // A length shorter than the data: only the bytes it counts are read.
  const std::vector<std::uint8_t> bytes{0x84, 1, 2, 3, 4, 5, 6};
  // Length 3 takes in the header and two of its four literals. The bytes behind are real data, so
  // reading too far would show as 3 and 4 in start.
  const Decoded shortLength = Decode(bytes, false, 6, 3);
  EXPECT_EQ(shortLength.covered, 2u);
  EXPECT_EQ(shortLength.start, (std::vector<int>{1, 2, -1, -1, -1, -1}));
}

}  // namespace
