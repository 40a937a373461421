/*
 * Converts a stream from one rate to another by moving a 32.32 fixed-point position that carries
 * over from call to call. The caller asks InputFor how much input the next block takes, then gives
 * Run exactly that many frames.
 */
#include "host/audio/resampler.h"

#include <cassert>

namespace host {

namespace {
std::int16_t Between(std::int16_t a, std::int16_t b, std::uint64_t fraction) {
  const std::int64_t delta = static_cast<std::int64_t>(b) - a;
  return static_cast<std::int16_t>(a + ((delta * static_cast<std::int64_t>(fraction)) >> 32));
}
}  // namespace

Resampler::Resampler(int inRateHz, int outRateHz)
    : step_((static_cast<std::uint64_t>(inRateHz) << kFractionBits) /
            static_cast<std::uint64_t>(outRateHz)),
      // The first output waits for the first input, so nothing is made up before the stream.
      position_(kOne) {}

// The last output lies outFrames - 1 steps on, and the whole part of its position is the number of
// frames to load: at 2:1 from the start, three outputs take 1 + 2 * 2 = 5.
std::size_t Resampler::InputFor(std::size_t outFrames) const {
  if (outFrames == 0) return 0;
  return static_cast<std::size_t>((position_ + step_ * (outFrames - 1)) >> kFractionBits);
}

void Resampler::Run(std::span<const StereoFrame> in, std::span<StereoFrame> out) {
  assert(in.size() == InputFor(out.size()));
  std::size_t next = 0;
  for (StereoFrame& frame : out) {
    while (position_ >= kOne) {
      previous_ = current_;
      current_ = in[next++];
      position_ -= kOne;
    }
    frame = StereoFrame{Between(previous_.left, current_.left, position_),
                        Between(previous_.right, current_.right, position_)};
    position_ += step_;
  }
}

}  // namespace host
