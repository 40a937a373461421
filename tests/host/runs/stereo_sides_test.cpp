// "SB + DAC on LPT" heard as the stereo device it is: channels 1 and 4 on the card, on the
// left; channels 2 and 3 on the parallel port's DAC, on the right; each side as loud as the
// other stereo devices play it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "support/mod_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

using testing_support::Rms;
using testing_support::TempDir;

struct Sides {
  double left = 0;
  double right = 0;
};

// The two sides' RMS over the second second of a render of `song` on `device` at 22,050 Hz
// (the highest rate all three devices compared here reach).
Sides Render(const TempDir& dir, const std::string& song, const std::string& device) {
  const auto wav = dir.path() / (song + "." + device + ".wav");
  const auto run = testing_support::RunOndascope("--device " + device + " --rate 22050 --render '" +
                                                     wav.string() + "' --seconds 2 '" +
                                                     (dir.path() / song).string() + "'",
                                                 true);
  EXPECT_EQ(run.exitCode, 0) << run.text;
  const auto contents = testing_support::ReadWav(wav);
  std::vector<short> left;
  std::vector<short> right;
  for (std::size_t i = 2 * 48000; i + 1 < contents.samples.size(); i += 2) {
    left.push_back(contents.samples[i]);
    right.push_back(contents.samples[i + 1]);
  }
  return {Rms(left, 0, left.size()), Rms(right, 0, right.size())};
}

TEST(StereoSides, TheCardIsTheLeftSideAndTheLptDacTheRightAtTheLevelOfTheOtherStereoDevices) {
  TempDir dir;
  struct Fixture {
    const char* name;
    std::array<std::uint16_t, 4> periods;
    bool left;
  };
  for (const Fixture& f : {Fixture{"one.mod", {428, 0, 0, 0}, true},      // channel 1: the card
                           Fixture{"two.mod", {0, 428, 0, 0}, false}}) {  // channel 2: the LPT DAC
    // A channel without a note keeps quiet only without a sample number either.
    testing_support::ModFile song = testing_support::ToneSong({f.periods});
    std::erase_if(song.cells,
                  [](const testing_support::ModFile::Cell& c) { return c.period == 0; });
    const auto bytes = song.Bytes();
    std::ofstream(dir.path() / f.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const Sides paired = Render(dir, f.name, "sblpt");
    const double heard = f.left ? paired.left : paired.right;
    const double other = f.left ? paired.right : paired.left;
    EXPECT_GT(heard, 5000) << f.name;
    EXPECT_LT(other, 4) << f.name << ": the other side is silent";
    // The SB Pro plays channels 1 and 4 on the left too; the stereo LPT DAC puts its sides the
    // other way round, so its louder side is the one to compare.
    const Sides pro = Render(dir, f.name, "sbpro");
    EXPECT_NEAR(heard, f.left ? pro.left : pro.right, heard * 0.01) << f.name;
    const Sides lpt = Render(dir, f.name, "lptstereo");
    EXPECT_NEAR(heard, std::max(lpt.left, lpt.right), heard * 0.01) << f.name;
  }
}

}  // namespace
