// The card devices on the machine's cards: start sequences, the handlers' re-arming and
// reprogramming, the filter request, the stop handshake and the card half of `SbPlusLptDac`.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engine/card_detect.h"
#include "engine/mixer.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "engine/sound_card.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "pc/program_interface.h"
#include "support/card_port_trace.h"
#include "support/mod_file.h"
#include "support/sound_capture.h"
#include "support/test_machine.h"

namespace {

using pc::kNsPerMillisecond;
using pc::kNsPerSecond;
using pc::SoundBlasterConfig;
using pc::SoundBlasterModel;
using testing_support::RunFor;

constexpr SoundBlasterConfig kSb{SoundBlasterModel::kSb, 0x240, 7, 1, 5};
constexpr SoundBlasterConfig kSb20{SoundBlasterModel::kSb20, 0x210, 3, 1, 5};
constexpr SoundBlasterConfig kSbPro{SoundBlasterModel::kSbPro, 0x260, 10, 3, 5};
constexpr SoundBlasterConfig kSb16{SoundBlasterModel::kSb16, 0x220, 5, 1, 5};
constexpr SoundBlasterConfig kSb16Channel6{SoundBlasterModel::kSb16, 0x230, 2, 0, 6};
// 16-bit data through the 8-bit channel.
constexpr SoundBlasterConfig kSb16Through8{SoundBlasterModel::kSb16, 0x220, 5, 1, 1};

// A song of one pattern whose first channel plays a looping sawtooth.
std::vector<std::uint8_t> SongBytes() {
  testing_support::ModFile song;
  song.samples[0].lengthWords = 500;
  song.samples[0].repeatStartWords = 0;
  song.samples[0].repeatLengthWords = 500;
  std::vector<std::uint8_t> bytes = song.Bytes();
  std::uint8_t* cell = bytes.data() + 1084;
  cell[0] = 0x01;  // sample 1, period 428
  cell[1] = 0xAC;
  cell[2] = 0x10;
  return bytes;
}

// A machine with the card, the program's start-up of the engine with detection, the song loaded.
class CardTest {
 public:
  explicit CardTest(const SoundBlasterConfig& card) : t_(16u << 20, true, card) {
    // The DAC's own levels are heard, not the mixer's power-on volumes.
    testing_support::MixerWideOpen(t_.machine());
    ResetProgramRecords();
    StartEngine(CardSearch::kNone);
    InitSoundCard();
    EXPECT_TRUE(DetectSoundCard());
    t_.root().Write("SONG.MOD", SongBytes());
    LoadModule("C:\\SONG.MOD");
    EXPECT_EQ(loadError, 0);
    ScanSong();
  }
  ~CardTest() {
    if (playing) StopPlayback();
    FreeModule();
    InitSoundCard();
    InitSequencer();
  }
  CardTest(const CardTest&) = delete;
  CardTest& operator=(const CardTest&) = delete;

  pc::Machine& machine() { return t_.machine(); }
  pc::SoundBlaster& card() { return *t_.machine().soundBlaster(); }
  // The BIOS's timer tick, with its end of interrupt, out of the traces.
  void QuietTimer() { pc::Out(0x21, static_cast<std::uint8_t>(pc::In(0x21) | 0x01)); }

  void Start(std::uint8_t device, std::uint16_t rate = 18000) {
    settings.playDevice = device;
    settings.mixingRate = rate;
    StartPlayback();
  }

  // The port writes of `operation` (testing_support::CardPortWrites).
  std::string Writes(const std::function<void()>& operation) {
    return testing_support::CardPortWrites(machine(), soundCard.basePort, operation);
  }

  // The writes of the card's next interrupt (and of whatever the machine does with it).
  std::string NextInterrupt() {
    const std::uint32_t ticks = sequencer.tickCount;
    return Writes([&] {
      while (sequencer.tickCount == ticks) machine().Halt();
    });
  }

 private:
  testing_support::TestMachine t_;
};

struct SequenceCase {
  const char* name;
  SoundBlasterConfig card;
  std::uint8_t device;
  const char* start;  // StartPlayback at 18,000 Hz, after its own DSP reset on an SB 16
  const char* first;  // the first interrupt: acknowledge, reprogram, re-arm, mix
  const char* next;   // the second
};

// 18,000 Hz requested: 363 frames a block (L = 362 = 16Ah) at time constant 201 (C9h), or 357
// (L = 356 = 164h, 2L + 1 = 713 = 2C9h) at 200 (C8h) and, for the Pro's doubled stereo, 228.
const SequenceCase kSequences[] = {
    {"SoundBlaster", kSb, SoundBlaster,
     "mask8=05 ff mode8=59 addr addr count=D5 count=02 page mask8=01 14 6A 01",
     "mask8=05 ff mode8=59 addr addr count=D5 count=02 page mask8=01 40 C9 14 6A 01 eoi",
     "14 6A 01 eoi"},
    {"SoundBlaster20", kSb20, SoundBlaster20,
     "48 64 01 mask8=05 ff mode8=59 addr addr count=C9 count=02 page mask8=01 91",
     "mask8=05 ff mode8=59 addr addr count=C9 count=02 page mask8=01 40 C8 48 64 01 91 eoi",
     "91 eoi"},
    {"SoundBlaster20OnSb16", kSb16, SoundBlaster20,
     "reset=1 reset=0 C6 00 6A 01 mask8=05 ff mode8=59 addr addr count=D5 count=02 page mask8=01",
     "reset=1 reset=0 40 C9 C6 00 6A 01 mask8=05 ff mode8=59 addr addr count=D5 count=02 page "
     "mask8=01 eoi",
     "eoi"},
    // The Pro on line 10: its ends of interrupt go to both controllers.
    {"SoundBlasterPro", kSbPro, SoundBlasterPro,
     "mixer@0E mixer@0E mixer=22 48 C9 02 mask8=07 ff mode8=5B addr addr count=93 count=05 page "
     "mask8=03 91",
     "mask8=07 ff mode8=5B addr addr count=93 count=05 page mask8=03 40 E4 48 C9 02 91 eoi2 eoi",
     "91 eoi2 eoi"},
    // On an SB 16 the Pro's stereo is the 8-bit stereo mode: mixer register 0Eh stays untouched.
    {"SoundBlasterProOnSb16", kSb16, SoundBlasterPro,
     "reset=1 reset=0 C6 20 D5 02 mask8=05 ff mode8=59 addr addr count=AB count=05 page mask8=01",
     "reset=1 reset=0 mask8=05 ff mode8=59 addr addr count=AB count=05 page mask8=01 40 C9 C6 "
     "20 D5 02 eoi",
     "eoi"},
    {"Sb16Mono", kSb16, Sb16Mono,
     "reset=1 reset=0 mask16=05 ff mode16=59 addr addr count=D5 count=02 page mask16=01 B6 10 "
     "6A 01",
     "reset=1 reset=0 mask16=05 ff mode16=59 addr addr count=D5 count=02 page mask16=01 40 C9 B6 "
     "10 6A 01 eoi",
     "eoi"},
    // 4 × 363 − 1 = 1451 = 5ABh words over both blocks.
    {"Sb16Stereo", kSb16, Sb16Stereo,
     "reset=1 reset=0 mask16=05 ff mode16=59 addr addr count=AB count=05 page mask16=01 B6 30 "
     "D5 02",
     "reset=1 reset=0 mask16=05 ff mode16=59 addr addr count=AB count=05 page mask16=01 40 C9 B6 "
     "30 D5 02 eoi",
     "eoi"},
    // "IRQ 2" is line 9: the BIOS ends it at the second controller before line 2's handler runs.
    {"Sb16StereoOnChannel6", kSb16Channel6, Sb16Stereo,
     "reset=1 reset=0 mask16=06 ff mode16=5A addr addr count=AB count=05 page mask16=02 B6 30 "
     "D5 02",
     "eoi2 reset=1 reset=0 mask16=06 ff mode16=5A addr addr count=AB count=05 page mask16=02 40 "
     "C9 B6 30 D5 02 eoi",
     "eoi2 eoi"},
    // Through the 8-bit channel the count is in bytes: 2 × 1452 − 1 = 2903 = B57h.
    {"Sb16StereoThrough8", kSb16Through8, Sb16Stereo,
     "reset=1 reset=0 mask8=05 ff mode8=59 addr addr count=57 count=0B page mask8=01 B6 30 D5 02",
     "reset=1 reset=0 mask8=05 ff mode8=59 addr addr count=57 count=0B page mask8=01 40 C9 B6 30 "
     "D5 02 eoi",
     "eoi"},
};

class CardSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(CardSequence, StartsReprogramsAtItsFirstInterruptAndReArms) {
  const SequenceCase& c = GetParam();
  CardTest t(c.card);
  t.QuietTimer();
  settings.playDevice = c.device;
  settings.mixingRate = 18000;
  const std::string start = t.Writes(StartPlayback);
  // StartDevice resets an SB 16 before every device; the sequences follow that reset.
  const std::string sb16Reset = "reset=1 reset=0 ";
  const bool sb16 = c.card.model == SoundBlasterModel::kSb16;
  ASSERT_EQ(start.rfind(sb16Reset, 0) == 0, sb16) << start;
  EXPECT_EQ(start.substr(sb16 ? sb16Reset.size() : 0), c.start);
  EXPECT_TRUE(playback.cardDevice);
  EXPECT_EQ(t.NextInterrupt(), c.first);
  EXPECT_FALSE(playback.reprogramCard);
  EXPECT_EQ(t.NextInterrupt(), c.next);
  const std::uint32_t expectedRate = c.device == SoundBlaster20 && !sb16    ? 17857
                                     : c.device == SoundBlasterPro && !sb16 ? 35714
                                                                            : 18181;
  EXPECT_EQ(t.card().dac().TickRateHz(), expectedRate);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardSequence, testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CardSequence, Sb16StereoProgramsChannel5ThroughItsOwnPortsAndPage) {
  CardTest t(kSb16);
  pc::Machine& machine = t.machine();
  machine.ports().StartTrace();
  t.Start(Sb16Stereo);
  machine.ports().StopTrace();
  std::vector<std::pair<std::uint16_t, std::uint8_t>> dma;
  for (const auto& a : machine.ports().Trace()) {
    if (a.write && ((a.port >= 0xC0 && a.port < 0xE0) || a.port == 0x8B)) {
      dma.emplace_back(a.port, a.value);
    }
  }
  const std::uint32_t words = soundBuffer.outputAreaAddress / 2;
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected = {
      {0xD4, 0x05},
      {0xD8, 0x00},
      {0xD6, 0x59},
      {0xC4, static_cast<std::uint8_t>(words)},
      {0xC4, static_cast<std::uint8_t>(words >> 8)},
      {0xC6, 0xAB},
      {0xC6, 0x05},
      {0x8B, static_cast<std::uint8_t>(soundBuffer.outputAreaAddress / 131072 * 2)},
      {0xD4, 0x01}};
  EXPECT_EQ(dma, expected);
  EXPECT_EQ(machine.dma().channel(5).count, 4 * playback.framesPerTick - 1);
}

struct PlayCase {
  const char* name;
  SoundBlasterConfig card;
  std::uint8_t device;
};

class CardPlay : public testing::TestWithParam<PlayCase> {};

// Fifty blocks a second, each with its interrupt; the stop puts back what the start took.
TEST_P(CardPlay, PlaysABlockAnInterruptAndStopsWithTheHandshake) {
  const PlayCase& c = GetParam();
  CardTest t(c.card);
  pc::Machine& machine = t.machine();
  testing_support::SpeakerCapture capture(machine.outputMix());
  const std::uint8_t vector = CardInterruptVector();
  const pc::FarPtr before = pc::dos::GetVector(vector);
  const std::uint8_t masterMask = pc::In(0x21);
  const std::uint8_t slaveMask = pc::In(0xA1);
  t.Start(c.device);
  EXPECT_NE(pc::dos::GetVector(vector), before);
  RunFor(machine, kNsPerSecond);
  EXPECT_NEAR(sequencer.tickCount, 50, 2);
  ASSERT_GE(capture.RenderUpTo(machine.clock().Now()), 48000u);
  double sum = 0;
  for (std::size_t f = 24000; f < 48000; ++f) sum += std::abs(capture.Left(f));
  EXPECT_GT(sum / 24000, 1000) << "the song's first channel is heard on the left";

  StopPlayback();
  EXPECT_TRUE(stopAcknowledged);
  EXPECT_FALSE(stopRequest);
  EXPECT_FALSE(dspTimedOut);
  EXPECT_EQ(pc::dos::GetVector(vector), before);
  const bool highDma = (c.device == Sb16Mono || c.device == Sb16Stereo) && soundCard.highDma != 0;
  EXPECT_TRUE(machine.dma().channel(highDma ? 4 + soundCard.highDma : soundCard.dmaChannel).masked);
  // The card's line closed again; line 10's cascade stays open, as the unmask left it.
  if (soundCard.irqLine == 10) {
    EXPECT_EQ(pc::In(0xA1), slaveMask | 0x04);
    EXPECT_EQ(pc::In(0x21), masterMask & ~0x04);
  } else {
    EXPECT_EQ(pc::In(0x21), masterMask);
    EXPECT_EQ(pc::In(0xA1), slaveMask);
  }
  const std::uint32_t ticks = sequencer.tickCount;
  RunFor(machine, 200 * kNsPerMillisecond);
  EXPECT_EQ(sequencer.tickCount, ticks) << "the card is silent";
  EXPECT_FALSE(t.card().InterruptPending());
}

INSTANTIATE_TEST_SUITE_P(Cards, CardPlay,
                         testing::Values(PlayCase{"SbOnSb", kSb, SoundBlaster},
                                         PlayCase{"SbOnSb16", kSb16, SoundBlaster},
                                         PlayCase{"Sb20", kSb20, SoundBlaster20},
                                         PlayCase{"Sb20OnPro", kSbPro, SoundBlaster20},
                                         PlayCase{"Sb20OnSb16", kSb16Channel6, SoundBlaster20},
                                         PlayCase{"ProOnLine10", kSbPro, SoundBlasterPro},
                                         PlayCase{"ProOnSb16", kSb16, SoundBlasterPro},
                                         PlayCase{"Sb16Mono", kSb16Channel6, Sb16Mono},
                                         PlayCase{"Sb16MonoThrough8", kSb16Through8, Sb16Mono},
                                         PlayCase{"Sb16Stereo", kSb16, Sb16Stereo}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CardPlay, ARateChangeReprogramsRateAndDmaAtTheNextInterrupt) {
  CardTest t(kSb16);
  t.Start(Sb16Stereo);
  RunFor(t.machine(), 100 * kNsPerMillisecond);
  t.QuietTimer();
  SetMixingRate(44100);  // time constant 233 (E9h): 43,478 Hz, 869 frames, L = 1737 = 6C9h
  EXPECT_TRUE(playback.reprogramCard);
  EXPECT_EQ(t.NextInterrupt(),
            "reset=1 reset=0 mask16=05 ff mode16=59 addr addr count=93 count=0D page mask16=01 40 "
            "E9 B6 30 C9 06 eoi");
  EXPECT_EQ(t.card().dac().TickRateHz(), 43478u);
  const std::uint32_t ticks = sequencer.tickCount;
  RunFor(t.machine(), kNsPerSecond);
  EXPECT_NEAR(sequencer.tickCount - ticks, 50, 1);
  // A rate that keeps the time constant leaves the card alone.
  SetMixingRate(44099);
  EXPECT_FALSE(playback.reprogramCard);
}

TEST(CardFilter, AMonoDeviceLeavesTheRequestToAStereoOrSb16Device) {
  CardTest t(kSbPro);
  pc::SbMixer& mixer = *t.card().mixer();
  t.Start(SoundBlaster);
  const bool filter = mixer.FilterOn();
  filterToggleRequest = true;
  RunFor(t.machine(), 200 * kNsPerMillisecond);
  EXPECT_TRUE(filterToggleRequest);
  EXPECT_EQ(mixer.FilterOn(), filter);

  t.QuietTimer();
  settings.outFilter = 1;
  settings.playDevice = SoundBlasterPro;
  StartDevice();
  EXPECT_TRUE(mixer.FilterOn());
  // The request applies the switch: a request left over from the mono device changes nothing.
  EXPECT_EQ(t.NextInterrupt().rfind("mixer@0E mixer@0E mixer=", 0), 0u) << "read, set, write";
  EXPECT_FALSE(filterToggleRequest);
  EXPECT_TRUE(mixer.FilterOn());
  // Two changes of the switch before the next interrupt end as the switch says.
  settings.outFilter = 0;
  filterToggleRequest = true;
  settings.outFilter = 1;
  filterToggleRequest = true;
  t.NextInterrupt();
  EXPECT_TRUE(mixer.FilterOn());
  EXPECT_TRUE(mixer.Stereo());
  settings.outFilter = 0;
  filterToggleRequest = true;
  t.NextInterrupt();
  EXPECT_FALSE(mixer.FilterOn());
  EXPECT_TRUE(mixer.Stereo());

  // A new start forgets a request that no device served.
  settings.playDevice = SoundBlaster;
  StartDevice();
  filterToggleRequest = true;
  StartPlayback();
  EXPECT_FALSE(filterToggleRequest);
}

TEST(CardStop, TheProPutsTheOutputRegisterBackAndAnSb16DeviceLeavesItAlone) {
  {
    CardTest t(kSbPro);
    WriteMixerRegister(0x0E, 0x00);
    const std::uint8_t before = ReadMixerRegister(0x0E);
    t.Start(SoundBlasterPro);
    EXPECT_TRUE(t.card().mixer()->Stereo());
    RunFor(t.machine(), 100 * kNsPerMillisecond);
    StopPlayback();
    EXPECT_EQ(ReadMixerRegister(0x0E), before);
    EXPECT_FALSE(t.card().mixer()->Stereo());
  }
  CardTest t(kSb16);
  WriteMixerRegister(0x0E, 0x20);
  t.Start(Sb16Stereo);
  RunFor(t.machine(), 100 * kNsPerMillisecond);
  settings.playDevice = Sb16Mono;
  const std::string teardown = t.Writes(StartDevice);
  EXPECT_EQ(teardown.find("mixer"), std::string::npos) << teardown;
  EXPECT_EQ(ReadMixerRegister(0x0E) & 0x22, 0x20);
}

TEST(SbPlusLptDac, EachFrameSendsTheSecondByteThroughTheDspAndTheFirstToBothPorts) {
  CardTest t(kSb20);
  t.Start(SbPlusLptDac);
  RunFor(t.machine(), kNsPerMillisecond);
  soundBuffer.outputArea[mixer.readPosition] = 0x12;      // channels 2 + 3
  soundBuffer.outputArea[mixer.readPosition + 1] = 0x9A;  // channels 1 + 4
  std::vector<std::int16_t> heard;
  t.card().tap().SetSink(
      [&heard](pc::TimeNs, std::span<const std::int16_t> frame) { heard.push_back(frame[0]); });
  EXPECT_EQ(t.Writes([&] { t.machine().Halt(); }), "10 9A 378=12 278=12 eoi");
  t.card().tap().SetSink(nullptr);
  EXPECT_EQ(heard, std::vector<std::int16_t>{0x9A}) << "the card's DAC plays the byte";
}

}  // namespace
