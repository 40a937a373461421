#include "engine/sequencer.h"

#include <gtest/gtest.h>

#include "engine/song_fixture.h"

namespace testing_support {
namespace {

using Sequencer = SongFixture;

RowsHeard Tail(const RowsHeard& rows, std::size_t count) {
  return RowsHeard(rows.end() - std::min(count, rows.size()), rows.end());
}

// "order:row" for rows from..to of one order position.
RowsHeard Span(int order, int from, int to) {
  RowsHeard rows;
  for (int row = from; row <= to; ++row)
    rows.push_back(std::to_string(order) + ":" + std::to_string(row));
  return rows;
}

RowsHeard Join(std::initializer_list<RowsHeard> parts) {
  RowsHeard rows;
  for (const RowsHeard& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

TEST_F(Sequencer, FirstRowComesOnTheSixthTickAndEachLaterRowSixTicksOn) {
  Orders({0});
  AddSample(1, 100, 40);
  Put(0, 0, 0, {1, 428});
  Put(0, 1, 0, {0, 214});
  Start();
  Ticks(5);
  EXPECT_EQ(voices[0].period, 800);
  EXPECT_EQ(voices[0].sampleIndex, 255);
  EXPECT_EQ(SongPosition().row, 0);
  Ticks(1);
  EXPECT_EQ(voices[0].period, 428);
  EXPECT_EQ(voices[0].sampleIndex, 0);
  EXPECT_EQ(voices[0].volume, 40);
  EXPECT_EQ(voices[0].step, 119);    // at 18,000 Hz
  EXPECT_EQ(SongPosition().row, 1);  // the row after the one heard
  Ticks(5);
  EXPECT_EQ(voices[0].period, 428);
  Ticks(1);
  EXPECT_EQ(voices[0].period, 214);
  EXPECT_EQ(voices[0].sampleIndex, 255);
  EXPECT_EQ(voices[0].volume, 40);  // the sample stays when a cell names none
  EXPECT_EQ(SongPosition().row, 2);
}

struct FlowCase {
  const char* name;
  std::vector<int> orders;
  std::vector<Placed> notes;
  int rows;            // rows to play from the start
  RowsHeard expected;  // the last rows played
};

void PrintTo(const FlowCase& c, std::ostream* out) {
  *out << c.name;
}

class Flow : public SongFixture, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(Flow, PlaysTheRowsInThisOrder) {
  const FlowCase& c = GetParam();
  Orders(c.orders);
  Put(c.notes);
  Start();
  EXPECT_EQ(Tail(PlayRows(c.rows), c.expected.size()), c.expected);
}

constexpr int kB = 0xB, kD = 0xD, kE = 0xE;

INSTANTIATE_TEST_SUITE_P(
    Sequencer, Flow,
    ::testing::Values(
        FlowCase{"BreakIsAPlainRowNumber",
                 {0, 1, 2, 3},
                 {{2, 5, 0, {0, 0, kD, 0x10}}},
                 128 + 8,
                 {"2:4", "2:5", "3:16", "3:17"}},
        FlowCase{"BreakBeyondRow63StartsAtRow0",
                 {0, 1, 2, 3},
                 {{2, 5, 0, {0, 0, kD, 0x70}}},
                 128 + 8,
                 {"2:5", "3:0", "3:1"}},
        FlowCase{"JumpInLowerChannelWinsOverBreak",
                 {0, 1, 2, 3, 4, 5, 6},
                 {{0, 3, 0, {0, 0, kB, 5}}, {0, 3, 1, {0, 0, kD, 0x20}}},
                 6,
                 {"0:3", "5:0", "5:1"}},
        FlowCase{"BreakInLowerChannelWinsOverJump",
                 {0, 1, 2, 3, 4, 5, 6},
                 {{0, 3, 0, {0, 0, kD, 0x20}}, {0, 3, 1, {0, 0, kB, 5}}},
                 6,
                 {"0:3", "1:32", "1:33"}},
        FlowCase{"PatternLoopPlaysRowsThreeTimes",
                 {0},
                 {{0, 8, 2, {0, 0, kE, 0x60}}, {0, 11, 2, {0, 0, kE, 0x62}}},
                 8 + 12 + 1,
                 Join({Span(0, 8, 11), Span(0, 8, 11), Span(0, 8, 11), {"0:12"}})},
        FlowCase{"PatternDelayHoldsTheRow",
                 {0},
                 {{0, 5, 3, {0, 0, kE, 0xE2}}},
                 9,
                 {"0:4", "0:5", "held", "held", "0:6"}},
        // A held row 0 does not finish its pattern on each repetition.
        FlowCase{"PatternDelayOnRow0StaysInThePattern",
                 {0, 1},
                 {{0, 0, 0, {0, 0, kE, 0xE2}}},
                 5,
                 {"0:0", "held", "held", "0:1", "0:2"}},
        // The row that breaks is held as long as the delay says; then the target row plays.
        FlowCase{"BreakHeldByAPatternDelay",
                 {0, 1},
                 {{0, 1, 2, {0, 0, kE, 0xE2}}, {0, 1, 3, {0, 0, kD, 0x00}}},
                 6,
                 {"0:0", "0:1", "held", "held", "1:0", "1:1"}},
        // The loop goes back within the pattern playing, to the row its E60 marked elsewhere.
        FlowCase{"PatternLoopStaysInItsPattern",
                 {0, 1},
                 {{0, 8, 1, {0, 0, kE, 0x60}}, {1, 20, 1, {0, 0, kE, 0x61}}},
                 64 + 21 + 13 + 1,
                 Join({Span(1, 18, 20), Span(1, 8, 20), {"1:21"}})},
        FlowCase{"PatternLoopWithoutStartGoesToRow0OfItsPattern",
                 {0, 1},
                 {{1, 20, 1, {0, 0, kE, 0x61}}},
                 64 + 21 + 21 + 1,
                 Join({Span(1, 20, 20), Span(1, 0, 20), {"1:21"}})},
        FlowCase{"JumpPastTheEndEndsTheSong",
                 {0, 1},
                 {{0, 2, 0, {0, 0, kB, 0x40}}},
                 10,
                 {"0:2", "end"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sequencer, OrderEntriesAbove63PlayThePattern64Below) {
  Orders({64, 70});
  AddSample(1, 10, 64);
  Put(0, 0, 0, {1, 428});
  Put(6, 0, 0, {1, 214});
  Start();
  Ticks(6);
  EXPECT_EQ(voices[0].period, 428);
  EXPECT_EQ(SongPosition().pattern, 64);
  Ticks(6 * 64);
  EXPECT_EQ(voices[0].period, 214);
  EXPECT_EQ(SongPosition().pattern, 70);
  EXPECT_EQ(SongPosition().order, 1);
}

struct SpeedCase {
  int parameter;
  int speed;
};

class Speed : public SongFixture, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(Speed, SetSpeedTakesOnly1To31) {
  Orders({0});
  Put(0, 0, 3, {0, 0, 0xF, GetParam().parameter});
  Start();
  Ticks(6);
  EXPECT_EQ(voices[3].command, 0);
  EXPECT_EQ(voices[3].parameter, 0);
  int ticks = 0;
  do {
    Ticks(1);
    ++ticks;
  } while (sequencer.tickCounter != sequencer.speed);
  EXPECT_EQ(ticks, GetParam().speed);
}

INSTANTIATE_TEST_SUITE_P(Sequencer, Speed,
                         ::testing::Values(SpeedCase{0x00, 6}, SpeedCase{0x20, 6},
                                           SpeedCase{0x1F, 31}, SpeedCase{0x01, 1},
                                           SpeedCase{0xFF, 6}));

struct EndCase {
  const char* name;
  std::vector<int> orders;
  bool loopSong;
  RowsHeard expected;
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class SongEnd : public SongFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SongEnd, AtTheEndOfTheOrderList) {
  const EndCase& c = GetParam();
  Orders(c.orders);
  module.songLength = static_cast<std::uint8_t>(c.orders.size());
  settings.loopSong = c.loopSong;
  ScanSong();
  Start();
  EXPECT_EQ(Tail(PlayRows(64 * 2 + 1), c.expected.size()), c.expected);
  if (c.loopSong && !c.orders.empty()) {
    EXPECT_EQ(sequencer.orderPosition, 0);
    EXPECT_EQ(sequencer.tickCount, 0u);
    EXPECT_EQ(sequencer.songEnded, 0);
  } else {
    EXPECT_EQ(sequencer.songEnded, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequencer, SongEnd,
    ::testing::Values(EndCase{"Ends", {0, 1}, false, {"1:62", "1:63", "end"}},
                      EndCase{"LoopsToOrder0", {0, 1}, true, {"1:63", "0:0"}},
                      EndCase{"EmptyOrderListEnds", {}, false, {"0:63", "end"}},
                      EndCase{"EmptyOrderListEndsEvenWhenLooping", {}, true, {"0:63", "end"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BackwardJumpCase {
  const char* name;
  bool loopSong;
  bool backwardJumps;
  RowsHeard expected;
};

void PrintTo(const BackwardJumpCase& c, std::ostream* out) {
  *out << c.name;
}

class BackwardJump : public SongFixture, public ::testing::WithParamInterface<BackwardJumpCase> {};

// The pre-scan finds that the jump in the last position goes back to one already played.
TEST_P(BackwardJump, EndsTheSongUnlessAllowed) {
  const BackwardJumpCase& c = GetParam();
  Orders({0, 1, 2, 3});
  Put(3, 63, 0, {0, 0, kB, 1});
  settings.loopSong = c.loopSong;
  settings.backwardJumps = c.backwardJumps;
  ScanSong();
  ASSERT_EQ(orderStartTicks[4], -1536);
  Start();
  EXPECT_EQ(Tail(PlayRows(64 * 4 + 1), c.expected.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencer, BackwardJump,
    ::testing::Values(BackwardJumpCase{"Ends", false, false, {"3:63", "end"}},
                      BackwardJumpCase{"AllowBackwardJumps", false, true, {"3:63", "1:0"}},
                      BackwardJumpCase{"LoopMod", true, false, {"3:63", "1:0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A first position whose odd rows jump back to it with a break naming the next row (trackers
// read the pair as "position 0, row r + 1" and play the pattern through). Here the first jump
// or break of a row wins, so each jump goes back to row 0: the scan ends the song at the first
// one, and with backward jumps allowed the song goes round rows 0 and 1 for ever, never
// reaching the note of row 2.
TEST_F(Sequencer, AFirstPositionThatJumpsBackRowByRowGoesRoundItsFirstRows) {
  Orders({0, 1});
  for (int row = 1; row < 63; row += 2) {
    Put(0, row, 0, {0, 0, kB, 0});
    Put(0, row, 1, {0, 0, kD, row + 1});
  }
  Put(0, 2, 2, {1, 428, 0, 0});
  ScanSong();
  EXPECT_EQ(module.songLength, 1);
  EXPECT_EQ(orderStartTicks[1], -12) << "two rows of 6 ticks: the 0.24 s a render gives";
  for (const std::uint8_t allowed : {0, 1}) {
    settings.backwardJumps = allowed;
    Start();
    const RowsHeard expected = allowed != 0 ? RowsHeard{"0:0", "0:1", "0:0", "0:1", "0:0", "0:1"}
                                            : RowsHeard{"0:0", "0:1", "end"};
    EXPECT_EQ(PlayRows(static_cast<int>(expected.size())), expected);
    EXPECT_EQ(sequencer.songLooped, allowed);
  }
}

TEST_F(Sequencer, TransportJumpsMoveBetweenPositionsOnlyWhilePlaying) {
  Orders({4, 5, 6, 7});
  ScanSong();
  Start();
  playing = false;
  JumpNextOrder();
  EXPECT_EQ(sequencer.orderPosition, 0);
  playing = true;
  JumpNextOrder();
  JumpNextOrder();
  EXPECT_EQ(sequencer.orderPosition, 2);
  EXPECT_EQ(sequencer.rowPosition, 6 * 1024);
  EXPECT_EQ(sequencer.tickCount, 768u);
  JumpPreviousOrder();
  EXPECT_EQ(sequencer.orderPosition, 1);
  EXPECT_EQ(sequencer.tickCount, 384u);
  JumpPreviousOrder();
  JumpPreviousOrder();
  EXPECT_EQ(sequencer.orderPosition, 0);
  EXPECT_EQ(sequencer.rowPosition, 4 * 1024);
  EXPECT_EQ(sequencer.songEnded, 0);
  EXPECT_EQ(sequencer.tickCounter, 6);  // the row's remaining ticks run out as they were
}

struct StepCase {
  std::uint32_t stepConstant;
  std::uint16_t period;
  std::uint16_t step;
};

class Step : public ::testing::TestWithParam<StepCase> {};

TEST_P(Step, IsTheRoundedQuotient) {
  sequencer.stepConstant = GetParam().stepConstant;
  EXPECT_EQ(PitchStep(GetParam().period), GetParam().step);
  sequencer = SequencerState{};
}

INSTANTIATE_TEST_SUITE_P(
    Sequencer, Step,
    ::testing::Values(StepCase{kPeriodClock / 18000, 428, 119},
                      StepCase{kPeriodClock / 44100, 428, 49},  // 48 rest 235: rounds up
                      StepCase{1000, 3, 333}, StepCase{1000, 6, 167},
                      // A damaged cell's period at the lowest rate: the step is clamped.
                      StepCase{kPeriodClock / 2000, 1, 0xFFFF},
                      StepCase{kPeriodClock / 2000, 0, 0}));

TEST_F(Sequencer, RecomputeStepsFollowsTheMixingRate) {
  Orders({0});
  AddSample(1, 100, 40);
  Put(0, 0, 2, {1, 428});
  Start();
  Ticks(6);
  ASSERT_EQ(voices[2].step, 119);
  sequencer.stepConstant = kPeriodClock / 44100;
  RecomputeSteps();
  EXPECT_EQ(voices[2].step, 49);
  EXPECT_EQ(voices[0].step, PitchStep(800));
}

TEST_F(Sequencer, SongLengthAbove128PlaysTheOrderTableOnly) {
  // Order entries up to 255 and pattern data that stop after pattern 0.
  Orders({255, 254, 130, 63});
  module.songLength = 255;
  module.patternDataBytes = 1024;
  Put(0, 0, 0, {31, 4095, 0xC, 0x40});  // a sample without data
  ScanSong();
  EXPECT_EQ(module.songLength, 128);
  module.songLength = 255;  // the sequencer does not rely on the scan
  Start();
  int ticks = 0;
  while (sequencer.songEnded == 0 && ticks < 200000) {
    Ticks(1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 6 + (128 * 64 - 1) * 6);  // the last row begins, and its advance ends the song
  EXPECT_EQ(sequencer.orderPosition, 128);
}

TEST_F(Sequencer, JumpToPosition255EndsTheSong) {
  Orders({0, 1});
  Put(0, 0, 0, {0, 0, 0xB, 0xFF});
  ScanSong();
  Start();
  EXPECT_EQ(PlayRows(3), (RowsHeard{"0:0", "end"}));
}

}  // namespace
}  // namespace testing_support
