// Tempo commands: Fxx from 20h up sets the beats per minute when the option is on; the ticks
// then fall inside the 1/50-s blocks by frame count, and the pre-scan counts song time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/startup.h"
#include "engine/mixer.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_fixture.h"
#include "engine/song_scan.h"
#include "engine/sound_card.h"
#include "foundation/settings.h"
#include "support/mod_file.h"
#include "support/sound_capture.h"
#include "support/test_machine.h"

namespace testing_support {
namespace {

// Effect digits for the cells below: 0Fh sets speed or tempo by its parameter, 0Bh jumps to an
// order.
constexpr int kF = 0xF, kB = 0xB;

using TempoSequencer = SongFixture;

// With the option on, 20h is the lowest parameter taken as a tempo: 60h gives 96 beats a minute
// and leaves the speed at 6, while 1Fh gives speed 31 and leaves the tempo at 125. Parameter 0
// changes neither. With the option off, 60h has no effect on either value.
TEST_F(TempoSequencer, FxxFrom20hSetsTheTempoOnlyWithTheOption) {
  struct Case {
    int parameter;
    std::uint8_t tempoCommands;
    int tempo;
    int speed;
  };
  for (const Case& c : std::vector<Case>{{0x60, 1, 96, 6},
                                         {0x60, 0, 125, 6},
                                         {0x20, 1, 32, 6},
                                         {0xFF, 1, 255, 6},
                                         {0x1F, 1, 125, 31},
                                         {0x00, 1, 125, 6}}) {
    // The test framework calls this once per test, so each case has to call it again for itself.
    SetUp();
    Orders({0});
    Put(0, 0, 2, {0, 0, kF, c.parameter});
    settings.tempoCommands = c.tempoCommands;
    ScanSong();
    Start();
    // At the starting speed of 6 this is one row's worth of ticks, enough for row 0 to act.
    Ticks(6);
    EXPECT_EQ(sequencer.tempo, c.tempo) << std::hex << c.parameter;
    EXPECT_EQ(sequencer.speed, c.speed) << std::hex << c.parameter;
    EXPECT_EQ(CurrentTempo(), c.tempo) << std::hex << c.parameter;
  }
  settings.tempoCommands = 0;
  ScanSong();
  EXPECT_EQ(CurrentTempo(), 125) << "switched off, the song keeps 50 ticks a second";
  Start();
  EXPECT_EQ(sequencer.tempo, 125) << "each start begins at 125";
}

// 2,500,000,000 ns divided by the tempo, rounded to the nearest nanosecond: at 96 the quotient is
// 26,041,666.67, so the result ends in 667.
TEST(TickLength, IsTwoAndAHalfSecondsOverTheTempo) {
  EXPECT_EQ(TickNs(125), 20'000'000);
  EXPECT_EQ(TickNs(96), 26'041'667);
  EXPECT_EQ(TickNs(32), 78'125'000);
  EXPECT_EQ(TickNs(255), 9'803'922);
}

using TempoScan = SongFixture;

// A tempo counts from the row that holds it, and the order after the last one holds the song's
// total.
TEST_F(TempoScan, CountsEachRowAtItsTempo) {
  Orders({0, 1});
  // Pattern 0 from row 32 at 250 beats a minute; pattern 1 at 96 throughout.
  Put(0, 32, 1, {0, 0, kF, 250});
  Put(1, 0, 3, {0, 0, kF, 96});
  settings.tempoCommands = 1;
  ScanSong();
  // 192 ticks of 20 ms and 192 of 10 ms, so order 1 starts at 5.76 s. The sums use ticks already
  // rounded to whole nanoseconds, and the scan must add them up the same way to match exactly.
  const std::int64_t first = 32 * 6 * TickNs(125) + 32 * 6 * TickNs(250);
  EXPECT_EQ(orderStartNs[0], 0);
  EXPECT_EQ(orderStartNs[1], first);
  EXPECT_EQ(orderStartNs[2], first + 64 * 6 * TickNs(96));
  EXPECT_EQ(orderStartTicks[2], 768) << "the ticks are the same ticks";

  settings.tempoCommands = 0;
  ScanSong();
  EXPECT_EQ(orderStartNs[2], 768 * TickNs(125)) << "without the option, 1/50 s a tick";
}

TEST_F(TempoScan, ALoopingSongKeepsItsNegativeTotalInTimeToo) {
  Orders({0, 1});
  Put(1, 0, 0, {0, 0, kF, 100});
  // The jump to order 0 sits on the last row, so both patterns play in full before the song loops.
  // The sign marks the loop and the magnitude is still the length: 7.68 s + 9.6 s gives -17.28 s.
  Put(1, 63, 0, {0, 0, kB, 0});
  settings.tempoCommands = 1;
  ScanSong();
  EXPECT_EQ(orderStartTicks[2], -768);
  EXPECT_EQ(orderStartNs[2], -(384 * TickNs(125) + 384 * TickNs(100)));
}

// Positions of pattern 0, whose first row sets a tempo: at 99 beats a minute 64 positions last
// 10:20 (8:11 at 50 ticks a second), 48 positions 7:45.
TEST_F(TempoScan, ASongItsSlowTempoWouldStretchPastTenMinutesKeeps50TicksASecond) {
  struct Case {
    const char* name;
    int positions;
    int tempo;
    const char* signature;
    bool speedInTheRow;
    bool speedAndTempoUnplayed;
    bool tempoTimingExpected;
  };
  // Length alone does not bring back 50 ticks a second: at 100 beats a minute the 64 positions
  // still last 614.4 s, over ten minutes, yet keep their tempo. Among these cases only an M.K.
  // song at 99, that long and without a row setting both speed and tempo, falls back.
  for (const Case& c : {
           Case{"slow and long", 64, 99, "M.K.", false, false, false},
           Case{"not slow", 64, 100, "M.K.", false, false, true},
           Case{"short", 48, 99, "M.K.", false, false, true},
           Case{"not an M.K. file", 64, 99, "FLT4", false, false, true},
           Case{"a row sets speed and tempo", 64, 99, "M.K.", true, false, true},
           Case{"such a row in a pattern not played", 64, 99, "M.K.", false, true, true},
       }) {
    SetUp();
    std::vector<int> orders(c.positions, 0);
    if (c.speedAndTempoUnplayed) orders.push_back(1);
    Orders(orders);
    // Set after the orders, so that the extra entry for pattern 1 lies past the song's end: it is
    // in the order list but adds no time.
    module.songLength = static_cast<std::uint8_t>(c.positions);
    std::copy_n(c.signature, 4, module.signature.begin());
    Put(0, 0, 3, {0, 0, kF, c.tempo});
    // Speed 6 is the speed already in force, so the row gains a speed command while a position
    // stays at 384 ticks.
    if (c.speedInTheRow) Put(0, 0, 2, {0, 0, kF, 6});
    if (c.speedAndTempoUnplayed) Put({{1, 5, 0, {0, 0, kF, 4}}, {1, 5, 1, {0, 0, kF, 200}}});
    settings.tempoCommands = 1;
    ScanSong();
    EXPECT_EQ(tempoTiming, c.tempoTimingExpected) << c.name;
    const std::int64_t tick =
        tempoTiming ? TickNs(static_cast<std::uint8_t>(c.tempo)) : TickNs(125);
    EXPECT_EQ(orderStartNs[module.songLength], c.positions * 384 * tick) << c.name;
  }
}

// --- The driver: ticks placed within the blocks ---

class TempoPlayback : public ::testing::Test {
 protected:
  void TearDown() override {
    // Playback stops before the module it plays is freed; the machine outlives both, as the
    // fixture is destroyed after this.
    if (playing) StopPlayback();
    FreeModule();
    InitSequencer();
  }
  // On a fresh machine, the engine started as start-up does: channel 1 plays a looping sample
  // from row 0, where `tempo` (0: none) is set; channel 3 a second note from row 8.
  void Play(int tempo, std::uint8_t tempoCommands) {
    if (playing) StopPlayback();
    FreeModule();
    // The old machine goes first; assigning the new one directly would build it while the old one
    // still existed.
    t_.reset();
    t_ = std::make_unique<TestMachine>();
    soundCard = SoundCard{};
    ResetProgramRecords();
    StartEngine(CardSearch::kNone);
    ModFile song;
    song.samples[0].lengthWords = 500;
    song.samples[0].repeatStartWords = 0;
    song.samples[0].repeatLengthWords = 500;
    song.cells.push_back({0, 0, 0, 1, 428, 0, 0});
    if (tempo != 0) song.cells.push_back({0, 0, 1, 0, 0, 0xF, static_cast<std::uint8_t>(tempo)});
    song.cells.push_back({0, 8, 2, 1, 214, 0, 0});
    t_->root().Write("SONG.MOD", song.Bytes());
    LoadModule("C:\\SONG.MOD");
    ASSERT_EQ(loadError, 0);
    settings.tempoCommands = tempoCommands;
    // The scan reads the option, so it has to follow the setting above and come before playback
    // starts.
    ScanSong();
    settings.playDevice = LptDac;
    // The rate asked for; the engine really runs at 18,078 Hz, the figure the frame counts below
    // are worked from.
    settings.mixingRate = 18000;
    StartPlayback();
  }
  pc::Machine& machine() { return t_->machine(); }
  std::unique_ptr<TestMachine> t_;
};

TEST_F(TempoPlayback, At125ASongSoundsTheSameWithTheOptionOn) {
  std::vector<std::vector<std::int16_t>> sound;
  for (const std::uint8_t option : {0, 1}) {
    Play(125, option);
    // Made after Play, which replaces the machine, and gone at the end of each pass, before the
    // next Play destroys the machine it listens to.
    SpeakerCapture speakers(machine().outputMix());
    RunFor(machine(), 2 * pc::kNsPerSecond);
    speakers.RenderUpTo(machine().clock().Now());
    std::vector<std::int16_t> left;
    for (std::size_t f = 0; f < speakers.frames(); ++f) left.push_back(speakers.Left(f));
    sound.push_back(left);
  }
  // Keeps two empty or cut-off recordings from passing as equal.
  ASSERT_GT(sound[0].size(), 90'000u);
  EXPECT_TRUE(sound[0] == sound[1]);
}

TEST_F(TempoPlayback, TicksAndSongTimeFollowTheTempoWhileBlocksStayAFiftiethOfASecond) {
  for (const int tempo : {250, 200, 96, 32}) {
    Play(tempo, 1);
    RunFor(machine(), pc::kNsPerSecond);  // row 0 has set the tempo
    EXPECT_EQ(playback.framesPerTick, 361) << "18,078 Hz / 50";
    // Whole frames, rounded down: 180 at 250, 225 at 200, 470 at 96 and 1412 at 32. A block of 361
    // frames can thus hold two ticks, or one tick can stretch over nearly four blocks.
    const std::uint16_t tickFrames = static_cast<std::uint16_t>(18078 * 5 / (2 * tempo));
    EXPECT_EQ(playback.tickFrames, tickFrames) << tempo;
    const std::uint32_t ticks = sequencer.tickCount;
    const std::uint32_t blocks = playback.blocksMixed;
    // At 250, dropping 0.78 of a frame per tick gains about 9 ms in two seconds, within the 30 ms
    // allowed below.
    const std::int64_t songTime = sequencer.songTimeNs;
    RunFor(machine(), 2 * pc::kNsPerSecond);
    EXPECT_NEAR(sequencer.tickCount - ticks, 2.0 * 18078 / tickFrames, 1.0) << tempo;
    EXPECT_NEAR(playback.blocksMixed - blocks, 2.0 * 18078 / 361, 1.0) << tempo;
    // Song time runs with the machine's time (a tick's frames are rounded down, so a little
    // faster), within a tick.
    EXPECT_NEAR(static_cast<double>(sequencer.songTimeNs - songTime), 2e9, TickNs(tempo) + 2e7)
        << tempo;
  }
}

TEST_F(TempoPlayback, ARateChangeStretchesTheTickThatRuns) {
  Play(96, 1);
  RunFor(machine(), pc::kNsPerSecond);
  ASSERT_EQ(playback.tickFrames, 470);
  // Read before the rate changes, since the call rescales it. The tick grows from 470 to 941
  // frames, so 200 frames left would become 200 * 941 / 470 = 400 and the same share of the tick
  // remains.
  const std::uint32_t left = playback.framesToTick;
  SetMixingRate(36000);
  EXPECT_EQ(playback.tickFrames, 36157 * 5 / 192);
  EXPECT_EQ(playback.framesToTick, left * playback.tickFrames / 470);
}

}  // namespace
}  // namespace testing_support
