// What the PC speaker sounds like through its cone: the music without the pulse-width carrier.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "support/mod_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

using testing_support::ReadWav;
using testing_support::RunOndascope;
using testing_support::TempDir;

// The carrier at the starting rate: divisor 66.
constexpr double kCarrierHz = 1'193'182.0 / 66;

// The share of the mono mix's power within 150 Hz of `hz`, by Hann-windowed DFTs of 0.1 s.
double ShareNear(const testing_support::WavContents& wav, double hz) {
  constexpr std::size_t kWindow = 4800;
  const std::size_t frames = wav.samples.size() / 2;
  double total = 0;
  double band = 0;
  std::vector<double> x(kWindow);
  for (std::size_t start = 0; start + kWindow <= frames; start += kWindow) {
    for (std::size_t n = 0; n < kWindow; ++n) {
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(n) / kWindow);
      x[n] = w * (wav.samples[2 * (start + n)] + wav.samples[2 * (start + n) + 1]) / 2.0;
      total += x[n] * x[n];
    }
    for (int k = static_cast<int>((hz - 150) / 10); k <= static_cast<int>((hz + 150) / 10); ++k) {
      double re = 0;
      double im = 0;
      for (std::size_t n = 0; n < kWindow; ++n) {
        const double phase = 2 * M_PI * k * static_cast<double>(n) / kWindow;
        re += x[n] * std::cos(phase);
        im -= x[n] * std::sin(phase);
      }
      band += 2 * (re * re + im * im) / kWindow;
    }
  }
  return total > 0 ? band / total : 0;
}

TEST(SpeakerSound, TheCarrierIsUnderOnePercentOfTheDemoSongsPower) {
  TempDir dir;
  const auto wav = dir.path() / "demo.wav";
  const auto run =
      RunOndascope("--render '" + wav.string() + "' --device speaker --seconds 20", true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  const auto contents = ReadWav(wav);
  EXPECT_LT(ShareNear(contents, kCarrierHz), 0.01);
  EXPECT_GT(testing_support::Rms(contents.samples, 2 * 48000, 2 * 480000), 1000) << "music heard";
}

// A song with nothing to play is silence from its start, on a machine whose card detection has
// played its probes: the cone settles onto the pulses' mean without a click.
TEST(SpeakerSound, ASongWithNothingToPlayIsSilentAfterItsStart) {
  TempDir dir;
  const auto song = dir.path() / "EMPTY.MOD";
  const auto bytes = testing_support::ModFile{}.Bytes();
  std::ofstream(song, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const auto wav = dir.path() / "empty.wav";
  const auto run = RunOndascope(
      "--render '" + wav.string() + "' --device speaker '" + song.string() + "'", true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  const auto contents = ReadWav(wav);
  ASSERT_GT(contents.samples.size(), 2u * 48000 * 5);
  EXPECT_LT(testing_support::Rms(contents.samples, 0, contents.samples.size()), 30);
  EXPECT_LT(testing_support::Rms(contents.samples, 0, 2 * 960), 300) << "no click at the start";
}

}  // namespace
