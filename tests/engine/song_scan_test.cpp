/*
 * Checks the tick at which ScanSong says each order position starts, without playing anything.
 * Songs are built through SongFixture, scanned, and compared with orderStartTicks, whose entry
 * after the last position holds the song's end. The expected tables show 0 for a position that is
 * jumped over and a negative end for a song that jumps back.
 */
#include "engine/song_scan.h"

#include <gtest/gtest.h>

#include "engine/song_fixture.h"

namespace testing_support {
namespace {

constexpr int kB = 0xB, kD = 0xD, kE = 0xE, kF = 0xF;

struct ScanCase {
  const char* name;
  std::vector<int> orders;
  std::vector<Placed> notes;
  int songLength;                   // after the scan
  std::vector<std::int32_t> ticks;  // orderStartTicks[0..songLength]
};

void PrintTo(const ScanCase& c, std::ostream* out) {
  *out << c.name;
}

// SongFixture is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class Scan : public SongFixture, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Scan, CountsTheTicksOfEachPosition) {
  const ScanCase& c = GetParam();
  Orders(c.orders);
  Put(c.notes);
  // Makes an entry the scan fails to write show up, including the zeros expected for skipped
  // positions.
  orderStartTicks.fill(-7);  // whatever a previous song left
  ScanSong();
  EXPECT_EQ(module.songLength, c.songLength);
  // One more than the song length, to take in the end entry.
  const std::vector<std::int32_t> ticks(orderStartTicks.begin(),
                                        orderStartTicks.begin() + module.songLength + 1);
  EXPECT_EQ(ticks, c.ticks);
}

// A plain pattern is 64 rows of 6 ticks, 384. A break to row 0x20 leaves 32 rows, 192 ticks. The
// loop over rows 8 to 11 adds 8 rows: 72 × 6 = 432. For the jump back in the last position, 1152
// plus 63 rows makes 1530; adding 12 and negating gives -1542, and the row's own 6 brings it to
// -1536.
INSTANTIATE_TEST_SUITE_P(
    SongScan, Scan,
    ::testing::Values(
        ScanCase{"PlainPatterns", {0, 1, 2}, {}, 3, {0, 384, 768, 1152}},
        ScanCase{"SpeedStaysForLaterPositions",
                 {0, 1, 0},
                 {{0, 0, 2, {0, 0, kF, 3}}},
                 3,
                 {0, 192, 384, 576}},
        ScanCase{"SpeedOutOfRangeIgnored", {0}, {{0, 0, 2, {0, 0, kF, 0x20}}}, 1, {0, 384}},
        ScanCase{"BreakStartsTheNextPatternAtItsRow",
                 {0, 1},
                 {{0, 63, 0, {0, 0, kD, 0x20}}},
                 2,
                 {0, 384, 576}},
        ScanCase{
            "BreakBeyondRow63StartsAtRow0", {0, 1}, {{0, 0, 0, {0, 0, kD, 0x40}}}, 2, {0, 6, 390}},
        // The looping jump adds 2 × speed and negates; its row adds one speed more.
        ScanCase{"JumpBackInTheLastPosition",
                 {0, 1, 2, 3},
                 {{3, 63, 0, {0, 0, kB, 1}}},
                 4,
                 {0, 384, 768, 1152, -1536}},
        ScanCase{"JumpBackEndsTheSongThere",
                 {0, 1, 2, 3, 4, 5},
                 {{2, 63, 3, {0, 0, kB, 1}}},
                 3,
                 {0, 384, 768, -1152}},
        ScanCase{"ForwardJumpSkipsPositions",
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                 {{1, 63, 0, {0, 0, kB, 5}}},
                 10,
                 {0, 384, 0, 0, 0, 768, 1152, 1536, 1920, 2304, 2688}},
        ScanCase{"JumpPastTheEndEndsTheScan",
                 {0, 1, 2},
                 {{0, 10, 0, {0, 0, kB, 0x7F}}},
                 3,
                 {0, 0, 0, 66}},
        ScanCase{"FirstJumpOrBreakOfARowWins",
                 {0, 1, 2},
                 {{0, 0, 0, {0, 0, kD, 5}}, {0, 0, 1, {0, 0, kB, 2}}},
                 3,
                 {0, 6, 6 + 59 * 6, 6 + 59 * 6 + 384}},
        ScanCase{"PatternDelay", {0}, {{0, 7, 1, {0, 0, kE, 0xE2}}}, 1, {0, 384 + 12}},
        ScanCase{"PatternLoop",
                 {0, 1},
                 {{0, 8, 0, {0, 0, kE, 0x60}}, {0, 11, 0, {0, 0, kE, 0x62}}},
                 2,
                 {0, 432, 816}},
        // Rows 0..10 three times, then 11..20; the second E62 would go back for ever.
        ScanCase{"PatternLoopsWithoutStartEnd",
                 {0, 1},
                 {{0, 10, 0, {0, 0, kE, 0x62}}, {0, 20, 1, {0, 0, kE, 0x62}}},
                 2,
                 {0, 43 * 6, 43 * 6 + 384}},
        ScanCase{"EmptySong", {}, {}, 0, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

using SongScan = SongFixture;

TEST_F(SongScan, SongLengthAbove128IsTheOrderTable) {
  Orders({0});
  // Set after Orders, which would put the length back to 1. The end is then expected at 128 × 384
  // = 49,152.
  module.songLength = 200;
  ScanSong();
  EXPECT_EQ(module.songLength, 128);
  EXPECT_EQ(orderStartTicks[127], 127 * 384);
  EXPECT_EQ(orderStartTicks[128], 128 * 384);
}

TEST_F(SongScan, EndsWithoutPatternData) {
  Orders({0, 1});
  // Cleared after Orders, which installs a buffer. Both positions still count as 64 rows at speed
  // 6, so the end stays at 768.
  module.patternData = nullptr;
  module.patternDataBytes = 0;
  ScanSong();
  EXPECT_EQ(orderStartTicks[2], 768);
}

}  // namespace
}  // namespace testing_support
