// The mixer chip acting on the sound: volumes in each chip's steps, the SB Pro's output filter,
// the recorded input's source and volume.
#include "pc/sound/blaster/sb_mixer_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using pc::SbMixer;
using pc::SbMixerStage;

// Gain is a fixed-point factor with 65536 as unity, so 32768 would give about −6 dB. A factor of
// zero would give minus infinity, which no EXPECT_NEAR can match.
double GainDb(const SbMixerStage& stage, std::uint8_t index, bool right) {
  return 20 * std::log10(stage.Gain(index, right) / 65536.0);
}

TEST(SbMixerStage, VolumesTakeTheChipsSteps) {
  struct Case {
    bool sb16;
    std::uint8_t value;
    double leftDb, rightDb;
  };
  // The high nibble is the left side and the low nibble the right. The SB Pro drops each nibble's
  // lowest bit, so EEh equals FFh and the 1 in F1h counts as 0. The SB 16 uses all four bits at 4
  // dB a step: 87h is 7 steps down on the left (−28) and 8 on the right (−32).
  const Case cases[] = {
      {false, 0xFF, 0, 0},     {false, 0xEE, 0, 0},    {false, 0x88, -12, -12},
      {false, 0x22, -24, -24}, {false, 0x0F, -46, 0},  {false, 0xF1, 0, -46},
      {true, 0xFF, 0, 0},      {true, 0xCC, -12, -12}, {true, 0xF0, 0, -60},
      {true, 0x87, -28, -32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.sb16 ? "SB 16 " : "SB Pro ") << int(c.value));
    SbMixer mixer(c.sb16);
    SbMixerStage stage(&mixer, c.sb16);
    mixer.SelectRegister(SbMixer::kMaster);
    mixer.Write(c.value);
    EXPECT_NEAR(GainDb(stage, SbMixer::kMaster, false), c.leftDb, 0.1);
    EXPECT_NEAR(GainDb(stage, SbMixer::kMaster, true), c.rightDb, 0.1);
  }
}

TEST(SbMixerStage, MasterAndVoiceBothScaleTheDac) {
  SbMixer mixer(false);
  SbMixerStage stage(&mixer, false);
  mixer.SelectRegister(SbMixer::kOutput);
  mixer.Write(0x20);  // filter bypassed
  mixer.SelectRegister(SbMixer::kMaster);
  // EEh is 0 dB on this chip, so the expected levels come from the voice register: about 6310 on
  // the left and −2512 on the right.
  mixer.Write(0xEE);
  mixer.SelectRegister(SbMixer::kVoice);
  mixer.Write(0xC8);  // left −4 dB, right −12 dB
  std::vector<std::int32_t> left(4, 10000), right(4, -10000);
  stage.Output(left, right, 45'000);
  EXPECT_NEAR(left[3], 10000 * std::pow(10, -4 / 20.0), 2);
  EXPECT_NEAR(right[3], -10000 * std::pow(10, -12 / 20.0), 2);
  // Without a mixer nothing changes.
  SbMixerStage none(nullptr, false);
  std::vector<std::int32_t> l(2, 1234), r(2, -1234);
  none.Output(l, r, 45'000);
  EXPECT_EQ(l[1], 1234);
  EXPECT_EQ(r[1], -1234);
}

// The output filter's gain for a sine at `hz`, played at 44,100 Hz.
double FilterGainDb(bool filterOn, bool sb16, double hz) {
  SbMixer mixer(sb16);
  SbMixerStage stage(&mixer, sb16);
  // Both volumes stand at 0 dB, which leaves the filter as the one thing that can change the
  // level.
  for (std::uint8_t index : {SbMixer::kMaster, SbMixer::kVoice}) {
    mixer.SelectRegister(index);
    mixer.Write(0xFF);
  }
  mixer.SelectRegister(SbMixer::kOutput);
  // The two values differ in bit 20h alone, the bypass.
  mixer.Write(filterOn ? 0x02 : 0x22);
  constexpr int kRate = 44100;
  std::vector<std::int32_t> left(kRate / 5), right(kRate / 5);
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] = right[i] =
        static_cast<std::int32_t>(16000 * std::sin(2 * std::numbers::pi * hz * i / kRate));
  }
  stage.Output(left, right, 1'000'000'000 / kRate);
  double peak = 0;
  // The peak is taken from the second half, so the filter's settling at the start doesn't count.
  for (std::size_t i = left.size() / 2; i < left.size(); ++i) {
    peak = std::max(peak, std::abs(static_cast<double>(left[i])));
  }
  return 20 * std::log10(peak / 16000);
}

TEST(SbMixerStage, TheProsOutputFilterCutsTheHighsUnlessBypassed) {
  EXPECT_NEAR(FilterGainDb(true, false, 500), 0, 0.3);
  EXPECT_NEAR(FilterGainDb(true, false, 3200), -3, 0.5) << "the corner";
  EXPECT_LT(FilterGainDb(true, false, 10000), -18);
  EXPECT_NEAR(FilterGainDb(false, false, 10000), 0, 0.3);
  EXPECT_NEAR(FilterGainDb(true, true, 10000), 0, 0.3) << "the SB 16 has no such switch";
}

TEST(SbMixerStage, TheRecordingTakesItsSourceAndTheLineVolume) {
  SbMixer pro(false);
  SbMixerStage stage(&pro, false);
  pro.SelectRegister(SbMixer::kLineIn);
  pro.Write(0xFF);
  pro.SelectRegister(SbMixer::kInput);
  pro.Write(0x06);
  EXPECT_EQ(stage.Input({1000, -1000}).left, 1000);
  pro.Write(0x02);  // the CD's place and the microphone's are empty
  EXPECT_EQ(stage.Input({1000, -1000}).left, 0);
  // The input register is still selected from above; the line volume needs a new SelectRegister
  // before it can be written.
  pro.Write(0x06);
  pro.SelectRegister(SbMixer::kLineIn);
  // Left nibble 0 is −46 dB, turning 10000 into about 50, while right nibble F passes its side
  // unchanged.
  pro.Write(0x0F);
  EXPECT_NEAR(stage.Input({10000, 10000}).left, 10000 * std::pow(10, -46 / 20.0), 1);
  EXPECT_EQ(stage.Input({10000, 10000}).right, 10000);
}

}  // namespace
