#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace {

// Reading the speakers offline needs no display: the whole run, from the program's start, in
// a 48 kHz stereo WAV; with a script, as long as the script lets the program run.
TEST(RenderOption, RecordsTheWholeRunOffline) {
  testing_support::TempDir dir;
  dir.Write("quit.txt", std::vector<std::uint8_t>{'1', ' ', 'q', 'u', 'i', 't', '\n'});
  const struct {
    std::string options;
    double atLeastSeconds;
  } cases[] = {{"", 0.0}, {"--script " + (dir.path() / "quit.txt").string(), 1.0}};
  for (const auto& c : cases) {
    const auto wav = dir.path() / "out.wav";
    const auto run = testing_support::RunOndascope(
        "--render " + wav.string() + " " + c.options + " " + ONDASCOPE_DEMO_SONG, true);
    EXPECT_EQ(run.exitCode, 0) << run.text;
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << c.options;
    sf_close(file);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_GE(static_cast<double>(info.frames) / 48000, c.atLeastSeconds) << c.options;
  }
  const auto bad =
      testing_support::RunOndascope("--render " + (dir.path() / "no" / "such.wav").string(), true);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.text.find("no recording"), std::string::npos) << bad.text;
}

}  // namespace
