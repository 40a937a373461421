// The playback driver: rates, overloads, the timer-fed devices on the machine, the clock.
#include <gtest/gtest.h>

#include <vector>

#include "app/startup.h"
#include "engine/device_table.h"
#include "engine/mixer.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "engine/sound_card.h"
#include "engine/timer_devices.h"
#include "foundation/settings.h"
#include "pc/bios/bios.h"
#include "pc/program_interface.h"
#include "support/mod_file.h"
#include "support/sound_capture.h"
#include "support/test_machine.h"

namespace {

using pc::kNsPerMillisecond;
using pc::kNsPerSecond;
using pc::TimeNs;
using testing_support::RunFor;

// Each test starts the engine as start-up does, with no card found.
class EngineTest : public ::testing::Test {
 protected:
  // soundCard is a global, so what another test put there is cleared before the engine starts and
  // could use it.
  void SetUp() override {
    soundCard = SoundCard{};
    ResetProgramRecords();
    StartEngine(CardSearch::kNone);
  }
  void TearDown() override {
    // Playback stops first, since its timer interrupt would otherwise go on reading the module
    // that is freed next. This also happens while the machine whose vector and timer it restores
    // still exists.
    if (playing) StopPlayback();
    FreeModule();
    soundCard = SoundCard{};
    InitSequencer();
  }
  testing_support::TestMachine t_;
};

// --- Rates ---

struct RateCase {
  std::uint8_t device;
  bool sb16;
  std::uint16_t requested;
  std::uint16_t setting;  // time constant, or the timer divisor for timer-fed devices
  // The rate the hardware really gives, not the one requested.
  std::uint16_t rate;
  // One fiftieth of the rate, rounded down: 44191 / 50 = 883.
  std::uint16_t framesPerTick;
};

class Rate : public EngineTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(Rate, IsClampedAndComputedAsTheDeviceProducesIt) {
  const RateCase& c = GetParam();
  // Set for the timer-fed devices as well, so that no card device is rejected for a missing card
  // and the cases differ by sb16Present alone.
  soundCard.present = true;
  soundCard.sb16Present = c.sb16;
  settings.playDevice = c.device;
  // Needs settings.playDevice set first: the device decides the limits, the formula and the bytes
  // per frame.
  SetMixingRate(c.requested);
  const bool card = DeviceEntry(c.device).card;
  // Card devices are set by a time constant, the rest by a divisor of the timer clock. Constant
  // 201 gives 1,000,000 / (256 - 201) = 18181 Hz; divisor 66 gives 1,193,182 / 66 = 18078 Hz. On a
  // plain Sound Blaster Pro the constant counts both sides, so 228 gives 35714, halved to 17857.
  EXPECT_EQ(card ? playback.timeConstant : playback.timerDivisor, c.setting);
  EXPECT_EQ(settings.mixingRate, c.rate);
  EXPECT_EQ(playback.framesPerTick, c.framesPerTick);
  EXPECT_EQ(playback.framesLeft, c.framesPerTick);
  // Derived from the rate produced: with the requested 18000 in place of 18181 the notes would be
  // slightly off pitch.
  EXPECT_EQ(sequencer.stepConstant, kPeriodClock / c.rate);
  // Block B follows block A without a gap, so its offset is the size of one block in the device's
  // format.
  EXPECT_EQ(BlockBOffset(), c.framesPerTick * BytesPerFrame(c.device));
}

INSTANTIATE_TEST_SUITE_P(Playback, Rate,
                         ::testing::Values(
                             // 50,000 on the DAC: 44,100 requested, divisor 27.
                             RateCase{LptDac, false, 50000, 27, 44191, 883},
                             RateCase{PcSpeaker, false, 50000, 62, 19244, 384},
                             // 18,000 on each kind.
                             RateCase{LptStereoDac, false, 18000, 66, 18078, 361},
                             RateCase{SoundBlaster, false, 18000, 201, 18181, 363},
                             RateCase{SoundBlaster20, false, 18000, 200, 17857, 357},
                             RateCase{SoundBlasterPro, false, 18000, 228, 17857, 357},
                             RateCase{SoundBlaster20, true, 18000, 201, 18181, 363},
                             RateCase{SoundBlasterPro, true, 18000, 201, 18181, 363},
                             RateCase{Sb16Mono, true, 18000, 201, 18181, 363},
                             RateCase{Sb16Stereo, true, 18000, 201, 18181, 363},
                             RateCase{SoundBlaster, true, 18000, 201, 18181, 363},
                             RateCase{SoundBlaster, false, 1000, 6, 4000, 80},
                             RateCase{SoundBlaster20, false, 44100, 233, 43478, 869},
                             RateCase{Sb16Stereo, true, 65535, 234, 45454, 909},
                             // Out of range: clamped.
                             RateCase{Adlib, false, 0, 596, 2001, 40},
                             RateCase{StereoInOne, false, 65535, 27, 44191, 883},
                             RateCase{SbPlusLptDac, false, 65535, 54, 22095, 441},
                             RateCase{Sb16Mono, true, 0, 59, 5076, 101},
                             // A device number outside the table is the PC speaker.
                             RateCase{200, false, 18000, 66, 18078, 361}));

TEST_F(EngineTest, ScopeGeometryFollowsTheBlock) {
  SetBlockGeometry(360);
  EXPECT_EQ(playback.triggerWindow, 90);
  EXPECT_EQ(playback.voiceScopeStep, 0x0880);
  EXPECT_EQ(playback.masterScopeStep, 0x080F);
}

// Starts from the setting SetMixingRate reaches, not from the requested figure: 44100 becomes
// divisor 27, and one step to 28 gives 1,193,182 / 28 = 42613. When the step would leave the
// device's range, the rate stays as it was.
TEST_F(EngineTest, OverloadStepLowersTheRateOneHardwareStep) {
  struct Case {
    std::uint8_t device;
    bool sb16;
    std::uint16_t from;
    std::uint16_t to;
  };
  const Case cases[] = {
      {LptDac, false, 44100, 42613},         // divisor 27 → 28
      {PcSpeaker, false, 2000, 2001},        // divisor 596 → 597 is below the minimum
      {SoundBlaster, false, 18000, 17857},   // time constant 201 → 200
      {SoundBlaster, false, 4000, 4000},     // the lowest time constant stays
      {SoundBlaster20, true, 44100, 43478},  // one step is about 1 Hz: 233 stays
  };
  soundCard.present = true;
  for (const Case& c : cases) {
    soundCard.sb16Present = c.sb16;
    settings.playDevice = c.device;
    SetMixingRate(c.from);
    OverloadStep();
    EXPECT_EQ(settings.mixingRate, c.to) << int{c.device} << " from " << c.from;
  }
}

// --- Playing on the machine ---

// One pattern: channel 1 plays a looping sample from row 0; `jumpAtOnce` ends the song on
// its first row with a jump back to position 0.
std::vector<std::uint8_t> SongBytes(bool withSamples, bool jumpAtOnce = false) {
  testing_support::ModFile song;
  if (withSamples) {
    // 500 words repeated from 0 loop the whole 1000 bytes, so the channel does not run out of data
    // during a test.
    song.samples[0].lengthWords = 500;
    song.samples[0].repeatStartWords = 0;
    song.samples[0].repeatLengthWords = 500;
  }
  std::vector<std::uint8_t> bytes = song.Bytes();
  // The first cell of the first pattern, after a 31-sample header: 20 + 31 × 30 + 130 + 4 = 1084
  // bytes.
  std::uint8_t* cell = bytes.data() + 1084;
  cell[0] = 0x01;  // sample 1, period 428 (1ACh)
  cell[1] = 0xAC;
  // The upper four bits are the low half of the sample number, the lower four the effect. 0x1B is
  // sample 1 with effect B, a position jump, whose target 0 is in the last byte.
  cell[2] = jumpAtOnce ? 0x1B : 0x10;
  cell[3] = 0x00;
  return bytes;
}

// Adds a loaded song to the started engine. A test calls Load, then Start, and lets machine time
// pass with RunFor, or with Halt up to the next interrupt; the results are read from the globals
// and the machine's devices.
class Playing : public EngineTest {
 protected:
  void Load(const std::vector<std::uint8_t>& bytes) {
    t_.root().Write("SONG.MOD", bytes);
    LoadModule("C:\\SONG.MOD");
    // A failed ASSERT leaves this helper, not the test that called it, so ScanSong is skipped but
    // the test goes on.
    ASSERT_EQ(loadError, 0);
    ScanSong();
  }
  // StartPlayback takes device and rate from the settings and writes back what it really uses, so
  // both can differ afterwards from what was passed here.
  void Start(std::uint8_t device, std::uint16_t rate) {
    settings.playDevice = device;
    settings.mixingRate = rate;
    StartPlayback();
  }
  pc::Machine& machine() { return t_.machine(); }
};

TEST_F(Playing, AnOverloadedProcessorEndsAtALowerRateThatItKeepsUpWith) {
  Load(SongBytes(true));
  machine().SetCpuCostModel(true);
  machine().SetMixFrameCost(5000);  // 5 × 883 × 5 µs: 22 ms of mixing for a 20 ms block
  Start(LptDac, 44100);
  RunFor(machine(), 3 * kNsPerSecond);
  const std::uint16_t settled = settings.mixingRate;
  // Mixing fits into 20 ms up to 800 frames (5 × 800 × 5 µs), which is 40,000 Hz, so the rate has
  // to settle below that. The lower bound catches a driver that goes on stepping down after it
  // keeps up.
  EXPECT_LT(settled, 40000);
  EXPECT_GT(settled, 30000);
  const std::uint32_t ticks = sequencer.tickCount;
  RunFor(machine(), kNsPerSecond);
  EXPECT_EQ(settings.mixingRate, settled) << "no more overloads";
  // Fifty ticks a second whatever the rate: an overload lowers the frames in a tick, not the
  // tempo.
  EXPECT_NEAR(sequencer.tickCount - ticks, 50, 1);
  EXPECT_EQ(playback.timerDivisor, 1193182 / settled);
}

// Mixing costs no machine time here, so the same 883 frames that are too many above leave the rate
// alone; 2 s give 100 ticks.
TEST_F(Playing, WithoutTheCostModelNothingOverloads) {
  Load(SongBytes(true));
  Start(LptDac, 44100);
  RunFor(machine(), 2 * kNsPerSecond);
  EXPECT_EQ(settings.mixingRate, 44191);
  EXPECT_NEAR(sequencer.tickCount, 100, 1);
}

TEST_F(Playing, TheDosClockRunsDuringPlaybackAndEqualsTheRealTimeClockAfterTheStop) {
  Load(SongBytes(true));
  const pc::FarPtr biosTimer = pc::dos::GetVector(8);
  Start(LptDac, 44100);
  // The player takes over the timer interrupt and runs it at the frame rate, so it has to pass on
  // the BIOS's ticks itself, 18.2 a second: 5 × 18.2 = 91.
  EXPECT_NE(pc::dos::GetVector(8), biosTimer);
  const std::uint32_t ticks = machine().bios().Ticks();
  RunFor(machine(), 5 * kNsPerSecond);  // the song lasts 7.7 s
  EXPECT_NEAR(machine().bios().Ticks() - ticks, 91, 1) << "about 18.2 ticks a second";
  // The DOS time drifts from the chaining; the stop takes the real-time clock's.
  machine().bios().SetTicks(machine().bios().Ticks() + 5000);
  StopPlayback();
  const pc::DateTime rtc = machine().cmos().Now();
  const pc::DosTime time = pc::dos::GetTime();
  EXPECT_EQ(time.hour, rtc.hour);
  EXPECT_EQ(time.minute, rtc.minute);
  EXPECT_EQ(time.second, rtc.second);
  EXPECT_LT(time.hundredths, 6) << "set at 0 hundredths, kept in BIOS ticks of 5.5";
  EXPECT_EQ(pc::dos::GetVector(8), biosTimer);
  // Mode 3 with the full count of 65536 is what the BIOS sets: 1,193,182 / 65,536 = 18.2 ticks a
  // second. The clock would run wrong if the player's divisor stayed in place.
  EXPECT_EQ(machine().pit().Mode(0), 3);
  EXPECT_EQ(machine().pit().Reload(0), 65536u);
  EXPECT_FALSE(playing);
}

TEST_F(Playing, StereoInOneLatchesEachFrameWithThisPortSequence) {
  Load(SongBytes(true));
  Start(StereoInOne, 18000);
  RunFor(machine(), kNsPerMillisecond);
  // Written straight into the block being played, after the start, so the next frame sends known
  // bytes.
  soundBuffer.outputArea[mixer.readPosition] = 0x12;      // first: channels 2 + 3
  soundBuffer.outputArea[mixer.readPosition + 1] = 0x34;  // second: channels 1 + 4
  machine().ports().StartTrace();
  // Waits for the next interrupt, so the trace holds the port accesses of a single frame.
  machine().Halt();
  machine().ports().StopTrace();
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
  for (const auto& access : machine().ports().Trace()) {
    if (access.write) writes.emplace_back(access.port, access.value);
  }
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected = {
      {0x378, 0x34}, {0x37A, 0xFE}, {0x37A, 0xFF}, {0x378, 0x12},
      {0x37A, 0xFD}, {0x378, 0xFF}, {0x20, 0x20}};
  // The second byte goes out first and is latched through the control port, then the first byte
  // follows. The closing 20h to port 20h ends the interrupt; without it the interrupt controller
  // would hold back further timer interrupts.
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(machine().stereoInOne().Left(), 0x34);
  EXPECT_EQ(machine().stereoInOne().Right(), 0x12);
}

TEST_F(Playing, SpeakerSwitchesOnAndOffThroughPort61hAndTimerChannel2) {
  using Access = pc::PortBus::Access;
  auto accesses = [this](void (*operation)()) {
    machine().ports().StartTrace();
    operation();
    machine().ports().StopTrace();
    std::vector<std::pair<std::uint16_t, int>> seen;  // port, value written or -1 for a read
    // -1 cannot be mistaken for a written value, since those are bytes from 0 to 255.
    for (const Access& a : machine().ports().Trace())
      seen.emplace_back(a.port, a.write ? a.value : -1);
    return seen;
  };
  // Sets bits outside the two that switch the speaker, to show what becomes of them: SpeakerOn
  // reads 30h but writes 03h, so they are not carried over.
  pc::Out(0x61, 0x30);
  using Seen = std::vector<std::pair<std::uint16_t, int>>;
  // 90h puts timer channel 2 into mode 0 with one-byte counts, so a frame needs a single write to
  // port 42h. Bits 0 and 1 of port 61h open the timer's gate and connect the speaker.
  EXPECT_EQ(accesses(SpeakerOn), (Seen{{0x43, 0x90}, {0x61, -1}, {0x61, 0x03}}));
  EXPECT_TRUE(machine().pit().Gate(2));
  EXPECT_EQ(machine().pit().Mode(2), 0);
  // Disconnects the speaker first, then gives channel 2 back its square-wave mode with two-byte
  // counts (B6h).
  EXPECT_EQ(accesses(SpeakerOff), (Seen{{0x61, -1}, {0x61, 0x00}, {0x43, 0xB6}}));
  EXPECT_FALSE(machine().pit().Gate(2));
  EXPECT_EQ(machine().pit().Mode(2), 3);
  EXPECT_TRUE(pc::InterruptsEnabled());

  // Playing on the speaker: one count from the table per frame.
  Load(SongBytes(true));
  Start(PcSpeaker, 18000);
  RunFor(machine(), kNsPerMillisecond);
  soundBuffer.outputArea[mixer.readPosition] = 0;
  machine().ports().StartTrace();
  machine().Halt();
  machine().ports().StopTrace();
  // The count is the first access of the frame, ahead of the other work, which keeps the pulses
  // evenly spaced. The time is copied from the entry itself, so just port, value and direction are
  // compared.
  EXPECT_EQ(machine().ports().Trace().front(),
            (Access{machine().ports().Trace().front().timeNs, 0x42, SpeakerTable[0], true}));
  // A higher sample gives a shorter count. At 18,000 the divisor is 66, so even the longest count,
  // 64, runs out before the next frame.
  EXPECT_EQ(SpeakerTable[0], 64);
  EXPECT_EQ(SpeakerTable[128], 32);
  EXPECT_EQ(SpeakerTable[255], 1);
}

TEST_F(Playing, AdlibResetsAndSetsUpTheFmChipInOrderAndHoldsItNearTheCrest) {
  Load(SongBytes(true));
  pc::Opl& opl = machine().opl();
  opl.StartLog();
  Start(Adlib, 18000);
  opl.StopLog();
  std::vector<std::pair<std::uint8_t, std::uint8_t>> expected = {
      {0x01, 0x20}, {0x08, 0x00}, {0xBD, 0x00}};
  for (const std::uint8_t offset : OplOperatorOffsets) {
    // Both operators of a channel, three registers apart, get attenuation 63, the quietest level,
    // before the one tone is set up.
    expected.emplace_back(0x40 + offset, 0x3F);
    expected.emplace_back(0x43 + offset, 0x3F);
  }
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> setUp = {
      {0x20, 0x21}, {0x60, 0xF0}, {0x80, 0xF0}, {0xC0, 0x01}, {0xE0, 0x00},
      {0x43, 0x3F}, {0xB0, 0x00}, {0xA0, 0x00}, {0xA0, 0x8F}, {0xB0, 0x2E},
      {0xB0, 0x20}, {0xA0, 0x00}, {0x40, 0x00}};
  expected.insert(expected.end(), setUp.begin(), setUp.end());
  std::vector<std::pair<std::uint8_t, std::uint8_t>> written;
  const auto& log = opl.Log();
  for (const auto& w : log) written.emplace_back(w.index, w.value);
  EXPECT_EQ(written, expected);
  // Key-on to frequency 0: 2,386 counts of the BIOS's mode-3 timer, 1 ms, a quarter period.
  const TimeNs noteTime = log[expected.size() - 3].time - log[expected.size() - 4].time;
  EXPECT_GT(noteTime, kNsPerMillisecond);
  EXPECT_LT(noteTime, kNsPerMillisecond + 100'000);
  EXPECT_GT(opl.OutputLevel(), pc::Opl::kPeakLevel * 99 / 100);
  EXPECT_EQ(machine().pit().Mode(0), 3);
  EXPECT_EQ(machine().pit().Reload(0), 66u) << "the timer runs the frames once the chip is set";

  // Each frame moves the level register at most 7 steps towards the sample's attenuation.
  soundBuffer.outputArea[mixer.readPosition] = 0;  // attenuation 63
  machine().Halt();
  // The driver steps from level 8 here, so one frame ends at 15, well short of 63.
  EXPECT_EQ(opl.Register(0x40), 8 + 7);
  StopPlayback();
  EXPECT_EQ(opl.Register(0x40), 0x3F) << "the stop resets the chip";
}

TEST_F(Playing, ACardDeviceWithoutACardPlaysOnTheSpeaker) {
  Load(SongBytes(true));
  for (const std::uint8_t device :
       {std::uint8_t{SoundBlaster}, std::uint8_t{Sb16Stereo}, std::uint8_t{200}}) {
    // 22050 is above the speaker's limit, divisor 62, so besides the device the rate changes too:
    // 1,193,182 / 62 = 19244. Device 200 lies outside the table and takes the same way.
    Start(device, 22050);
    EXPECT_EQ(settings.playDevice, PcSpeaker);
    EXPECT_TRUE(playing);
    EXPECT_FALSE(playback.cardDevice);
    EXPECT_EQ(settings.mixingRate, 19244);
    RunFor(machine(), 100 * kNsPerMillisecond);
    // 100 ms hold five ticks; asking for more than three leaves room for the start.
    EXPECT_GT(sequencer.tickCount, 3u);
    StopPlayback();
  }
}

TEST_F(Playing, AfterTheSongEndsTheDeviceHoldsItsLastFrameInsideTheOutputArea) {
  Load(SongBytes(true, true));
  Start(LptStereoDac, 44100);
  RunFor(machine(), 200 * kNsPerMillisecond);
  ASSERT_EQ(sequencer.songEnded, 1);
  const std::uint32_t ticks = sequencer.tickCount;
  const std::uint8_t toggle = passToggle;
  RunFor(machine(), kNsPerSecond);  // 44,191 frames: far past both blocks
  EXPECT_EQ(sequencer.tickCount, ticks) << "nothing is mixed any more";
  EXPECT_LE(mixer.readPosition, playback.lastFrameOffset);
  // Two blocks of 883 frames of 2 bytes are 3532 bytes, and the last frame starts 2 bytes before
  // their end. Reading on from there would leave the output area.
  EXPECT_EQ(playback.lastFrameOffset, 2 * 883 * 2 - 2);
  // One more frame, so the ports show what the device sends now, long after the end: the first
  // byte on LPT1, the second on LPT2.
  machine().Halt();
  EXPECT_NE(passToggle, toggle) << "the display pass still sees passes";
  EXPECT_EQ(machine().lpt1().Data(), soundBuffer.outputArea[playback.lastFrameOffset]);
  EXPECT_EQ(machine().lpt2().Data(), soundBuffer.outputArea[playback.lastFrameOffset + 1]);
}

// The cell still starts sample 1, which has no data, so the channel has to play nothing while the
// sequencer keeps counting: 500 ms are about 25 ticks. 128 is the middle of the unsigned byte
// range.
TEST_F(Playing, AModuleWithoutSamplesPlaysSilence) {
  Load(SongBytes(false));
  Start(LptDac, 44100);
  RunFor(machine(), 500 * kNsPerMillisecond);
  EXPECT_GT(sequencer.tickCount, 20u);
  EXPECT_EQ(machine().lpt1().Data(), 128);
  EXPECT_EQ(machine().lpt2().Data(), 128);
}

TEST_F(Playing, PauseAndResumeGoOnFromThePositionReached) {
  Load(SongBytes(true));
  Start(LptDac, 18000);
  RunFor(machine(), 500 * kNsPerMillisecond);
  StopPlayback();
  // StopPlayback leaves the sequencer and the voices as they are, and that is what makes it usable
  // as a pause.
  const std::uint32_t ticks = sequencer.tickCount;
  const std::uint16_t position = voices[0].position;
  RunFor(machine(), 500 * kNsPerMillisecond);
  EXPECT_EQ(sequencer.tickCount, ticks) << "stopped";
  ResumePlayback();
  // Checked before machine time passes, since the next mixed block moves the position on.
  EXPECT_EQ(voices[0].position, position);
  RunFor(machine(), 200 * kNsPerMillisecond);
  EXPECT_NEAR(sequencer.tickCount, ticks + 10, 1);
}

TEST_F(Playing, SwitchingDevicesWhilePlayingKeepsTheSong) {
  Load(SongBytes(true));
  Start(LptDac, 44100);
  RunFor(machine(), 300 * kNsPerMillisecond);
  const std::uint32_t ticks = sequencer.tickCount;
  settings.playDevice = PcSpeaker;
  // Called without StopPlayback: it changes the device under a running song and takes the new one
  // from settings.playDevice, which must be set before.
  StartDevice();
  EXPECT_EQ(settings.mixingRate, 19244) << "the rate kept, clamped to the new device";
  EXPECT_GE(sequencer.tickCount, ticks);
  EXPECT_LE(sequencer.tickCount, ticks + 1) << "switched at the next block boundary";
  RunFor(machine(), 200 * kNsPerMillisecond);
  EXPECT_TRUE(machine().pit().Gate(2)) << "the speaker is on";
}

TEST(EngineDefaultsTest, ParallelPortsComeFromTheBiosDataArea) {
  testing_support::TestMachine t;
  // The BIOS keeps its parallel port addresses as words from 0040:0008 on, LPT1 first. They have
  // to be in place before EngineDefaults, which reads them.
  pc::PokeWord(0x40, 0x08, 0x3BC);
  pc::PokeWord(0x40, 0x0A, 0);
  EngineDefaults();
  EXPECT_EQ(playback.lptPort1, 0x3BC);
  EXPECT_EQ(playback.lptPort2, 0x278) << "an empty entry keeps the default";
}

}  // namespace
