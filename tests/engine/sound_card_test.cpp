// The program's card access driving the machine's cards: masks, DMA programming, blocks played
// with an interrupt at each end, the mixer's output register, and the bounds of every wait.
#include "engine/sound_card.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/services.h"
#include "foundation/settings.h"
#include "pc/machine.h"
#include "pc/program_interface.h"
#include "support/sound_capture.h"
#include "support/test_machine.h"

namespace {

using pc::SoundBlasterConfig;
using pc::SoundBlasterModel;
using testing_support::RunFor;
using testing_support::SpeakerCapture;
using testing_support::TestMachine;

// The facts detection would find for `card`.
void Know(const SoundBlasterConfig& card) {
  InitSoundCard();
  soundCard.basePort = card.basePort;
  soundCard.irqLine = static_cast<std::uint8_t>(card.irq);
  soundCard.dmaChannel = static_cast<std::uint8_t>(card.dma8);
  soundCard.dmaPagePort = card.dma8 == 0 ? 0x87 : card.dma8 == 1 ? 0x83 : 0x82;
  const bool sb16 = card.model == SoundBlasterModel::kSb16;
  soundCard.highDma = static_cast<std::uint8_t>(sb16 && card.dma16 >= 5 ? card.dma16 - 4 : 0);
  soundCard.highDmaPagePort = card.dma16 == 6 ? 0x89 : card.dma16 == 7 ? 0x8A : 0x8B;
  soundCard.present = true;
  soundCard.proPresent = card.model == SoundBlasterModel::kSbPro || sb16;
  soundCard.sb16Present = sb16;
}

TEST(CardIrqMasks, EachLineAtItsControllerAndTheCascadeLeftAloneWhenMasking) {
  struct Case {
    int line;
    std::uint8_t masterOpen, slaveOpen;      // after UnmaskCardIrq from all masked
    std::uint8_t masterClosed, slaveClosed;  // after MaskCardIrq
  };
  const Case cases[] = {
      {3, 0xF7, 0xFF, 0xFF, 0xFF},
      {5, 0xDF, 0xFF, 0xFF, 0xFF},
      {7, 0x7F, 0xFF, 0xFF, 0xFF},
      {10, 0xFB, 0xFB, 0xFB, 0xFF},
      // "IRQ 2" is line 9 behind the cascade on an AT.
      {2, 0xFB, 0xFD, 0xFB, 0xFF},
      {0, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  TestMachine t;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    soundCard.irqLine = static_cast<std::uint8_t>(c.line);
    pc::Out(0x21, 0xFF);
    pc::Out(0xA1, 0xFF);
    UnmaskCardIrq();
    EXPECT_EQ(pc::In(0x21), c.masterOpen);
    EXPECT_EQ(pc::In(0xA1), c.slaveOpen);
    pc::Cli();
    MaskCardIrq();
    EXPECT_FALSE(pc::InterruptsEnabled()) << "the caller's interrupt flag is kept";
    pc::Sti();
    EXPECT_EQ(pc::In(0x21), c.masterClosed);
    EXPECT_EQ(pc::In(0xA1), c.slaveClosed);
  }
}

TEST(CardIrqMasks, LinesBehindTheCascadeKeepWorkingAfterLine10IsMasked) {
  TestMachine t;
  soundCard.irqLine = 10;
  UnmaskCardIrq();
  MaskCardIrq();
  static int seen = 0;
  seen = 0;
  SetInterruptHandler(0x74, [] {
    ++seen;
    pc::Out(0xA0, 0x20);
    pc::Out(0x20, 0x20);
  });
  pc::Out(0xA1, static_cast<std::uint8_t>(pc::In(0xA1) & ~0x10));  // line 12 open
  t.machine().RaiseIrq(12);
  t.machine().RaiseIrq(10);
  pc::In(0x21);  // a delivery point
  EXPECT_EQ(seen, 1);
}

TEST(CardDma, ProgrammingReadsBackFromTheControllers) {
  TestMachine t;
  pc::Machine& machine = t.machine();
  Know(SoundBlasterConfig{SoundBlasterModel::kSb16, 0x220, 5, 1, 5});
  // Sb16Stereo at 18,181 Hz: 363 frames of two words a block, the transfer spans two blocks.
  constexpr std::uint32_t kArea = 0x2A5F0;
  machine.ports().StartTrace();
  ProgramDma16(kArea, 2 * 363);
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
  for (const auto& access : machine.ports().Trace()) writes.emplace_back(access.port, access.value);
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected = {
      {0xD4, 0x05}, {0xD8, 0x00}, {0xD6, 0x59}, {0xC4, 0xF8}, {0xC4, 0x52},
      {0xC6, 0xAB}, {0xC6, 0x05}, {0x8B, 0x02}, {0xD4, 0x01}};
  EXPECT_EQ(writes, expected) << "count 4 × 363 − 1 = 1451 = 5ABh words";
  const pc::Dma::Channel& five = machine.dma().channel(5);
  EXPECT_EQ(five.baseAddress, 0x52F8);
  EXPECT_EQ(five.count, 1451);
  EXPECT_FALSE(five.masked);

  machine.ports().StartTrace();
  ProgramDma8(kArea, 363);
  writes.clear();
  for (const auto& access : machine.ports().Trace()) writes.emplace_back(access.port, access.value);
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected8 = {
      {0x0A, 0x05}, {0x0C, 0x00}, {0x0B, 0x59}, {0x02, 0xF0}, {0x02, 0xA5},
      {0x03, 0xD5}, {0x03, 0x02}, {0x83, 0x02}, {0x0A, 0x01}};
  EXPECT_EQ(writes, expected8);
  EXPECT_EQ(machine.dma().channel(1).count, 725);
  EXPECT_EQ(machine.dma().Page(1), 0x02);
}

// The tests' card handler: acknowledges the card and the controllers, then runs `rearm`.
struct HandlerLog {
  std::vector<pc::TimeNs> times;
  std::uint16_t acknowledgePort = 0;
  std::function<void()> rearm;
};
HandlerLog& Log() {
  static HandlerLog log;
  return log;
}
void CardHandler() {
  Log().times.push_back(pc::CurrentMachine().clock().Now());
  pc::In(Log().acknowledgePort);
  if (Log().rearm) Log().rearm();
  AcknowledgeCardInterrupt();
}
void InstallHandler(std::uint16_t acknowledgePort, std::function<void()> rearm) {
  Log() = HandlerLog{{}, acknowledgePort, std::move(rearm)};
  SetInterruptHandler(CardInterruptVector(), CardHandler);
  UnmaskCardIrq();
}

// The samples the card's DAC plays, as it plays them.
struct CardTap {
  explicit CardTap(pc::Machine& machine) {
    machine.soundBlaster()->tap().SetSink([this](pc::TimeNs, std::span<const std::int16_t> frame) {
      samples.insert(samples.end(), frame.begin(), frame.end());
    });
  }
  std::vector<std::int16_t> samples;
};

TEST(CardPlayback, SingleCycleBlocksOfTheFirstCardEndWithAnInterruptEach) {
  const SoundBlasterConfig card{SoundBlasterModel::kSb, 0x240, 7, 3, 3};
  TestMachine t(16u << 20, true, card);
  pc::Machine& machine = t.machine();
  Know(card);
  // The DAC's levels as they reach the amplifier, before its coupling.
  machine.outputMix().SetAcCoupling(false);
  SpeakerCapture capture(machine.outputMix());
  CardTap tap(machine);
  const std::vector<std::int16_t>& tapped = tap.samples;

  // Two blocks of 100 bytes, A a rising ramp and B a falling one, played at 10,000 Hz.
  constexpr std::uint32_t kArea = 0x31000;
  for (int i = 0; i < 100; ++i) {
    machine.memory().Write8(kArea + i, static_cast<std::uint8_t>(28 + 2 * i));
    machine.memory().Write8(kArea + 100 + i, static_cast<std::uint8_t>(227 - 2 * i));
  }
  ASSERT_TRUE(DspReset());
  DspWrite(0xD1);
  ProgramDma8(kArea, 100);
  DspWrite(0x40);
  DspWrite(156);  // 100 µs a sample
  InstallHandler(soundCard.ReadStatusPort(), [] {
    DspWrite(0x14);
    DspWrite(99);
    DspWrite(0);
  });
  DspWrite(0x14);
  DspWrite(99);
  DspWrite(0);
  const pc::TimeNs start = machine.clock().Now() - pc::Machine::kPortAccessNs;
  RunFor(machine, 31 * pc::kNsPerMillisecond);

  ASSERT_EQ(Log().times.size(), 3u);
  EXPECT_EQ(Log().times[0], start + 10 * pc::kNsPerMillisecond);
  // Each block starts when the handler's command arrives: the block, plus the acknowledge and
  // the three polled writes (two port accesses each).
  for (std::size_t i = 1; i < Log().times.size(); ++i) {
    EXPECT_EQ(Log().times[i] - Log().times[i - 1], 10 * pc::kNsPerMillisecond + 6'000);
  }
  ASSERT_GE(tapped.size(), 300u);
  for (int i = 0; i < 300; ++i) {
    const int k = i % 200;
    ASSERT_EQ(tapped[i], k < 100 ? 28 + 2 * k : 227 - 2 * (k - 100)) << i;
  }
  // Sample 50 (byte 128 + 0) sounds from 5 ms to 5.1 ms after the start, on both sides.
  capture.RenderUpTo(machine.clock().Now());
  const std::size_t frame = static_cast<std::size_t>((start + 5'050'000) * 48 / 1'000'000);
  EXPECT_EQ(capture.Left(frame), 0);
  const std::size_t frame60 = static_cast<std::size_t>((start + 6'050'000) * 48 / 1'000'000);
  EXPECT_EQ(capture.Left(frame60), (148 - 128) * 256);
  EXPECT_EQ(capture.Right(frame60), (148 - 128) * 256);
}

TEST(CardPlayback, AutoInitialisedSixteenBitStereoKeepsExactTime) {
  const SoundBlasterConfig card{SoundBlasterModel::kSb16, 0x220, 10, 1, 6};
  TestMachine t(16u << 20, true, card);
  pc::Machine& machine = t.machine();
  testing_support::MixerWideOpen(machine);
  Know(card);
  // The DAC's levels as they reach the amplifier, before its coupling.
  machine.outputMix().SetAcCoupling(false);
  SpeakerCapture capture(machine.outputMix());
  CardTap tap(machine);
  const std::vector<std::int16_t>& tapped = tap.samples;
  // Blocks of 441 frames at 22,050 Hz: exactly 20 ms each, however the ticks fall.
  constexpr std::uint32_t kArea = 0x40000;
  constexpr int kFrames = 441;
  for (int i = 0; i < 2 * kFrames; ++i) {
    machine.memory().Write16(kArea + 4 * i, static_cast<std::uint16_t>(i * 37));
    machine.memory().Write16(kArea + 4 * i + 2, static_cast<std::uint16_t>(-i * 11));
  }
  ASSERT_TRUE(DspReset());
  InstallHandler(soundCard.Acknowledge16Port(), nullptr);
  ProgramDma16(kArea, 2 * kFrames);
  DspWrite(0x41);
  DspWrite(22050 >> 8);
  DspWrite(22050 & 0xFF);
  DspWrite(0xB6);
  DspWrite(0x30);
  DspWrite((2 * kFrames - 1) & 0xFF);
  DspWrite((2 * kFrames - 1) >> 8);
  const pc::TimeNs start = machine.clock().Now() - pc::Machine::kPortAccessNs;
  RunFor(machine, 10 * 20 * pc::kNsPerMillisecond + pc::kNsPerMillisecond);

  ASSERT_EQ(Log().times.size(), 10u);
  for (std::size_t i = 0; i < Log().times.size(); ++i) {
    EXPECT_EQ(Log().times[i], start + static_cast<pc::TimeNs>(i + 1) * 20 * pc::kNsPerMillisecond);
  }
  ASSERT_GE(tapped.size(), 2u * 10 * kFrames);
  for (int f = 0; f < 10 * kFrames; ++f) {
    const int i = f % (2 * kFrames);
    ASSERT_EQ(tapped[2 * f], static_cast<std::int16_t>(i * 37)) << f;
    ASSERT_EQ(tapped[2 * f + 1], static_cast<std::int16_t>(-i * 11)) << f;
  }
  // Frame 300 of block A: a frame lasts 45.35 µs, so the speakers' frame in its middle sees
  // it alone.
  capture.RenderUpTo(machine.clock().Now());
  const pc::TimeNs middle = start + (300 * pc::kNsPerSecond + pc::kNsPerSecond / 2) / 22050;
  const auto at = static_cast<std::size_t>(middle * 48'000 / pc::kNsPerSecond);
  EXPECT_EQ(capture.Left(at), static_cast<std::int16_t>(300 * 37));
  EXPECT_EQ(capture.Right(at), static_cast<std::int16_t>(-300 * 11));
  EXPECT_EQ(machine.soundBlaster()->tap().rateHz(), 22050);
}

TEST(CardPlayback, SbProStereoPlaysItsFirstByteOnTheRight) {
  const SoundBlasterConfig card{SoundBlasterModel::kSbPro, 0x220, 5, 1, 1};
  TestMachine t(16u << 20, true, card);
  pc::Machine& machine = t.machine();
  testing_support::MixerWideOpen(machine);
  Know(card);
  // The DAC's levels as they reach the amplifier, before its coupling.
  machine.outputMix().SetAcCoupling(false);
  SpeakerCapture capture(machine.outputMix());
  constexpr std::uint32_t kArea = 0x50000;
  for (int i = 0; i < 400; i += 2) {
    machine.memory().Write8(kArea + i, 0x40);      // first of each pair
    machine.memory().Write8(kArea + i + 1, 0xC0);  // second
  }
  ASSERT_TRUE(DspReset());
  DspWrite(0xD1);
  settings.outFilter = 0;
  SetStereoOutput();
  EXPECT_TRUE(machine.soundBlaster()->mixer()->Stereo());
  EXPECT_FALSE(machine.soundBlaster()->mixer()->FilterOn());
  ProgramDma8(kArea, 200);
  DspWrite(0x40);
  DspWrite(206);  // 20,000 bytes a second, 10,000 frames
  DspWrite(0x48);
  DspWrite(199);
  DspWrite(0);
  InstallHandler(soundCard.ReadStatusPort(), [] { DspWrite(0x91); });
  DspWrite(0x91);
  RunFor(machine, 50 * pc::kNsPerMillisecond);
  EXPECT_EQ(Log().times.size(), 4u);  // a block every 10 ms, plus the re-arms
  capture.RenderUpTo(machine.clock().Now());
  const std::size_t frame = capture.frames() - 10;
  EXPECT_EQ(capture.Left(frame), (0xC0 - 128) * 256);
  EXPECT_EQ(capture.Right(frame), (0x40 - 128) * 256);
}

TEST(CardMixer, OutputRegisterIsSavedSetAppliedAndRestored) {
  for (const SoundBlasterModel model : {SoundBlasterModel::kSbPro, SoundBlasterModel::kSb16}) {
    const SoundBlasterConfig card{model, 0x220, 5, 1, 5};
    TestMachine t(16u << 20, true, card);
    pc::SbMixer& mixer = *t.machine().soundBlaster()->mixer();
    Know(card);
    WriteMixerRegister(0x0E, 0x00);
    settings.outFilter = 1;
    SetStereoOutput();
    EXPECT_EQ(savedOutputRegister, 0x11) << "unused bits read 1";
    EXPECT_TRUE(mixer.Stereo());
    EXPECT_TRUE(mixer.FilterOn());
    settings.outFilter = 0;
    ApplyOutputFilter();
    EXPECT_FALSE(mixer.FilterOn());
    ApplyOutputFilter();
    EXPECT_FALSE(mixer.FilterOn()) << "applied, not flipped";
    EXPECT_TRUE(mixer.Stereo());
    RestoreOutputRegister();
    EXPECT_FALSE(mixer.Stereo());
    EXPECT_TRUE(mixer.FilterOn());
  }
}

TEST(CardBounds, WaitsOnACardThatNeverAnswersEnd) {
  // A DSP held in reset takes nothing and says nothing.
  const SoundBlasterConfig card{SoundBlasterModel::kSb16, 0x220, 5, 1, 5};
  TestMachine t(16u << 20, true, card);
  pc::Machine& machine = t.machine();
  Know(card);
  pc::Out(soundCard.ResetPort(), 1);
  pc::TimeNs start = machine.clock().Now();
  DspWrite(0xE1);
  EXPECT_TRUE(dspTimedOut);
  EXPECT_LE(machine.clock().Now() - start, 2 * kDspWritePolls * pc::kNsPerMicrosecond);
  dspTimedOut = false;
  EXPECT_EQ(DspRead(), 0);
  EXPECT_TRUE(dspTimedOut);

  // No card at all at the base: the reset gives up after its hundred bytes.
  soundCard.basePort = 0x250;
  EXPECT_FALSE(DspReset());

  // A stop nobody acknowledges: the card is silenced by force within a few timer ticks.
  soundCard.basePort = 0x220;
  ASSERT_TRUE(DspReset());
  ProgramDma8(0x30000, 100);
  DspWrite(0xC6);
  DspWrite(0x00);
  DspWrite(99);
  DspWrite(0);
  EXPECT_TRUE(machine.soundBlaster()->dac().Running());
  start = machine.clock().Now();
  StopCard();
  EXPECT_FALSE(stopRequest);
  EXPECT_FALSE(machine.soundBlaster()->dac().Running());
  EXPECT_TRUE(machine.dma().channel(1).masked);
  EXPECT_LE(machine.clock().Now() - start, 5 * 55 * pc::kNsPerMillisecond);
  // The same with interrupts off, where no timer tick counts.
  pc::Cli();
  StopCard();
  pc::Sti();
  EXPECT_FALSE(stopRequest);
}

TEST(CardBounds, AStopAcknowledgedByTheHandlerReturnsAtTheNextBlock) {
  const SoundBlasterConfig card{SoundBlasterModel::kSb16, 0x220, 5, 1, 5};
  TestMachine t(16u << 20, true, card);
  pc::Machine& machine = t.machine();
  Know(card);
  ASSERT_TRUE(DspReset());
  InstallHandler(soundCard.ReadStatusPort(), [] {
    if (stopRequest) {
      stopRequest = false;
      stopAcknowledged = true;
    }
  });
  ProgramDma8(0x30000, 100);
  DspWrite(0x40);
  DspWrite(156);
  DspWrite(0xC6);
  DspWrite(0x00);
  DspWrite(99);
  DspWrite(0);
  RunFor(machine, 25 * pc::kNsPerMillisecond);
  StopCard();
  EXPECT_TRUE(stopAcknowledged);
  EXPECT_EQ(Log().times.size(), 3u);
  EXPECT_EQ(machine.clock().Now(), Log().times.back() + 2 * pc::Machine::kPortAccessNs);
}

}  // namespace
