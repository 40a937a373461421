#pragma once

#include <array>
#include <cstdint>

#include "foundation/short_string.h"

// The main program's flags.
struct CoreState {
  bool quitRequested = false;
  bool moduleLoaded = false;
  bool paused = false;
  bool pictureMode = false;
  std::uint8_t openDialog = 0;  // 0 none, 1 help, 2 mixer, 4 configuration, 5 play device
  ShortString currentFileName;
  bool loadFailed = false;
};

extern CoreState coreState;

// The dialogs' numbers in `openDialog`.
constexpr std::uint8_t kNoDialog = 0;
constexpr std::uint8_t kHelpDialog = 1;
constexpr std::uint8_t kMixerDialog = 2;
constexpr std::uint8_t kConfigDialog = 4;
constexpr std::uint8_t kPlayDeviceDialog = 5;

// Voice n (1..4) of the panel, the keys and the scopes is engine channel voiceChannel[n]: the
// two left channels first, then the two right ones.
inline constexpr std::array<std::uint8_t, 5> voiceChannel{0, 1, 4, 2, 3};
