#pragma once

#include <sndfile.h>

#include <algorithm>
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

// Amplitude of the tone at `hz` in channel `channel` of an interleaved recording, over
// [first, last) seconds: a Hann-windowed DFT at 1 Hz steps, scaled so that a sine of amplitude
// A gives about A. The search reaches 3.5 % below `hz`: a looped sample restarts at its loop
// start without the overshoot, which lowers a high pitch by up to a sample each loop.
inline double ToneLevel(const WavContents& wav, int channel, double first, double last, double hz) {
  const int channels = wav.info.channels;
  const double rate = wav.info.samplerate;
  const auto begin = static_cast<std::size_t>(first * rate);
  const auto end = std::min(static_cast<std::size_t>(last * rate),
                            wav.samples.size() / static_cast<std::size_t>(channels));
  if (end <= begin + 1) return 0;
  const double n = static_cast<double>(end - begin);
  double best = 0;
  for (double f = hz * 0.965; f <= hz + 3; f += 1) {
    double re = 0;
    double im = 0;
    double weight = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const double k = static_cast<double>(i - begin);
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * k / (n - 1));
      const double phase = 2 * M_PI * f * static_cast<double>(i) / rate;
      const double v = w * wav.samples[i * channels + channel];
      re += v * std::cos(phase);
      im -= v * std::sin(phase);
      weight += w;
    }
    best = std::max(best, 2 * std::sqrt(re * re + im * im) / weight);
  }
  return best;
}

}  // namespace testing_support
