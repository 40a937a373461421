#pragma once

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace testing_support {

// A WAV file as libsndfile reads it back.
struct WavContents {
  SF_INFO info{};
  std::vector<short> samples;  // 8-bit files scaled by libsndfile: (byte - 128) × 256
};

inline WavContents ReadWav(const std::filesystem::path& path) {
  WavContents contents;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &contents.info);
  if (file == nullptr) return contents;
  contents.samples.resize(static_cast<std::size_t>(contents.info.frames * contents.info.channels));
  sf_read_short(file, contents.samples.data(), static_cast<sf_count_t>(contents.samples.size()));
  sf_close(file);
  return contents;
}

// Root mean square of samples [first, last).
inline double Rms(const std::vector<short>& samples, std::size_t first, std::size_t last) {
  double sum = 0;
  for (std::size_t i = first; i < last; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

}  // namespace testing_support
