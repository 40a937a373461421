// The whole program's start, as the window runs it, heard on each device: nothing sounds until
// the song does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/mod_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

using testing_support::TempDir;

// Louder than this is sound; up to a few units is the speakers' rounding.
constexpr int kSound = 64;
constexpr int kFewUnits = 4;
constexpr std::size_t kRate = 48000;

struct Start {
  std::size_t first = 0;  // frame of the first sample louder than kSound
  int loudestBefore = 0;  // before it, but for the millisecond that leads up to it
  double rmsAfter = 0;    // over the 100 ms from it
};

// A scripted run of the whole program on `device` with a four-channel tone from the song's first
// row, recorded from the machine's start.
Start Hear(const TempDir& dir, const std::string& device) {
  const auto wav = dir.path() / (device + ".wav");
  const auto run = testing_support::RunOndascope(
      "--device " + device + " --script '" + (dir.path() / "run.txt").string() + "' --render '" +
          wav.string() + "' '" + (dir.path() / "tone.mod").string() + "'",
      true);
  EXPECT_EQ(run.exitCode, 0) << device << ": " << run.text;
  const std::vector<short> s = testing_support::ReadWav(wav).samples;
  Start start;
  std::size_t i = 0;
  while (i < s.size() && std::abs(int{s[i]}) <= kSound) ++i;
  start.first = i / 2;
  for (std::size_t k = 0; k + 2 * kRate / 1000 < i; ++k) {
    start.loudestBefore = std::max(start.loudestBefore, std::abs(int{s[k]}));
  }
  const std::size_t from = std::min(s.size(), 2 * (start.first + kRate / 100));
  const std::size_t to = std::min(s.size(), 2 * (start.first + kRate / 10));
  start.rmsAfter = testing_support::Rms(s, from, to);
  return start;
}

TEST(QuietStart, NothingSoundsBeforeTheSongOnAnyDevice) {
  TempDir dir;
  const auto bytes = testing_support::ToneSong({{428, 339, 285, 214}}).Bytes();
  std::ofstream(dir.path() / "tone.mod", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::ofstream(dir.path() / "run.txt") << "1.5 quit\n";
  // A plain DAC's first sound is the song's first note.
  const Start reference = Hear(dir, "lpt");
  ASSERT_GT(reference.rmsAfter, 1000);

  struct Device {
    const char* name;
    // The PC speaker's cone and the FM chip's held operator settle when the device starts,
    // with the song, some ticks before its first note sounds; the others are silent DACs then.
    bool settlesAtItsStart;
  };
  for (const Device& d :
       {Device{"sb", false}, Device{"sb20", false}, Device{"sbpro", false},
        Device{"sb16mono", false}, Device{"sb16stereo", false}, Device{"lpt", false},
        Device{"lptstereo", false}, Device{"stereoinone", false}, Device{"speaker", true},
        Device{"adlib", true}, Device{"sblpt", false}}) {
    const Start start = Hear(dir, d.name);
    EXPECT_LE(start.loudestBefore, kFewUnits) << d.name << ", before frame " << start.first;
    if (d.settlesAtItsStart) {
      // The song's start: its first note sounds a few ticks later.
      EXPECT_GE(start.first + kRate / 5, reference.first) << d.name;
    } else {
      EXPECT_GT(start.rmsAfter, 1000)
          << d.name << ": the first sound, at frame " << start.first << ", is the song's";
    }
  }
}

}  // namespace
