#pragma once

#include <cstdint>

#include "core/short_string.h"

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

// The recent sound and trace memory every display reads (allocated once the first module is in).
constexpr std::size_t kScopeBufferBytes = 9022;
extern std::uint8_t* scopeBuffer;
