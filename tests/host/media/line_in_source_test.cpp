// What the host plugs into the card's line input: a sound file resampled to the ADC's moments,
// and the recording device through SDL's capture path.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <thread>
#include <vector>

#include "host/audio/capture_line_input.h"
#include "host/command_line/line_in_option.h"
#include "host/media/wav_line_input.h"
#include "support/temp_dir.h"

namespace host {
namespace {

using pc::kNsPerMillisecond;

void WriteWav(const std::filesystem::path& path, int rate, int channels,
              const std::vector<short>& samples, int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

TEST(LineInOption, NamesAFileTheCaptureDeviceOrNothing) {
  std::string error;
  EXPECT_EQ(ParseLineIn("none", error)->kind, LineInChoice::Kind::kNone);
  EXPECT_EQ(ParseLineIn("capture", error)->kind, LineInChoice::Kind::kCapture);
  EXPECT_EQ(ParseLineIn("capture:USB Mic", error)->device, "USB Mic");
  EXPECT_EQ(ParseLineIn("tone.wav", error)->file, "tone.wav");
  EXPECT_FALSE(ParseLineIn("", error));
  EXPECT_FALSE(error.empty());

  MachineSetup setup;
  std::ostringstream errors;
  EXPECT_FALSE(ApplyLineIn("/nonexistent/tone.wav", setup, errors));
  EXPECT_NE(errors.str().find("cannot read"), std::string::npos);
  EXPECT_EQ(setup.lineIn, nullptr);
}

TEST(WavLineInput, ResamplesFromTheFirstMomentAskedAndFallsSilentAfterItsEnd) {
  testing_support::TempDir dir;
  // A mono ramp at 1,000 Hz: frame k holds 1000 k.
  std::vector<short> ramp{0, 1000, 2000, 3000};
  WriteWav(dir.path() / "ramp.wav", 1000, 1, ramp, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  std::string error;
  auto input = WavLineInput::Open(dir.path() / "ramp.wav", error);
  ASSERT_NE(input, nullptr) << error;
  const pc::TimeNs start = 5 * pc::kNsPerSecond;
  EXPECT_EQ(input->At(start).left, 0);
  EXPECT_EQ(input->At(start + 1500 * 1000).left, 1500) << "halfway between frames 1 and 2";
  EXPECT_EQ(input->At(start + 1500 * 1000).right, 1500) << "mono on both sides";
  EXPECT_EQ(input->At(start + 2 * kNsPerMillisecond).left, 2000);
  EXPECT_EQ(input->At(start + 10 * kNsPerMillisecond).left, 0);
  EXPECT_EQ(input->At(start - 1).left, 0);

  // Any format libsndfile reads: 8-bit stereo at 8 kHz.
  std::vector<short> stereo{16384, -16384, 16384, -16384};
  WriteWav(dir.path() / "s8.wav", 8000, 2, stereo, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  auto eight = WavLineInput::Open(dir.path() / "s8.wav", error);
  ASSERT_NE(eight, nullptr) << error;
  EXPECT_EQ(eight->At(0).left, 16384);
  EXPECT_EQ(eight->At(0).right, -16384);

  std::ofstream(dir.path() / "junk.wav") << "not a sound file";
  EXPECT_EQ(WavLineInput::Open(dir.path() / "junk.wav", error), nullptr);

  // A file whose header claims a rate of a thousand million: a few seconds in, the position
  // no longer fits in 64 bits before the division, and the file has long ended.
  WavLineInput fast({{100, 100}, {200, 200}}, 1'073'749'824);
  EXPECT_EQ(fast.At(0).left, 100);
  EXPECT_EQ(fast.At(12 * pc::kNsPerSecond).left, 0);
}

// Both sources (the file, the recording device) place the machine's time in frames this way.
TEST(FramePositionAt, StaysExactWherePositionTimesRateLeavesSixtyFourBits) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    pc::TimeNs elapsed;
    std::int64_t rateHz;
    std::int64_t frame;
    std::int64_t billionths;
  };
  const Case cases[] = {
      {0, 48'000, 0, 0},
      {1'500'000, 1'000, 1, 500'000'000},
      {pc::kNsPerSecond, 48'000, 48'000, 0},
      // 2^63 / 48,000 ns, 53 hours in: where a 64-bit product overflowed.
      {192'153'584'101'142, 48'000, 9'223'372'036, 854'816'000},
      {kMax, 48'000, 442'721'857'769'029, 238'736'000},
      {kMax, std::numeric_limits<std::int32_t>::max(), kMax, -1},  // beyond 64 bits: the largest
  };
  for (const Case& c : cases) {
    const pc::FramePosition at = pc::FramePositionAt(c.elapsed, c.rateHz);
    EXPECT_EQ(at.frame, c.frame) << c.elapsed << " ns at " << c.rateHz << " Hz";
    if (c.billionths >= 0) {
      EXPECT_EQ(at.billionths, c.billionths) << c.elapsed;
    }
  }
}

// SDL's disk driver records from a file: the capture path as a real device would use it, on a
// machine without one.
TEST(CaptureLineInput, TakesWhatSdlsCaptureDeliversAtThePaceOfVirtualTime) {
  testing_support::TempDir dir;
  const std::filesystem::path raw = dir.path() / "in.raw";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < 48000; ++i) {
      const auto left =
          static_cast<std::int16_t>(10000 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
      const std::int16_t right = -6000;
      out.write(reinterpret_cast<const char*>(&left), 2);
      out.write(reinterpret_cast<const char*>(&right), 2);
    }
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
  ::setenv("SDL_DISKAUDIOFILE", (dir.path() / "out.raw").c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  std::string error;
  auto input = CaptureLineInput::Open("", error);
  for (const char* name :
       {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"}) {
    ::unsetenv(name);
  }
  if (input == nullptr) {
    SDL_Quit();
    GTEST_SKIP() << "SDL's disk audio driver is not available: " << error;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (input->FramesCaptured() < 9600 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(input->FramesCaptured(), 9600u);
  int peak = 0;
  int right = 0;
  for (pc::TimeNs t = 0; t < 100 * kNsPerMillisecond; t += 90'000) {
    const auto levels = input->At(t);
    peak = std::max(peak, std::abs(levels.left));
    right = levels.right;
  }
  input.reset();
  SDL_Quit();
  EXPECT_NEAR(peak, 10000, 200);
  EXPECT_EQ(right, -6000);
}

}  // namespace
}  // namespace host
