// The SB Pro Mixer dialog and "ADC Mode" through the running program: opened from the panel,
// driven by presses and drags through the machine's mouse driver, checked on the card's mixer
// registers, the settings, the buttons and the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "app/file_list.h"
#include "app/transport_commands.h"
#include "engine/line_in.h"
#include "engine/playback.h"
#include "engine/pro_mixer.h"
#include "engine/sequencer.h"
#include "engine/sound_card.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "screens/main_panel.h"
#include "screens/mixer_dialog.h"
#include "support/player.h"
#include "widgets/buttons.h"

namespace {

using Input = pc::MouseDriver::Input;
using testing_support::Player;

const testing_support::ModFile kSong = testing_support::ToneSong({{428, 339, 285, 214}});

constexpr pc::SoundBlasterConfig kSbPro{pc::SoundBlasterModel::kSbPro, 0x220, 5, 1, 1};
constexpr pc::SoundBlasterConfig kSb16{pc::SoundBlasterModel::kSb16, 0x220, 5, 1, 5};
constexpr pc::SoundBlasterConfig kSb{pc::SoundBlasterModel::kSb, 0x220, 5, 1, 1};
constexpr pc::SoundBlasterConfig kNoCard{pc::SoundBlasterModel::kNone, 0x220, 5, 1, 5};

constexpr int kMixerX = 480, kMixerY = 699;  // "SB MiXeR"
constexpr int kAdcX = 582, kAdcY = 699;      // "ADC Mode"
constexpr int kPlayX = 463, kPlayY = 555;
constexpr int kOkX = 200, kOkY = 780;

// Knob centres: the Main pair's left slider at x 35, its right at 72; a value v at row
// 655 + 63 − v.
int KnobRow(int value) {
  return 655 + 63 - value;
}

// The mixer registers written while `run` runs, in order.
std::string MixerWrites(Player& p, const std::function<void()>& run) {
  p.machine().ports().StartTrace();
  run();
  p.machine().ports().StopTrace();
  std::string out;
  for (const auto& a : p.machine().ports().Trace()) {
    if (!a.write || a.port != soundCard.basePort + 4) continue;
    char text[8];
    std::snprintf(text, sizeof text, "%s%02X", out.empty() ? "" : " ", a.value);
    out += text;
  }
  return out;
}

TEST(MixerDialog, OpensOnTheCardsSettingsRoundedToTheRegisterSteps) {
  Player p(kSb16);
  p.Start({});
  WriteMixerRegister(kMixerMaster, 0xF0);
  WriteMixerRegister(kMixerMic, 5);
  p.HeldClick(kMixerX, kMixerY);
  ASSERT_EQ(coreState.openDialog, kMixerDialog);
  EXPECT_EQ(SliderValue(mixerDialog.levels[0]), 63);
  EXPECT_EQ(SliderValue(mixerDialog.levels[1]), 3);
  EXPECT_EQ(SliderValue(mixerDialog.mic), 47);
  EXPECT_TRUE(mixerButton.latched);
  EXPECT_EQ(mixerButton.enabledLevel, 0);
  // The title in colour 12 on the raised frame.
  bool title = false;
  for (int x = 160; x < 260; ++x) title |= p.Pixel(x, 540) == 12;
  EXPECT_TRUE(title);

  p.HeldClick(kOkX, kOkY);
  EXPECT_EQ(coreState.openDialog, kNoDialog);
  EXPECT_FALSE(mixerButton.latched);
  EXPECT_EQ(mixerButton.enabledLevel, 1);
}

TEST(MixerDialog, AnySliderMovementWritesAllFiveRegisters) {
  Player p(kSbPro);
  p.Start({});
  p.HeldClick(kMixerX, kMixerY);
  // "Line In" chosen: it reaches the card with the next slider movement, not before.
  p.HeldClick(310, 570 + 5 + mixerDialog.source.lineHeight + mixerDialog.source.lineHeight / 2);
  EXPECT_EQ(settings.inputSource, kSourceLineIn);
  const std::string writes =
      MixerWrites(p, [&] { p.Drag(48, KnobRow(SliderValue(mixerDialog.levels[0])), KnobRow(20)); });
  EXPECT_EQ(writes.substr(0, 14), "22 04 2E 0A 0C");
  EXPECT_EQ(settings.mixerLevels[0], 20);
  EXPECT_EQ(ReadMixerRegister(kMixerMaster) >> 4, 0xF & (20 / 4 | 1)) << "three bits a side";
  EXPECT_EQ(ReadMixerRegister(kMixerInput), kInputLineIn);
}

TEST(MixerDialog, WithoutTheMixerTheControlsMoveAndNoRegisterIsTouched) {
  Player p(kSb);
  p.Start({});
  p.HeldClick(kMixerX, kMixerY);
  ASSERT_EQ(coreState.openDialog, kMixerDialog);
  EXPECT_TRUE(settings.inputSource == kSourceMic || settings.inputSource == kSourceLineIn);
  const std::string writes =
      MixerWrites(p, [&] { p.Drag(358, KnobRow(SliderValue(mixerDialog.mic)), KnobRow(40)); });
  EXPECT_EQ(writes, "");
  EXPECT_EQ(settings.micLevel, 40);
}

TEST(MixerDialog, TheFilterSwitchAsksTheEngineToApplyIt) {
  Player p(kSbPro);
  p.Start({});
  p.HeldClick(kMixerX, kMixerY);
  filterToggleRequest = false;
  p.HeldClick(45, 580 + 5 + mixerDialog.filter.lineHeight / 2);
  EXPECT_EQ(settings.outFilter, 1);
  EXPECT_TRUE(filterToggleRequest);
  p.HeldClick(45, 580 + 5 + mixerDialog.filter.lineHeight / 2);
  EXPECT_EQ(settings.outFilter, 0);
}

TEST(AdcMode, PausesTheMusicSamplesAndPlayResumesWhereItStopped) {
  Player p(kSbPro);
  p.Write("SONG.MOD", kSong);
  p.Start({"C:\\SONG.MOD"});
  ASSERT_TRUE(playing);
  p.RunFor(300 * pc::kNsPerMillisecond);
  p.HeldClick(kAdcX, kAdcY);
  EXPECT_TRUE(lineInMode);
  EXPECT_FALSE(playing);
  EXPECT_TRUE(coreState.paused);
  EXPECT_TRUE(pauseButton.latched);
  EXPECT_TRUE(adcButton.latched);
  const std::uint32_t ticks = sequencer.tickCount;
  // The display pass runs on the sampler's blocks.
  p.RunFor(200 * pc::kNsPerMillisecond);
  EXPECT_EQ(playback.framesPerTick, 220);

  p.HeldClick(kPlayX, kPlayY);
  EXPECT_FALSE(lineInMode);
  EXPECT_FALSE(adcButton.latched);
  EXPECT_TRUE(playing);
  EXPECT_FALSE(coreState.paused);
  EXPECT_GE(sequencer.tickCount, ticks) << "resumed, not started again";
  EXPECT_NE(playback.framesPerTick, 220);
}

TEST(AdcMode, PauseEndsTheSamplingAndWithoutACardTheButtonStaysDisabled) {
  {
    Player p(kSb16);
    p.Start({});
    p.HeldClick(kAdcX, kAdcY);
    EXPECT_TRUE(lineInMode);
    p.HeldClick(kAdcX, kAdcY);
    EXPECT_FALSE(lineInMode);
    EXPECT_FALSE(adcButton.latched);
  }
  {
    Player p(kNoCard);
    p.Start({});
    EXPECT_EQ(adcButton.enabledLevel, 0);
    p.HeldClick(kAdcX, kAdcY);
    EXPECT_FALSE(lineInMode);
  }
}

TEST(AdcMode, ALoadOverThePictureStillEndsTheSampling) {
  Player p(kSbPro);
  p.Write("SONG.MOD", kSong);
  p.Start({});
  const pc::FarPtr before = GetInterruptVector(CardInterruptVector());
  p.HeldClick(kAdcX, kAdcY);
  ASSERT_TRUE(lineInMode);
  // Over the picture the buttons are left alone; the sampling ends all the same.
  coreState.pictureMode = true;
  LoadFile("C:\\SONG.MOD");
  EXPECT_FALSE(lineInMode);
  EXPECT_TRUE(playing);
  EXPECT_EQ(GetInterruptVector(CardInterruptVector()), before) << "the sampler's handler is gone";
  coreState.pictureMode = false;
}

}  // namespace
