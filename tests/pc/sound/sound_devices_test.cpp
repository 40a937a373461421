// The machine's sound devices as the program drives them, heard through the speakers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/program_interface.h"
#include "support/sound_capture.h"

namespace pc {
namespace {

using testing_support::RunFor;
using testing_support::SpeakerCapture;
using testing_support::StartTimerFrames;

constexpr int kLeft = 0;
constexpr int kRight = 1;

TEST(OutputMix, EachSampleIsTheExactAverageOfItsPeriodAndSilenceIsZero) {
  OutputMix speakers;
  SpeakerCapture capture(speakers);
  const auto left = speakers.AddSource(OutputMix::Pan::kLeft, OutputMix::Coupling::kDirect);
  const auto centre = speakers.AddSource(OutputMix::Pan::kCentre, OutputMix::Coupling::kDirect);
  EXPECT_EQ(capture.RenderUpTo(kNsPerMillisecond), 48u);
  for (std::size_t f = 0; f < 48; ++f) ASSERT_EQ(capture.Left(f) | capture.Right(f), 0);

  // Frame 48 covers [1 ms, 1 ms + 20,833.3 ns): 10 µs at 0, the rest at 30,000.
  speakers.SetLevel(left, kNsPerMillisecond + 10'000, 30'000);
  speakers.SetLevel(centre, 2 * kNsPerMillisecond, 10'000);
  capture.RenderUpTo(3 * kNsPerMillisecond);
  EXPECT_EQ(capture.Left(48), 15'600);
  EXPECT_EQ(capture.Left(60), 30'000);
  EXPECT_EQ(capture.Right(60), 0);
  EXPECT_EQ(capture.Left(120), 32'767) << "clipped";
  EXPECT_EQ(capture.Right(120), 10'000);
}

TEST(OutputMix, AcCoupledSourcesLoseTheirConstantPart) {
  for (const bool coupled : {true, false}) {
    OutputMix speakers;
    speakers.SetAcCoupling(coupled);
    SpeakerCapture capture(speakers);
    const auto source = speakers.AddSource(OutputMix::Pan::kCentre, OutputMix::Coupling::kAc);
    speakers.SetLevel(source, 0, 20'000);
    capture.RenderUpTo(600 * kNsPerMillisecond);
    EXPECT_EQ(capture.Left(0), 20'000);
    EXPECT_EQ(std::abs(capture.Right(capture.frames() - 1)), coupled ? 0 : 20'000);
  }
}

// A DAC written byte by byte has its changes held and taken as a run; asking the speakers for
// anything in between takes them one by one. Both must give the same samples, whatever else
// sounds beside the DAC: a direct source, the cone, coupling on or off.
TEST(OutputMix, ChangesTakenAsARunSoundAsTakenOneByOne) {
  for (const bool coupled : {true, false}) {
    std::vector<std::int16_t> heard[2];
    for (const bool oneByOne : {false, true}) {
      OutputMix speakers;
      speakers.SetAcCoupling(coupled);
      SpeakerCapture capture(speakers);
      const auto left = speakers.AddSource(OutputMix::Pan::kLeft, OutputMix::Coupling::kAc);
      const auto right = speakers.AddSource(OutputMix::Pan::kRight, OutputMix::Coupling::kAc);
      const auto direct = speakers.AddSource(OutputMix::Pan::kCentre, OutputMix::Coupling::kDirect);
      const auto cone = speakers.AddSource(OutputMix::Pan::kCentre, OutputMix::Coupling::kCone);
      std::uint32_t random = 12345;
      const auto next = [&random](std::uint32_t range) {
        random = random * 1'103'515'245u + 12'345u;
        return (random >> 8) % range;
      };
      TimeNs now = 0;
      for (int change = 0; change < 20'000; ++change) {
        // Several changes to a sample, or none for many samples.
        now += change % 500 < 400 ? 1 + next(20'000) : 1 + next(2'000'000);
        const auto level = static_cast<std::int32_t>(next(65'536)) - 32'768;
        switch (next(64)) {
          case 0:
            speakers.SetLevel(direct, now, level / 2);
            break;
          case 1:
            speakers.SetLevel(cone, now, change % 3 == 0 ? 0 : level);
            break;
          default:
            speakers.SetLevel(next(2) == 0 ? left : right, now, level);
        }
        if (oneByOne) speakers.RenderedTo();
      }
      capture.RenderUpTo(now + kNsPerMillisecond);
      for (std::size_t f = 0; f < capture.frames(); ++f) {
        heard[oneByOne].push_back(capture.Left(f));
        heard[oneByOne].push_back(capture.Right(f));
      }
    }
    ASSERT_GT(heard[0].size(), 100'000u);
    EXPECT_TRUE(heard[0] == heard[1]) << (coupled ? "coupled" : "levels as they are");
  }
}

TEST(Pit, NextOutputChangeIsWhereTheOutputFlips) {
  struct Case {
    std::uint8_t control;
    std::uint8_t count;
  };
  // Channel 2, low byte only: mode 0, mode 2, mode 3 with odd and even counts.
  for (const Case& c : {Case{0x90, 7}, Case{0x94, 5}, Case{0x96, 7}, Case{0x96, 6}}) {
    Machine machine;
    Pit& pit = machine.pit();
    pit.SetGate(2, true, 0);
    pit.Write(0x43, c.control, 0);
    pit.Write(0x42, c.count, 0);
    TimeNs t = 0;
    int flips = 0;
    for (std::int64_t clock = 0; clock < 40; ++clock) {
      const TimeNs at = Pit::TimeOfClock(clock);
      if (pit.Output(2, at) != pit.Output(2, t)) {
        ASSERT_EQ(pit.NextOutputChange(2, t), at) << int(c.control) << " clock " << clock;
        ++flips;
      } else {
        ASSERT_GT(pit.NextOutputChange(2, t), at) << int(c.control) << " clock " << clock;
      }
      t = at;
    }
    EXPECT_GT(flips, 0);
  }
}

TEST(LptDac, BytesAt44191HzComeOutAtTheirLevelForTheirDuration) {
  Machine machine;
  MachineBinding binding(machine);
  // The DACs' levels as they reach the amplifier, before its coupling.
  machine.outputMix().SetAcCoupling(false);
  SpeakerCapture capture(machine.outputMix());
  int sent = 0;
  StartTimerFrames(27, [&sent] {
    const std::uint8_t byte = sent++ < 4419 ? 0xC0 : 0x80;
    Out(0x378, byte);
    Out(0x278, byte);
  });
  RunFor(machine, 200 * kNsPerMillisecond);
  capture.RenderUpTo(machine.clock().Now());

  // 4,419 frames of 27 timer clocks are 99.997 ms: 4,799.9 output frames at 64 × 256.
  const double expectedFrames = 4419.0 * 27 / Pit::kClockHz * OutputMix::kRateHz;
  double areaLeft = 0;
  double areaRight = 0;
  std::size_t full = 0;
  for (std::size_t f = 0; f < capture.frames(); ++f) {
    areaLeft += capture.Left(f) / 16384.0;
    areaRight += capture.Right(f) / 16384.0;
    if (capture.Left(f) == 16384) ++full;
  }
  EXPECT_NEAR(areaLeft, expectedFrames, 0.05);
  EXPECT_NEAR(areaRight, expectedFrames, 0.05);
  EXPECT_NEAR(static_cast<double>(full), expectedFrames, 2);
}

// One frame as the program sends it to the Stereo-In-One.
void SendStereoInOneFrame(std::uint8_t first, std::uint8_t second) {
  Out(0x378, second);
  Out(0x37A, 0xFE);
  Out(0x37A, 0xFF);
  Out(0x378, first);
  Out(0x37A, 0xFD);
  Out(0x378, 0xFF);
}

// Each output an amplifier received, left at a level as a paused song leaves it: behind the
// coupling capacitor the level fades to silence instead of staying as an offset.
TEST(OutputMix, AHeldLevelOfEachCoupledOutputFadesToSilence) {
  struct Case {
    const char* name;
    std::function<void()> hold;
  };
  const std::vector<Case> cases = {
      {"lpt dacs as a paused lptstereo song leaves them",
       [] {
         Out(0x378, 0x80 + 17);  // +4,352
         Out(0x278, 0x80 + 25);  // +6,400
       }},
      {"stereo-in-one", [] { SendStereoInOneFrame(0xE0, 0x10); }},
  };
  for (const Case& c : cases) {
    Machine machine;
    MachineBinding binding(machine);
    SpeakerCapture capture(machine.outputMix());
    int frames = 0;
    StartTimerFrames(27, [&frames, &c] {
      if (frames++ < 4419) c.hold();
    });
    RunFor(machine, 10 * kNsPerMillisecond);
    std::size_t rendered = capture.RenderUpTo(machine.clock().Now());
    int loudest = 0;
    for (std::size_t f = rendered - 48; f < rendered; ++f) {
      loudest = std::max({loudest, std::abs(capture.Left(f)), std::abs(capture.Right(f))});
    }
    EXPECT_GT(loudest, 1000) << c.name << ": heard at first";
    // The writes stop at 100 ms, as a pause leaves the levels.
    RunFor(machine, 690 * kNsPerMillisecond);
    rendered = capture.RenderUpTo(machine.clock().Now());
    for (const int side : {kLeft, kRight}) {
      EXPECT_NEAR(capture.Mean(side, rendered - 480, rendered), 0, 300) << c.name;
    }
  }
}

TEST(StereoInOne, TheAttachmentDecidesWhoHearsTheDataLines) {
  struct Case {
    Lpt1Attachment attachment;
    bool adapterHeard;
  };
  for (const Case& c : {Case{Lpt1Attachment::kAuto, true}, Case{Lpt1Attachment::kStereoInOne, true},
                        Case{Lpt1Attachment::kDac, false}}) {
    MachineOptions options;
    options.lpt1 = c.attachment;
    Machine machine(options);
    MachineBinding binding(machine);
    // The levels as they reach the amplifier, before its coupling.
    machine.outputMix().SetAcCoupling(false);
    SpeakerCapture capture(machine.outputMix());
    std::vector<std::pair<int, int>> tapped;
    machine.stereoInOne().tap().SetSink([&tapped](TimeNs, std::span<const std::int16_t> frame) {
      tapped.emplace_back(frame[0], frame[1]);
    });
    // Second byte (channels 1 + 4) is the left side, first byte (channels 2 + 3) the right.
    StartTimerFrames(27, [] { SendStereoInOneFrame(0x40, 0xC0); });
    RunFor(machine, 50 * kNsPerMillisecond);
    const std::size_t frames = capture.RenderUpTo(machine.clock().Now());
    const double left = capture.Mean(kLeft, frames - 480, frames);
    const double right = capture.Mean(kRight, frames - 480, frames);
    if (c.adapterHeard) {
      EXPECT_EQ(left, 16384);
      EXPECT_EQ(right, -16384);
      ASSERT_FALSE(tapped.empty());
      EXPECT_EQ(tapped.back(), std::make_pair(0xC0, 0x40));
    } else {
      EXPECT_GT(left, 25000) << "a plain DAC mostly hears the parked FFh";
      EXPECT_EQ(right, 0);
      EXPECT_TRUE(tapped.empty());
    }
  }
}

TEST(StereoInOne, AutoHandsLpt1BackToThePlainDacWhenTheStrobesStop) {
  Machine machine;
  MachineBinding binding(machine);
  // The levels as they reach the amplifier, before its coupling.
  machine.outputMix().SetAcCoupling(false);
  SpeakerCapture capture(machine.outputMix());
  int frame = 0;
  StartTimerFrames(27, [&frame] {
    if (frame++ < 1000) {
      SendStereoInOneFrame(0x40, 0xC0);
    } else {
      Out(0x378, 0x60);
    }
  });
  RunFor(machine, 20 * kNsPerMillisecond);
  EXPECT_TRUE(machine.stereoInOne().Engaged());
  RunFor(machine, 80 * kNsPerMillisecond);
  EXPECT_FALSE(machine.stereoInOne().Engaged());
  const std::size_t frames = capture.RenderUpTo(machine.clock().Now());
  EXPECT_EQ(capture.Mean(kLeft, frames - 480, frames), -32 * 256);
  EXPECT_EQ(capture.Mean(kRight, frames - 480, frames), 0);
}

TEST(PcSpeaker, PulseWidthOfEachFrameSetsTheConeLevel) {
  // At divisor 62 (19,244 Hz) a count of N keeps the cone in for N + 1 of the frame's 62 clocks.
  for (const int count : {1, 8, 32, 60, 64}) {
    Machine machine;
    MachineBinding binding(machine);
    machine.outputMix().SetAcCoupling(false);
    SpeakerCapture capture(machine.outputMix());
    Out(0x43, 0x90);
    Out(0x61, In(0x61) | 0x03);
    StartTimerFrames(62, [count] { Out(0x42, static_cast<std::uint8_t>(count)); });
    RunFor(machine, 20 * kNsPerMillisecond);
    const std::size_t frames = capture.RenderUpTo(machine.clock().Now());
    const double expected = PcSpeaker::kConeLevel * std::max(0, 61 - count) / 62.0;
    EXPECT_NEAR(capture.Mean(kLeft, frames - 480, frames), expected, 20) << "count " << count;
    EXPECT_EQ(capture.Mean(kRight, frames - 480, frames),
              capture.Mean(kLeft, frames - 480, frames));
  }
}

TEST(PcSpeaker, ModeThreeSquareWaveSoundsWhileGateAndDataBitsAreSet) {
  Machine machine;
  MachineBinding binding(machine);
  machine.outputMix().SetAcCoupling(false);
  SpeakerCapture capture(machine.outputMix());
  Out(0x43, 0xB6);
  Out(0x42, 0xA9);
  Out(0x42, 0x04);  // 1,193 clocks: 1,000 Hz
  Out(0x61, In(0x61) | 0x03);
  RunFor(machine, 10 * kNsPerMillisecond);
  Out(0x61, In(0x61) & ~0x03);
  RunFor(machine, 10 * kNsPerMillisecond);
  capture.RenderUpTo(machine.clock().Now());
  int rising = 0;
  for (std::size_t f = 1; f < 480; ++f) {
    rising += capture.Left(f - 1) < PcSpeaker::kConeLevel / 2 &&
              capture.Left(f) >= PcSpeaker::kConeLevel / 2;
  }
  EXPECT_NEAR(rising, 10, 1);
  EXPECT_NEAR(capture.Mean(kLeft, 0, 480), PcSpeaker::kConeLevel / 2, 100);
  EXPECT_EQ(capture.Mean(kLeft, 490, 960), 0) << "bit 1 off: the cone rests";
}

TEST(PcSpeaker, PortBShowsTimerTwoOutputAndItsGateHoldsTheCount) {
  Machine machine;
  MachineBinding binding(machine);
  Out(0x43, 0x90);
  Out(0x61, 0x03);
  Out(0x42, 10);
  EXPECT_EQ(In(0x61) & 0x23, 0x03) << "counting: output low";
  machine.clock().Advance(20 * kNsPerMicrosecond);
  EXPECT_EQ(In(0x61) & 0x20, 0x20);
  Out(0x61, 0x02);  // gate off
  Out(0x42, 10);
  machine.clock().Advance(20 * kNsPerMicrosecond);
  EXPECT_EQ(In(0x61) & 0x20, 0) << "a low gate holds a mode-0 count";
}

// A register write with the status reads the program uses as delays.
void WriteFm(std::uint8_t index, std::uint8_t value) {
  Out(0x388, index);
  for (int i = 0; i < 4; ++i) In(0x388);
  Out(0x389, value);
  for (int i = 0; i < 23; ++i) In(0x388);
}

TEST(Opl, SetUpHoldsTheOperatorAndItsLevelRegisterScalesTheHeldOutput) {
  Machine machine;
  MachineBinding binding(machine);
  Opl& opl = machine.opl();
  opl.StartLog();
  // Reset, then the set-up with a 2,386-count wait on the system timer (mode 3: 1 ms).
  WriteFm(0x01, 0x20);
  WriteFm(0x08, 0x00);
  WriteFm(0xBD, 0x00);
  for (const std::uint8_t offset : {0, 1, 2, 8, 9, 10, 16, 17, 18}) {
    WriteFm(0x40 + offset, 0x3F);
    WriteFm(0x43 + offset, 0x3F);
  }
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> setUp = {
      {0x20, 0x21}, {0x60, 0xF0}, {0x80, 0xF0}, {0xC0, 0x01}, {0xE0, 0x00},
      {0x43, 0x3F}, {0xB0, 0x00}, {0xA0, 0x00}, {0xA0, 0x8F}, {0xB0, 0x2E}};
  for (const auto& [index, value] : setUp) WriteFm(index, value);
  Cli();
  auto latch = [] {
    Out(0x43, 0x00);
    const std::uint8_t low = In(0x40);
    return static_cast<std::uint16_t>(low | In(0x40) << 8);
  };
  const std::uint16_t start = latch();
  while (static_cast<std::uint16_t>(start - latch()) < 2386) {
  }
  WriteFm(0xB0, 0x20);
  WriteFm(0xA0, 0x00);
  Sti();
  WriteFm(0x40, 0x00);

  const std::vector<Opl::RegisterWrite>& log = opl.Log();
  ASSERT_EQ(log.size(), 3u + 18u + setUp.size() + 3u);
  for (std::size_t i = 0; i < setUp.size(); ++i) {
    EXPECT_EQ(log[21 + i].index, setUp[i].first) << i;
    EXPECT_EQ(log[21 + i].value, setUp[i].second) << i;
  }
  EXPECT_EQ(log.back().index, 0x40);
  EXPECT_GE(log[31].time - log[30].time, kNsPerMillisecond) << "the wait is about 1 ms";

  // About a quarter cycle of 248 Hz passed before the frequency went to 0: near the crest.
  const std::int32_t held = opl.OutputLevel();
  EXPECT_GT(held, Opl::kPeakLevel * 9 / 10);
  machine.outputMix().SetAcCoupling(false);
  SpeakerCapture capture(machine.outputMix());
  Out(0x389, 8);  // the stream's writes go to the selected register 40h
  EXPECT_EQ(opl.OutputLevel(), Opl::Attenuate(held, 8));
  EXPECT_NEAR(opl.OutputLevel(), held / 2, 1);
  machine.clock().Advance(kNsPerMillisecond);
  const std::size_t frames = capture.RenderUpTo(machine.clock().Now());
  EXPECT_EQ(capture.Left(frames - 1), opl.OutputLevel());
  EXPECT_EQ(capture.Right(frames - 1), opl.OutputLevel());
}

TEST(Opl, AttenuationStepsAre0Point75Decibels) {
  const std::int32_t full = 1 << 24;
  for (int step = 0; step < 63; ++step) {
    const double db = 20 * std::log10(static_cast<double>(Opl::Attenuate(full, step)) /
                                      Opl::Attenuate(full, step + 1));
    EXPECT_NEAR(db, 0.75, 0.01) << "step " << step;
  }
  EXPECT_EQ(Opl::Attenuate(full, 8), full / 2);
  EXPECT_EQ(Opl::Attenuate(-full, 16), -full / 4);
}

TEST(Opl, StatusAnswersTheTimerProbeAsAnOpl2) {
  Machine machine;
  MachineBinding binding(machine);
  WriteFm(0x04, 0x60);
  WriteFm(0x04, 0x80);
  EXPECT_EQ(In(0x388), 0x06);
  WriteFm(0x02, 0xFF);
  WriteFm(0x04, 0x21);  // start timer 1, mask timer 2
  machine.clock().Advance(100 * kNsPerMicrosecond);
  EXPECT_EQ(In(0x388) & 0xE0, 0xC0);
  WriteFm(0x04, 0x80);  // a running timer raises its flag again at its next overflow
  machine.clock().Advance(100 * kNsPerMicrosecond);
  EXPECT_EQ(In(0x388) & 0xE0, 0xC0);
  WriteFm(0x04, 0x60);
  WriteFm(0x04, 0x80);
  machine.clock().Advance(100 * kNsPerMicrosecond);
  EXPECT_EQ(In(0x388) & 0xE0, 0x00);
}

}  // namespace
}  // namespace pc
