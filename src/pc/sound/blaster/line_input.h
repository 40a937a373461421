#pragma once

#include <cstdint>
#include <limits>

#include "pc/board/virtual_time.h"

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

// Where a source of `rateHz` frames a second stands `elapsed` (0 or more) after its start: the
// whole frame and the rest in billionths of a frame. In 128 bits: at 48,000 Hz the product
// leaves 64 bits after 53 hours. A frame beyond 64 bits reads as the largest there is.
struct FramePosition {
  std::int64_t frame = 0;
  std::int64_t billionths = 0;
};
inline FramePosition FramePositionAt(TimeNs elapsed, std::int64_t rateHz) {
  const __int128 scaled = static_cast<__int128>(elapsed) * rateHz;
  const __int128 frame = scaled / kNsPerSecond;
  constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
  return {frame > kLast ? kLast : static_cast<std::int64_t>(frame),
          static_cast<std::int64_t>(scaled % kNsPerSecond)};
}

}  // namespace pc
