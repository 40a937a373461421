#pragma once

#include <cstdint>
#include <span>

namespace host {

// One stereo frame of 16-bit samples, as the speakers produce them.
struct StereoFrame {
  std::int16_t left = 0;
  std::int16_t right = 0;
  bool operator==(const StereoFrame&) const = default;
};

// Converts a stream of frames from one rate to another by linear interpolation between
// neighbouring input frames. It runs on the audio device's thread: no allocation, no locks.
class Resampler {
 public:
  Resampler(int inRateHz, int outRateHz);

  // How many input frames the next `outFrames` outputs take.
  std::size_t InputFor(std::size_t outFrames) const;
  // Makes out.size() frames from exactly InputFor(out.size()) input frames.
  void Run(std::span<const StereoFrame> in, std::span<StereoFrame> out);

 private:
  static constexpr int kFractionBits = 32;
  static constexpr std::uint64_t kOne = std::uint64_t{1} << kFractionBits;
  std::uint64_t step_;          // input frames per output frame, 32.32 fixed point
  std::uint64_t position_ = 0;  // between previous_ (0) and current_ (kOne), may reach beyond
  StereoFrame previous_;
  StereoFrame current_;
};

}  // namespace host
