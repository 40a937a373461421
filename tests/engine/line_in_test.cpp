// Line-in sampling and the SB Pro mixer's registers on the machine's cards: the port sequences
// of a start, a block and a stop on each card kind, the buffer's place, the bounded waits, and
// the mixer values as each chip keeps them.
#include "engine/line_in.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/startup.h"
#include "engine/card_detect.h"
#include "engine/playback.h"
#include "engine/pro_mixer.h"
#include "engine/sound_card.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "pc/program_interface.h"
#include "pc/sound/blaster/line_input.h"
#include "support/card_port_trace.h"
#include "support/sound_capture.h"
#include "support/test_machine.h"

namespace {

using pc::kNsPerMillisecond;
using pc::SoundBlasterConfig;
using pc::SoundBlasterModel;
using testing_support::RunFor;

constexpr SoundBlasterConfig kSb{SoundBlasterModel::kSb, 0x240, 7, 1, 1};
constexpr SoundBlasterConfig kSbPro{SoundBlasterModel::kSbPro, 0x260, 10, 3, 3};
constexpr SoundBlasterConfig kSb16{SoundBlasterModel::kSb16, 0x220, 5, 1, 5};

// A machine with the card and the program's engine started with detection.
class LineInTest {
 public:
  explicit LineInTest(const SoundBlasterConfig& card) : t_(16u << 20, true, card) {
    ResetProgramRecords();
    StartEngine(CardSearch::kNone);
    InitSoundCard();
    EXPECT_TRUE(DetectSoundCard());
  }
  ~LineInTest() {
    if (lineInMode) StopLineIn();
    InitSoundCard();
    InitLineIn();
  }
  LineInTest(const LineInTest&) = delete;
  LineInTest& operator=(const LineInTest&) = delete;

  pc::Machine& machine() { return t_.machine(); }
  pc::SoundBlaster& card() { return *t_.machine().soundBlaster(); }
  void QuietTimer() { pc::Out(0x21, static_cast<std::uint8_t>(pc::In(0x21) | 0x01)); }

  // The port writes of `operation` (testing_support::CardPortWrites).
  std::string Writes(const std::function<void()>& operation) {
    return testing_support::CardPortWrites(machine(), soundCard.basePort, operation);
  }

  // The writes up to and including the next block's interrupt.
  std::string NextBlock() {
    return Writes([] {
      lineInBlock.ready = false;
      for (int i = 0; i < 1000 && !lineInBlock.ready; ++i) pc::Halt();
    });
  }

 private:
  testing_support::TestMachine t_;
};

struct SequenceCase {
  const char* name;
  SoundBlasterConfig card;
  const char* start;
  const char* block;  // one handler pass
  const char* stop;   // the handshake's block, then the stop
};

// 11,000 Hz: an SB's time constant 166 (A6h), an SB Pro's 210 (D2h) for both channels in turn,
// an SB 16's rate 2AF8h. Blocks of 220 frames: 220 bytes mono (count DBh), 440 stereo (1B7h).
const SequenceCase kSequences[] = {
    {"Sb", kSb, "D3 40 A6 mask8=05 ff mode8=45 addr addr count=DB count=00 page mask8=01 24 DB 00",
     "mask8=05 ff mode8=45 addr addr count=DB count=00 page mask8=01 24 DB 00 eoi", "eoi D1"},
    // The Pro on line 10 and channel 3: line in recorded, stereo switched on (0Eh read first).
    {"SbPro", kSbPro,
     "D3 mixer@0C mixer=06 40 D2 mask8=07 ff mode8=47 addr addr count=B7 count=01 page mask8=03 "
     "mixer@0E mixer@0E mixer=22 48 B7 01 99",
     "mask8=07 ff mode8=47 addr addr count=B7 count=01 page mask8=03 48 B7 01 99 eoi2 eoi",
     "eoi2 eoi mixer@0E mixer=11 D1"},
    {"Sb16", kSb16,
     "reset=1 reset=0 42 2A F8 mask8=05 ff mode8=45 addr addr count=B7 count=01 page mask8=01 CE "
     "20 B7 01",
     "reset=1 reset=0 mask8=05 ff mode8=45 addr addr count=B7 count=01 page mask8=01 CE 20 B7 01 "
     "eoi",
     "eoi reset=1 reset=0 D1"},
};

TEST(LineIn, EachCardKindStartsReArmsAndStopsWithItsSequence) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(c.name);
    LineInTest t(c.card);
    t.QuietTimer();
    bool started = false;
    EXPECT_EQ(t.Writes([&] { started = StartLineIn(); }), c.start);
    ASSERT_TRUE(started);
    EXPECT_TRUE(lineInMode);
    EXPECT_EQ(playback.framesPerTick, 220);
    EXPECT_EQ(playback.triggerWindow, 55);
    EXPECT_EQ(t.NextBlock(), c.block);
    EXPECT_EQ(t.Writes([] { StopLineIn(); }), c.stop);
    EXPECT_FALSE(lineInMode);
    EXPECT_EQ(GetInterruptVector(CardInterruptVector()), lineIn.savedVector);
  }
}

TEST(LineIn, BlocksArriveFiftyTimesASecondIntoABufferInsideOneDmaPage) {
  for (const SoundBlasterConfig& card : {kSb, kSbPro, kSb16}) {
    SCOPED_TRACE(static_cast<int>(card.model));
    LineInTest t(card);
    // Fill conventional memory so that the next block's first half would cross a 64 KiB page.
    const std::uint16_t probe = AllocateConventional(1);
    ASSERT_NE(probe, 0);
    pc::dos::FreeSegment(probe);
    const std::uint32_t next = static_cast<std::uint32_t>(probe) << 4;
    const std::uint32_t boundary = (next / 0x10000 + 1) * 0x10000;
    const auto filler = static_cast<std::uint16_t>((boundary - 400 - next) / 16);
    if (filler > 0) {
      ASSERT_NE(AllocateConventional(filler), 0);
    }
    ASSERT_TRUE(StartLineIn());
    EXPECT_GT(lineInBlock.address, boundary) << "the half beyond the page's end";
    EXPECT_EQ(lineInBlock.address / 0x10000,
              (lineInBlock.address + kLineInBufferBytes - 1) / 0x10000);
    int blocks = 0;
    const pc::TimeNs end = t.machine().clock().Now() + 1000 * kNsPerMillisecond;
    while (t.machine().clock().Now() < end) {
      if (TakeLineInBlock()) ++blocks;
    }
    EXPECT_NEAR(blocks, 50, 2);
    StopLineIn();
  }
}

TEST(LineIn, ACardThatNeverDeliversHoldsNoWaitAndIsStoppedByForce) {
  // An SB without a mixer on channel 3: the program assumes channel 1, so the DSP waits for
  // a channel that never runs and no block ends.
  LineInTest t({SoundBlasterModel::kSb, 0x220, 5, 3, 3});
  ASSERT_EQ(soundCard.dmaChannel, 1);
  const pc::FarPtr before = GetInterruptVector(CardInterruptVector());
  ASSERT_TRUE(StartLineIn());
  const pc::TimeNs start = t.machine().clock().Now();
  EXPECT_FALSE(TakeLineInBlock());
  EXPECT_LT(t.machine().clock().Now() - start, 250 * kNsPerMillisecond);
  StopLineIn();
  EXPECT_LT(t.machine().clock().Now() - start, 600 * kNsPerMillisecond);
  EXPECT_FALSE(lineInMode);
  EXPECT_FALSE(lineIn.stopRequest);
  EXPECT_EQ(GetInterruptVector(CardInterruptVector()), before);
  EXPECT_NE(pc::In(0x21) & 0x20, 0) << "the card's line masked";
  EXPECT_TRUE(t.machine().dma().channel(1).masked);
  EXPECT_FALSE(t.card().dac().Running());
}

TEST(LineIn, TheOutputRegisterComesBackOnlyFromItsOwnSave) {
  {
    // An SB 16 never saves it: an older playback's saved value stays where it is.
    LineInTest t(kSb16);
    WriteMixerRegister(kMixerOutput, 0x00);
    savedOutputRegister = 0x22;
    ASSERT_TRUE(StartLineIn());
    StopLineIn();
    EXPECT_EQ(ReadMixerRegister(kMixerOutput) & 0x22, 0x00);
  }
  {
    // The Pro: 0Eh back, 0Ch left recording from line in.
    LineInTest t(kSbPro);
    WriteMixerRegister(kMixerOutput, 0x00);
    WriteMixerRegister(kMixerInput, 0x00);
    const std::uint8_t before = ReadMixerRegister(kMixerOutput);
    ASSERT_TRUE(StartLineIn());
    EXPECT_TRUE(t.card().mixer()->Stereo());
    StopLineIn();
    EXPECT_EQ(ReadMixerRegister(kMixerOutput), before);
    EXPECT_EQ(ReadMixerRegister(kMixerInput), kInputLineIn);
  }
}

TEST(LineIn, NoCardNoSampling) {
  testing_support::TestMachine t(16u << 20, true, {SoundBlasterModel::kNone, 0x220, 5, 1, 5});
  ResetProgramRecords();
  StartEngine(CardSearch::kNone);
  InitSoundCard();
  EXPECT_FALSE(StartLineIn());
  EXPECT_FALSE(lineInMode);
}

// A signal that never changes.
class SteadyInput : public pc::LineInput {
 public:
  SteadyInput(std::int32_t left, std::int32_t right) : levels_{left, right} {}
  Levels At(pc::TimeNs) override { return levels_; }

 private:
  Levels levels_;
};

TEST(LineIn, TheCardRecordsWhatIsPluggedInThroughItsMixer) {
  struct Case {
    const char* name;
    SoundBlasterConfig card;
    std::uint8_t lineVolume;
    std::uint8_t source;  // register 0Ch after the start
    std::uint8_t first, second;
  };
  // Left +16,384 and right −16,384 at full line volume: bytes 192 and 64, left first. An SB
  // Pro records one source: the microphone's jack is empty. An SB 16 records both together.
  const Case cases[] = {
      {"SbPro", kSbPro, 0xFF, kInputLineIn, 192, 64},
      {"SbProMic", kSbPro, 0xFF, 0x00, 128, 128},
      {"SbProQuieter", kSbPro, 0xDD, kInputLineIn, 168, 87},  // one step down: −4 dB
      {"Sb16", kSb16, 0xFF, 0x00, 192, 64},
      {"SbMono", kSb, 0x00, 0x00, 128, 128},  // the sides' mean
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineInTest t(c.card);
    t.card().PlugLineIn(std::make_shared<SteadyInput>(16384, -16384));
    if (soundCard.proPresent) WriteMixerRegister(kMixerLineIn, c.lineVolume);
    ASSERT_TRUE(StartLineIn());
    if (soundCard.proPresent) WriteMixerRegister(kMixerInput, c.source);
    ASSERT_TRUE(TakeLineInBlock());
    ASSERT_TRUE(TakeLineInBlock());
    EXPECT_NEAR(lineInBlock.samples[100], c.first, 1);
    EXPECT_NEAR(lineInBlock.samples[101], c.second, 1);
    StopLineIn();
  }
}

// --- The mixer's registers ---

struct MixerCase {
  const char* name;
  SoundBlasterConfig card;
  std::uint8_t masterLeft, masterRight, mic;
  std::uint8_t wroteMaster, wroteMic;         // what WriteMixer writes
  std::uint8_t readLeft, readRight, readMic;  // what ReadMixer gives back
};

// An SB 16 keeps four bits a side and three for the microphone; an SB Pro three a side (its
// unused bit reads 1) and two for the microphone.
const MixerCase kMixerCases[] = {
    {"Sb16", kSb16, 63, 0, 40, 0xF0, 5, 63, 3, 47},
    {"SbPro", kSbPro, 63, 0, 40, 0xF0, 5, 63, 7, 39},
    {"Sb16Middle", kSb16, 32, 31, 63, 0x87, 7, 35, 31, 63},
    {"SbProMiddle", kSbPro, 32, 31, 63, 0x87, 7, 39, 31, 55},
};

TEST(ProMixer, LevelsGoInAsRegisterStepsAndComeBackRounded) {
  for (const MixerCase& c : kMixerCases) {
    SCOPED_TRACE(c.name);
    LineInTest t(c.card);
    settings.mixerLevels = {c.masterLeft, c.masterRight, 12, 8, 4, 0};
    settings.micLevel = c.mic;
    settings.inputSource = kSourceLineIn;
    std::string writes = t.Writes([] { WriteMixer(); });
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "mixer@22 mixer=%02X mixer@04 mixer=32 mixer@2E mixer=10 mixer@0A mixer=%02X "
                  "mixer@0C mixer=06",
                  c.wroteMaster, c.wroteMic);
    EXPECT_EQ(writes, expected);
    settings = Settings{};
    ReadMixer();
    EXPECT_EQ(settings.mixerLevels[0], c.readLeft);
    EXPECT_EQ(settings.mixerLevels[1], c.readRight);
    EXPECT_EQ(settings.micLevel, c.readMic);
    EXPECT_EQ(settings.inputSource, kSourceLineIn);
    EXPECT_EQ(settings.outFilter, 0) << "the switch is not read back";
  }
}

TEST(ProMixer, TheRecordingSourceStaysInTheList) {
  struct Case {
    std::uint8_t reg;
    std::uint8_t source;
  };
  // Bits 1–2: 0 and 2 the microphone, 1 the CD, 3 line in; the filter bits do not count.
  const Case cases[] = {{0x00, 1}, {0x06, 2}, {0x02, 1}, {0x04, 1},
                        {0x26, 2}, {0x0E, 2}, {0xFF, 2}, {0xF9, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    EXPECT_EQ(InputSourceOf(c.reg), c.source);
  }
  LineInTest t(kSb16);
  WriteMixerRegister(kMixerInput, 0xFE);
  ReadMixer();
  EXPECT_EQ(settings.inputSource, kSourceLineIn);
  // A source outside the list is written as the microphone, never as (6 − 1) × 6.
  settings.inputSource = 6;
  WriteMixer();
  EXPECT_EQ(ReadMixerRegister(kMixerInput), 0x00);
}

TEST(ProMixer, WithoutTheMixerNothingIsTouchedAndTheSourceIsValid) {
  LineInTest t(kSb);
  ASSERT_FALSE(soundCard.proPresent);
  settings.inputSource = 0;
  settings.mixerLevels = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(t.Writes([] {
    WriteMixer();
    ReadMixer();
  }),
            "");
  EXPECT_EQ(settings.inputSource, kSourceMic);
  EXPECT_EQ(settings.mixerLevels[5], 6);
}

}  // namespace
