#pragma once

// The status panel's live state and its start-up defaults, the default palette among them.

#include <array>
#include <cstdint>

struct LedPlace {
  std::uint8_t column = 0;  // byte column
  std::int16_t row = 0;
};

struct StatusPanelState {
  std::uint8_t lastRowShown = 255;  // 255 = none
  std::uint16_t lastRateShown = 0;  // 0 = none
  bool freqRunningShown = true;     // the frequency field shows its running colours
  std::array<std::uint8_t, 4> lastMarked{31, 31, 31, 31};  // per channel, the sample lit last
  std::uint32_t tickCountSeen = 0;  // the engine's tick count at the previous display pass
  std::uint32_t blocksSeen = 0;     // and its count of mixed blocks
};

extern StatusPanelState statusPanel;

// The LED beside sample index s (0..31) in the sample list.
constexpr LedPlace LedPosition(std::uint8_t s) {
  return s < 16 ? LedPlace{1, static_cast<std::int16_t>(530 + 17 * s)}
                : LedPlace{26, static_cast<std::int16_t>(530 + 17 * (s - 16))};
}

// Start-up defaults; also loads the default palette.
void InitStatusPanel();
// Loads the default panel colours into the settings.
void SetDefaultPalette();
