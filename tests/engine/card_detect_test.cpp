// Sound Blaster detection probing the machine's cards, as jumpered.
#include "engine/card_detect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>

#include "app/program.h"
#include "engine/sound_card.h"
#include "foundation/resident.h"
#include "foundation/services.h"
#include "pc/chips/keyboard.h"
#include "pc/machine.h"
#include "pc/program_interface.h"
#include "support/test_machine.h"

namespace {

using pc::SoundBlasterConfig;
using pc::SoundBlasterModel;
using testing_support::TestMachine;

// What detection should leave in soundCard for a given jumpering. The base port is not here
// because it must simply equal the card's own.
struct Expected {
  std::uint8_t irqLine;
  std::uint8_t dmaChannel;
  // Goes with dmaChannel: 0x87 for channel 0, 0x83 for channel 1, 0x82 for channel 3.
  std::uint8_t dmaPagePort;
  // The 16-bit channel less 4, so channel 6 gives 2 and channel 7 gives 3. On an SB 16 that sends
  // its 16-bit data through the 8-bit channel it is 0, and the page port stays at 0x8B.
  std::uint8_t highDma;
  std::uint8_t highDmaPagePort;
  DspVersion version;
  bool proPresent;
  bool sb16Present;
};

struct Case {
  const char* name;
  SoundBlasterConfig card;
  Expected expected;
};

class Detection : public testing::TestWithParam<Case> {};

// Records the interrupt masks, vectors and free memory, runs one detection, then compares both the
// findings and the machine's state with what was there before.
TEST_P(Detection, FindsTheCardAsJumperedAndPutsBackWhatItBorrowed) {
  const Case& c = GetParam();
  TestMachine t(16u << 20, true, c.card);
  pc::Machine& machine = t.machine();
  const std::uint8_t masterMask = pc::In(0x21);
  const std::uint8_t slaveMask = pc::In(0xA1);
  std::array<pc::FarPtr, 5> vectors{};
  const std::array<std::uint8_t, 5> probed = {0x0A, 0x0B, 0x0D, 0x0F, 0x72};
  for (std::size_t i = 0; i < probed.size(); ++i) vectors[i] = GetInterruptVector(probed[i]);
  int loudest = 0;
  // Installed before detection so that whatever its DMA tests play is measured. Each sample is
  // widened to int before abs, because -32768 has no positive counterpart in 16 bits.
  machine.outputMix().SetSink([&loudest](std::span<const std::int16_t> frames) {
    for (const std::int16_t s : frames) loudest = std::max(loudest, std::abs(int{s}));
  });
  // 0xFFFF paragraphs are nearly 1 MB, more than DOS can have free, so the request fails and the
  // value is the size of the largest free block. Nothing is allocated by asking.
  const std::size_t freeBefore = pc::dos::AllocateParagraphs(0xFFFF).value;

  // soundCard is shared by all tests in the process, so it is reset first to keep an earlier
  // case's findings out of this one.
  InitSoundCard();
  ASSERT_TRUE(DetectSoundCard());

  const Expected& e = c.expected;
  EXPECT_TRUE(soundCard.present);
  EXPECT_EQ(soundCard.basePort, c.card.basePort);
  EXPECT_EQ(soundCard.irqLine, e.irqLine);
  EXPECT_EQ(soundCard.dmaChannel, e.dmaChannel);
  EXPECT_EQ(soundCard.dmaPagePort, e.dmaPagePort);
  EXPECT_EQ(soundCard.highDma, e.highDma);
  EXPECT_EQ(soundCard.highDmaPagePort, e.highDmaPagePort);
  EXPECT_EQ(soundCard.dspVersion.major, e.version.major);
  EXPECT_EQ(soundCard.dspVersion.minor, e.version.minor);
  EXPECT_EQ(soundCard.proPresent, e.proPresent);
  EXPECT_EQ(soundCard.sb16Present, e.sb16Present);
  EXPECT_FALSE(dspTimedOut);

  // The DMA tests end with the card's line masked: on "IRQ 2" that is line 9 (the BIOS leaves
  // it open); the cascade stays open.
  EXPECT_EQ(pc::In(0x21), masterMask);
  EXPECT_EQ(pc::In(0xA1), c.card.irq == 2 && e.proPresent ? (slaveMask | 0x02) : slaveMask);
  for (std::size_t i = 0; i < probed.size(); ++i) {
    // The cast makes a failure print the vector as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(GetInterruptVector(probed[i]), vectors[i]) << int(probed[i]);
  }
  // The loudspeaker is on and the card is quiet: no transfer left running, no interrupt owed.
  EXPECT_TRUE(machine.soundBlaster()->dsp().SpeakerOn());
  EXPECT_FALSE(machine.soundBlaster()->dac().Running());
  EXPECT_FALSE(machine.soundBlaster()->InterruptPending());
  // The DMA tests played silence, not what lay at their channels' addresses (the interrupt
  // table), and gave back the memory that held it.
  machine.outputMix().RenderUpTo(machine.clock().Now() + 10 * pc::kNsPerMillisecond);
  machine.outputMix().Flush();
  // A peak of 2 out of 32767 still passes as silence. loudest is read only after the render and
  // flush above, since the sink learns of samples through them.
  EXPECT_LE(loudest, 2);
  EXPECT_EQ(pc::dos::AllocateParagraphs(0xFFFF).value, freeBefore);
}

// For cards without 16-bit DMA the cases repeat dma8 as dma16. On an SB 16 a dma16 below 4 means
// 16-bit data through the 8-bit channel.
SoundBlasterConfig Card(SoundBlasterModel model, std::uint16_t base, int irq, int dma8, int dma16) {
  return SoundBlasterConfig{model, base, irq, dma8, dma16};
}

// highDma and its page keep their defaults (1, 8Bh) on cards without 16-bit DMA; a card
// without the mixer is taken to use channel 1 whatever its jumper says.
INSTANTIATE_TEST_SUITE_P(Cards, Detection,
                         testing::Values(Case{"SbProAt220",
                                              Card(SoundBlasterModel::kSbPro, 0x220, 5, 1, 1),
                                              {5, 1, 0x83, 1, 0x8B, {3, 2}, true, false}},
                                         Case{"Sb16At220",
                                              Card(SoundBlasterModel::kSb16, 0x220, 5, 1, 5),
                                              {5, 1, 0x83, 1, 0x8B, {4, 5}, true, true}},
                                         Case{"Sb16SixteenBitThroughChannel1",
                                              Card(SoundBlasterModel::kSb16, 0x220, 5, 1, 1),
                                              {5, 1, 0x83, 0, 0x8B, {4, 5}, true, true}},
                                         Case{"SbWithoutMixer",
                                              Card(SoundBlasterModel::kSb, 0x220, 7, 1, 1),
                                              {7, 1, 0x83, 1, 0x8B, {1, 5}, false, false}},
                                         Case{"SbOnChannel3IsTakenForChannel1",
                                              Card(SoundBlasterModel::kSb, 0x240, 2, 3, 3),
                                              {2, 1, 0x83, 1, 0x8B, {1, 5}, false, false}},
                                         Case{"Sb20At260",
                                              Card(SoundBlasterModel::kSb20, 0x260, 3, 1, 1),
                                              {3, 1, 0x83, 1, 0x8B, {2, 1}, false, false}},
                                         Case{"SbProAt210Line10Channel0",
                                              Card(SoundBlasterModel::kSbPro, 0x210, 10, 0, 0),
                                              {10, 0, 0x87, 1, 0x8B, {3, 2}, true, false}},
                                         Case{"SbProAt250Line3Channel3",
                                              Card(SoundBlasterModel::kSbPro, 0x250, 3, 3, 3),
                                              {3, 3, 0x82, 1, 0x8B, {3, 2}, true, false}},
                                         Case{"Sb16At230Line2Channels0And6",
                                              Card(SoundBlasterModel::kSb16, 0x230, 2, 0, 6),
                                              {2, 0, 0x87, 2, 0x89, {4, 5}, true, true}},
                                         Case{"Sb16At260Line10Channels3And7",
                                              Card(SoundBlasterModel::kSb16, 0x260, 10, 3, 7),
                                              {10, 3, 0x82, 3, 0x8A, {4, 5}, true, true}},
                                         Case{"Sb16At240Line7SixteenBitThroughChannel3",
                                              Card(SoundBlasterModel::kSb16, 0x240, 7, 3, 3),
                                              {7, 3, 0x82, 0, 0x8B, {4, 5}, true, true}}),
                         [](const testing::TestParamInfo<Case>& info) {
                           // GoogleTest uses this as the test's suffix, so case names must be
                           // unique and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// The bases 0x210 to 0x260 in steps of 0x10 make six attempts, and a failed search leaves basePort
// one step past the last, at 0x270.
TEST(DetectionWithoutCard, SixResetAttemptsOfAtMostATimerTickEach) {
  TestMachine t(16u << 20, true, SoundBlasterConfig{SoundBlasterModel::kNone});
  const pc::TimeNs start = t.machine().clock().Now();
  InitSoundCard();
  EXPECT_FALSE(DetectSoundCard());
  EXPECT_FALSE(soundCard.present);
  EXPECT_FALSE(soundCard.proPresent);
  EXPECT_EQ(soundCard.basePort, 0x270);
  EXPECT_EQ(soundCard.irqLine, 0);
  // Measured on the machine's clock, not the host's: six ticks of about 55 ms allow 330 ms in all.
  EXPECT_LE(t.machine().clock().Now() - start, 6 * 55 * pc::kNsPerMillisecond);
}

TEST(DetectionWithoutCard, TheSb16WithoutWorkingDmaIsDrivenAsAnSbPro) {
  // Channels 5..7 closed for good: the second controller disabled by its command register.
  TestMachine t(16u << 20, true, SoundBlasterConfig{SoundBlasterModel::kSb16, 0x220, 5, 1, 5});
  pc::Out(0xD0, 0x04);
  InitSoundCard();
  ASSERT_TRUE(DetectSoundCard());
  EXPECT_TRUE(soundCard.proPresent);
  EXPECT_FALSE(soundCard.sb16Present);
  // 0 also stands for 16-bit data through the 8-bit channel, so only sb16Present tells the two
  // apart. The DSP version does not help either: it still reads 4.
  EXPECT_EQ(soundCard.highDma, 0);
  EXPECT_EQ(soundCard.dspVersion.major, 4);
}

TEST(DetectionStops, TheProgramWhenTheMixerCardsDmaNeverDeliversWithVector81hBack) {
  TestMachine t(16u << 20, true, SoundBlasterConfig{SoundBlasterModel::kSbPro, 0x220, 5, 1, 1});
  pc::Machine& machine = t.machine();
  t.SetProgram({});
  // A real-mode vector is a 4-byte far pointer at four times its number, so 0x81 lies at 0x204.
  const std::uint32_t vector81 = machine.memory().Read32(4 * kResidentVector);
  pc::Out(0x08, 0x04);  // the first DMA controller disabled: no 8-bit channel ever delivers
  // The exit code is 0 even when detection stops the program; the error line and the untouched
  // text mode are what show the early end.
  EXPECT_EQ(machine.Run(ProgramMain), 0);
  EXPECT_EQ(t.lines(), std::vector<std::string>{kDma8Error});
  EXPECT_EQ(machine.memory().Read32(4 * kResidentVector), vector81);
  EXPECT_EQ(machine.video().Mode(), 3) << "stopped before the panel";

  // With the controller working again, the next start goes all the way.
  pc::Out(0x08, 0x00);
  // Queued before the run because Run returns only once the program has ended, and this key is
  // what makes it leave.
  machine.keyboard().Push(0x1B, pc::scan::kEsc);
  EXPECT_EQ(machine.Run(ProgramMain), 0);
  EXPECT_TRUE(soundCard.proPresent);
  // The lines of both runs add up: one error from the first start, then the exit text of the
  // second.
  EXPECT_EQ(t.lines().size(), 1 + std::size(kExitText));
}

TEST(DetectionBounds, ACardWhoseInterruptNeverComesIsNoCard) {
  // A card on "IRQ 2" drives line 9, which the probe leaves as it finds it: closed here, the
  // card's interrupt never arrives.
  TestMachine t(16u << 20, true, SoundBlasterConfig{SoundBlasterModel::kSb16, 0x220, 2, 1, 5});
  pc::Out(0xA1, 0xFF);
  const pc::TimeNs start = t.machine().clock().Now();
  InitSoundCard();
  EXPECT_FALSE(DetectSoundCard());
  EXPECT_FALSE(soundCard.present);
  EXPECT_EQ(soundCard.irqLine, 0);
  // The wait for the interrupt must give up by itself; the whole search has to end within one
  // second of machine time.
  EXPECT_LT(t.machine().clock().Now() - start, pc::kNsPerSecond);
}

}  // namespace
