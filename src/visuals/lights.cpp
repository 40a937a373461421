#include "visuals/lights.h"

#include "engine/playback.h"
#include "foundation/settings.h"
#include "gfx/palette.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"
#include "visuals/scope_buffer.h"
#include "visuals/spectrum.h"

LightsState lights;
std::array<std::uint8_t, 768> pulsePalette{};

namespace {

constexpr std::uint8_t kBrightest = 63;
constexpr std::uint8_t kMainScreenFloor = 15;
constexpr std::uint8_t kLowEntry = 6;
constexpr std::uint8_t kMiddleEntry = 3;
constexpr std::uint8_t kHighEntry = 2;
constexpr std::uint8_t kDisplayBlank = 0x01;

// The level bars' columns (byte columns) and bottom row; voices 1 to 4 from left to right are
// channels 1, 4, 2 and 3.
constexpr std::uint8_t kLevelColumn[4] = {19, 58, 60, 21};  // channels 1..4
constexpr std::uint8_t kLevelOrder[4] = {0, 3, 1, 2};       // channels 1, 4, 2, 3
constexpr int kLevelBottom = 296;

// Mono methods write the DAC only while the beam is blanked, so that no line shows half a
// colour change.
void WaitBlanking() {
  while ((pc::In(vga::kInputStatus1) & (kDisplayBlank | vga::kVerticalRetrace)) == 0) {
  }
}

// The high bytes' largest minus smallest value over the tick's frames.
std::uint8_t ChannelPeakToPeak(const std::uint8_t* buffer, int slot) {
  const int frames = playback.framesPerTick < kScopeFrames ? playback.framesPerTick : kScopeFrames;
  int low = 127;
  int high = -128;
  for (int f = 0; f < frames; ++f) {
    const int h =
        static_cast<std::int8_t>(FrameValue(buffer, static_cast<std::uint16_t>(f), slot) >> 8);
    if (h < low) low = h;
    if (h > high) high = h;
  }
  return frames == 0 ? 0 : static_cast<std::uint8_t>(high - low);
}

// Plane 0 of one byte a row between the two levels: lit rising, cleared falling. A level n
// reaches up to row 296 − n.
void DrawLevelBar(std::uint8_t level, std::uint8_t old, std::uint8_t column) {
  if (level == old) return;
  SelectPlanes(0x01);
  const bool rising = level > old;
  const int top = kLevelBottom - (rising ? level : old);
  const int bottom = kLevelBottom - (rising ? old : level);
  for (int row = top; row <= bottom; ++row) {
    vga::Write(static_cast<std::uint16_t>(VirtualScreen::kBytesPerRow * row + column),
               rising ? 0xFF : 0);
  }
}

}  // namespace

BandLimits MainScreenBandLimits(std::uint8_t method) {
  return method == 1 ? BandLimits{4, 35, 63} : BandLimits{3, 20, 31};
}

void ComputeBandLevels(const BandLimits& limits, bool stereo, bool doubled, std::uint8_t floor) {
  const std::uint8_t d = decayStep;
  // Left and right halves are 32 entries apart.
  const int lastEntry = stereo ? 31 : 63;
  int first = 1;
  for (int band = 0; band < 3; ++band) {
    const int last = limits[band] < lastEntry ? limits[band] : lastEntry;
    std::uint16_t sum = 0;
    for (int i = first; i <= last; ++i) {
      sum = static_cast<std::uint16_t>(sum + spectrum.barTarget[i]);
      if (stereo) sum = static_cast<std::uint16_t>(sum + spectrum.barTarget[i + 32]);
    }
    first = limits[band] + 1;
    const auto weighted = static_cast<std::uint16_t>(doubled ? 2 * sum : sum);
    const auto product = static_cast<std::uint32_t>(weighted) * settings.lightGain[band];
    std::uint8_t level =
        product >> 16 > kBrightest ? kBrightest : static_cast<std::uint8_t>(product >> 16);
    const std::uint8_t previous = lights.bandLevel[band];
    if (previous > d && previous - d > level) level = static_cast<std::uint8_t>(previous - d);
    if (level < floor) level = floor;
    lights.bandLevel[band] = level;
  }
}

void UpdatePsychedelicLights(const BandLimits& limits) {
  const bool stereo = StereoMethod(SpectrumMethod());
  ComputeBandLevels(limits, stereo, !stereo, kMainScreenFloor);
  const std::uint8_t low = lights.bandLevel[0];
  const std::uint8_t middle = lights.bandLevel[1];
  const std::uint8_t high = lights.bandLevel[2];
  if (!stereo) WaitBlanking();
  SetDacEntry(kLowEntry, low, 0, 0);
  if (!stereo) WaitBlanking();
  SetDacEntry(kMiddleEntry, 0, middle, 0);
  if (!stereo) WaitBlanking();
  SetDacEntry(kHighEntry, high, high, 0);
}

void UpdateLevelLights(const std::uint8_t* buffer) {
  const std::uint8_t d = decayStep;
  for (int slot : kLevelOrder) {
    std::uint8_t level = ChannelPeakToPeak(buffer, slot);
    // The column is 64 rows tall; the mixer's values never swing further.
    if (level > kBrightest) level = kBrightest;
    const std::uint8_t shown = lights.channelLevelShown[slot];
    if (shown - level > d) level = static_cast<std::uint8_t>(shown - d);
    lights.channelLevel[slot] = level;
    DrawLevelBar(level, shown, kLevelColumn[slot]);
  }
  lights.channelLevelShown = lights.channelLevel;
}

void ClearLevelLights() {
  for (int slot : kLevelOrder) DrawLevelBar(0, lights.channelLevelShown[slot], kLevelColumn[slot]);
  lights.channelLevelShown.fill(0);
}

void ToggleLevelLights() {
  settings.levelLightsOn = settings.levelLightsOn != 0 ? 0 : 1;
  if (settings.levelLightsOn == 0) ClearLevelLights();
}

void InitLights() {
  settings.lightGain = {10000, 10000, 30000};
  pulsePalette.fill(0);
  lights.bandLevel.fill(0);
}

void InitLevelLights() {
  lights.channelLevel.fill(0);
  lights.channelLevelShown.fill(0);
}
