// The psychedelic lights on the DAC entries read back from the card, and the level lights on
// its planes.
#include "visuals/lights.h"

#include <gtest/gtest.h>

#include "visuals/display_fixture.h"
#include "visuals/display_pass.h"
#include "visuals/scope_buffer.h"

namespace {

using testing_support::DisplayFixture;

class Lights : public DisplayFixture {
 protected:
  pc::DacColour Dac(int entry) { return vga().dac().Entry(entry); }
  // The three discs as (low red, middle green, high yellow).
  std::array<int, 3> Discs() {
    const pc::DacColour low = Dac(6);
    const pc::DacColour middle = Dac(3);
    const pc::DacColour high = Dac(2);
    EXPECT_EQ(low.green | low.blue | middle.red | middle.blue | high.blue, 0);
    EXPECT_EQ(high.red, high.green);
    return {low.red, middle.green, high.red};
  }
  // The rows of a level column (byte column) lit in plane 0, bottom up: the bar's height.
  int BarHeight(int column) {
    int rows = 0;
    while (rows < 70 && Plane0(8 * column, 296 - rows)) ++rows;
    for (int y = 229; y <= 296 - rows; ++y) EXPECT_FALSE(Plane0(8 * column, y)) << y;
    return rows;
  }
};

TEST_F(Lights, SilenceLetsTheLightsFallByTheDecayToTheirFloor) {
  lights.bandLevel = {40, 16, 63};
  decayStep = 10;
  const std::array<int, 3> expected[] = {{30, 15, 53}, {20, 15, 43}, {15, 15, 33},
                                         {15, 15, 23}, {15, 15, 15}, {15, 15, 15}};
  for (const auto& levels : expected) {
    UpdatePsychedelicLights(MainScreenBandLimits(1));
    EXPECT_EQ(Discs(), levels);
  }
  lights.bandLevel = {40, 16, 63};
  decayStep = 0;
  UpdatePsychedelicLights(MainScreenBandLimits(1));
  EXPECT_EQ(Discs(), (std::array<int, 3>{40, 16, 63})) << "no decay: held";
}

TEST_F(Lights, BandSumsAreWeightedByTheGainAndLimitedTo63) {
  struct Case {
    std::uint8_t method;
    std::uint16_t gain;
    std::array<int, 3> levels;
  };
  // Every entry 5: method 1 sums 4, 31 and 28 entries, the others 3, 17 and 11 (a side).
  for (const Case c : {
           Case{1, 10000, {15, 47, 42}},  // low: 2 · 20 · 10000 >> 16 = 6, raised to the floor
           Case{2, 10000, {15, 25, 16}},
           Case{4, 10000, {15, 25, 16}},  // left and right summed, not doubled
           Case{1, 65535, {39, 63, 63}},  // 2 · 20 · 65535 >> 16 = 39; the others would pass 63
       }) {
    settings.fftMethod = c.method;
    settings.lightGain = {c.gain, c.gain, c.gain};
    lights.bandLevel = {0, 0, 0};
    spectrum.barTarget.fill(5);
    decayStep = 2;
    UpdatePsychedelicLights(MainScreenBandLimits(c.method));
    EXPECT_EQ(Discs(), c.levels) << int{c.method} << " " << c.gain;
  }
  // The picture mode's rules: stereo sums doubled too, and no floor.
  settings.lightGain = {10000, 10000, 10000};
  lights.bandLevel = {0, 0, 0};
  ComputeBandLevels({3, 20, 31}, true, true, 0);
  EXPECT_EQ(lights.bandLevel, (std::array<std::uint8_t, 3>{9, 51, 33}));
}

TEST_F(Lights, MonoMethodsWriteEachEntryDuringBlankingAndStereoOnesAtOnce) {
  for (const std::uint8_t method : {1, 4}) {
    settings.fftMethod = method;
    auto& ports = machine().ports();
    ports.StartTrace();
    UpdatePsychedelicLights(MainScreenBandLimits(method));
    ports.StopTrace();
    std::vector<std::uint16_t> order;
    int statusReads = 0;
    std::uint8_t lastStatus = 0;
    for (const auto& access : ports.Trace()) {
      if (access.port == 0x3DA && !access.write) {
        ++statusReads;
        lastStatus = access.value;
      }
      if (access.port == 0x3C8) {
        order.push_back(access.value);
        if (method == 1) {
          EXPECT_NE(lastStatus & 0x09, 0) << "written while the beam is blanked";
        } else {
          EXPECT_EQ(statusReads, 0) << "written without waiting";
        }
        statusReads = 0;
        lastStatus = 0;
      }
    }
    EXPECT_EQ(order, (std::vector<std::uint16_t>{6, 3, 2}));
  }
}

TEST_F(Lights, LevelBarsShowEachChannelsSwingAndFallBack) {
  // Channel k swings over ±8·k high-byte steps: peak to peak 16·k (channel 4: 64 → 63).
  auto swing = [](int frame, int slot) {
    const int h = 8 * (slot + 1);
    return static_cast<std::int16_t>((frame % 2 == 0 ? h : -h) * 256 - (frame % 2 == 0 ? 256 : 0));
  };
  FillFrames(swing);
  decayStep = 4;
  UpdateLevelLights(scopeBuffer);
  // Rising from 0 to n lights rows 296 − n .. 296.
  EXPECT_EQ(lights.channelLevelShown, (std::array<std::uint8_t, 4>{15, 31, 47, 63}));
  EXPECT_EQ(BarHeight(19), 16);  // channel 1, voice 1
  EXPECT_EQ(BarHeight(58), 32);  // channel 2, voice 3
  EXPECT_EQ(BarHeight(60), 48);  // channel 3, voice 4
  EXPECT_EQ(BarHeight(21), 64);  // channel 4, voice 2
  EXPECT_EQ(Pixel(152, 233), 10) << "channel 1's red zone stays unlit";
  EXPECT_EQ(Pixel(168, 233), 11) << "channel 4 reaches the top";
  EXPECT_EQ(Pixel(152, 290), 9);

  // All values equal: level 0, reached at most 4 a pass; a fall to m leaves m rows.
  FillFrames([](int, int) { return std::int16_t{5000}; });
  UpdateLevelLights(scopeBuffer);
  EXPECT_EQ(lights.channelLevelShown, (std::array<std::uint8_t, 4>{11, 27, 43, 59}));
  EXPECT_EQ(BarHeight(19), 11);
  decayStep = 0;
  UpdateLevelLights(scopeBuffer);
  EXPECT_EQ(BarHeight(19), 11) << "no decay: held";
  decayStep = 50;
  UpdateLevelLights(scopeBuffer);
  EXPECT_EQ(lights.channelLevelShown, (std::array<std::uint8_t, 4>{0, 0, 0, 9}));
  EXPECT_EQ(BarHeight(19), 0);
  EXPECT_EQ(BarHeight(21), 9);

  ClearLevelLights();
  for (const int column : {19, 21, 58, 60}) EXPECT_EQ(BarHeight(column), 0);
  EXPECT_EQ(Pixel(168, 233), 10);
  EXPECT_EQ(Pixel(168, 296), 8);
}

TEST_F(Lights, TogglingOffPutsTheLevelLightsOutAndThePassNoLongerDrawsThem) {
  PlayFrames(
      [](int frame, int) { return static_cast<std::int16_t>(frame % 2 == 0 ? 4096 : -4096); });
  displayPass();
  EXPECT_EQ(BarHeight(19), 33);
  ToggleLevelLights();
  EXPECT_EQ(settings.levelLightsOn, 0);
  EXPECT_EQ(BarHeight(19), 0);
  displayPass();
  EXPECT_EQ(BarHeight(19), 0);
  ToggleLevelLights();
  displayPass();
  EXPECT_EQ(BarHeight(19), 33);
}

TEST_F(Lights, StartUpSetsTheGainsAndClearsTheLevels) {
  settings.lightGain = {1, 2, 3};
  pulsePalette.fill(9);
  lights.channelLevel.fill(7);
  lights.channelLevelShown.fill(7);
  InitLights();
  InitLevelLights();
  EXPECT_EQ(settings.lightGain, (std::array<std::uint16_t, 3>{10000, 10000, 30000}));
  EXPECT_EQ(std::count(pulsePalette.begin(), pulsePalette.end(), 0), 768);
  EXPECT_EQ(lights.channelLevel, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(lights.channelLevelShown, (std::array<std::uint8_t, 4>{}));
}

}  // namespace
