#pragma once

#include <cstdint>

#include "pc/virtual_time.h"

namespace pc {

// What is plugged into a sound card's line input. The host fills it (a file, a recording
// device); the card's ADC asks for the signal at each of its sample ticks.
class LineInput {
 public:
  // Levels on the speakers' scale: a 16-bit sample's value, full scale ±32768.
  struct Levels {
    std::int32_t left = 0;
    std::int32_t right = 0;
  };
  virtual ~LineInput() = default;
  // The signal at `now`. Times mostly increase; a moment may be asked again (a DMA channel
  // that stopped delivering has its ticks recorded later).
  virtual Levels At(TimeNs now) = 0;
};

}  // namespace pc
