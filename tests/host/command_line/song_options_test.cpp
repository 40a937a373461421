// The Misc tab's options on the command line, as a user gives them to `--info` and `--render`:
// tempo commands, looping, backward jumps, stereo mixing, the defective-module policy.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/program.h"
#include "host/command_line/command_line.h"
#include "support/mod_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

using testing_support::ModFile;
using testing_support::RunOndascope;
using testing_support::TempDir;

std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

double Seconds(const std::string& json) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"seconds\":([0-9.]+)"))) return -1;
  return std::stod(match[1]);
}

bool Endless(const std::string& json) {
  return json.find("\"endless\":true") != std::string::npos;
}

double WavSeconds(const std::filesystem::path& wav) {
  const auto contents = testing_support::ReadWav(wav);
  return static_cast<double>(contents.info.frames) / 48000;
}

// One pattern of a tone on channel 1 from row 0, at speed 3 and 250 beats a minute: 64 rows of
// 3 ticks, 1.92 s with tempo commands and 3.84 s without.
ModFile FastSong() {
  ModFile song = testing_support::ToneSong({{428, 0, 0, 0}});
  song.cells.push_back({0, 0, 1, 0, 0, 0xF, 3});
  song.cells.push_back({0, 0, 2, 0, 0, 0xF, 250});
  return song;
}

TEST(SongOptions, ASwitchNotGivenLeavesTheSavedSettingAlone) {
  const auto take = [](std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "ondascope");
    return host::TakeCommandLine(static_cast<int>(arguments.size()), arguments.data()).options;
  };
  const OptionRequest none = take({"song.mod"});
  EXPECT_FALSE(none.tempoCommands);
  EXPECT_FALSE(none.loopSong);
  EXPECT_FALSE(none.backwardJumps);
  EXPECT_FALSE(none.stereoMixing);
  EXPECT_FALSE(none.defectivePolicy);
  const OptionRequest given =
      take({"--tempo", "--no-loop", "--backward-jumps", "--defective", "skip", "song.mod"});
  EXPECT_EQ(given.tempoCommands, 1);
  EXPECT_EQ(given.loopSong, 0);
  EXPECT_EQ(given.backwardJumps, 1);
  EXPECT_FALSE(given.stereoMixing);
  EXPECT_EQ(given.defectivePolicy, 0);
  EXPECT_EQ(RunOndascope("--info x.mod --tempo --no-tempo").exitCode, 2);
}

TEST(SongOptions, InfoGivesTheLengthAsTheSongPlaysWithTheOptions) {
  TempDir dir;
  const auto file = dir.Write("fast.mod", FastSong().Bytes());
  struct Case {
    const char* options;
    double seconds;
    bool endless;
  };
  for (const Case& c :
       {Case{"", 3.84, false}, Case{"--tempo", 1.92, false}, Case{"--tempo --loop", 1.92, true},
        Case{"--no-tempo", 3.84, false}, Case{"--backward-jumps", 3.84, false}}) {
    const auto out = RunOndascope(std::string("--info ") + Quoted(file) + " " + c.options);
    ASSERT_EQ(out.exitCode, 0) << c.options;
    EXPECT_DOUBLE_EQ(Seconds(out.text), c.seconds) << c.options << out.text;
    EXPECT_EQ(Endless(out.text), c.endless) << c.options;
  }
}

TEST(SongOptions, ARenderWithTempoCommandsLastsWhatInfoSays) {
  TempDir dir;
  const auto file = dir.Write("fast.mod", FastSong().Bytes());
  for (const std::string options : {"", "--tempo"}) {
    const auto wav = dir.path() / "out.wav";
    const auto info = RunOndascope("--info " + Quoted(file) + " " + options);
    const auto run = RunOndascope("--render " + Quoted(wav) + " " + options + " " + Quoted(file));
    ASSERT_EQ(run.exitCode, 0) << options;
    // The five silent ticks of the start and a block of the device's latency come first; the
    // last row's later ticks are not played (its advance ends the song).
    EXPECT_NEAR(WavSeconds(wav), Seconds(info.text) + 0.08, 0.04) << options;
  }
}

TEST(SongOptions, ALoopingRenderStopsAfterOnePassUnlessItIsGivenItsLength) {
  TempDir dir;
  const auto file = dir.Write("fast.mod", FastSong().Bytes());
  const auto plain = dir.path() / "plain.wav";
  const auto looped = dir.path() / "looped.wav";
  const auto timed = dir.path() / "timed.wav";
  ASSERT_EQ(RunOndascope("--render " + Quoted(plain) + " " + Quoted(file)).exitCode, 0);
  const auto run = RunOndascope("--render " + Quoted(looped) + " --loop " + Quoted(file), true);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_NE(run.text.find("one pass rendered"), std::string::npos) << run.text;
  EXPECT_DOUBLE_EQ(WavSeconds(looped), WavSeconds(plain));
  ASSERT_EQ(
      RunOndascope("--render " + Quoted(timed) + " --loop --seconds 9 " + Quoted(file)).exitCode,
      0);
  EXPECT_NEAR(WavSeconds(timed), 9, 0.001);
  // Still sounding in its third pass.
  const auto contents = testing_support::ReadWav(timed);
  EXPECT_GT(testing_support::Rms(contents.samples, 2 * 48000 * 8, 2 * 48000 * 9), 300);
}

TEST(SongOptions, StereoMixingCrossfeedsARender) {
  TempDir dir;
  // Channel 1 alone (the others name no sample): one side of the stereo devices.
  ModFile song = testing_support::ToneSong({{428, 0, 0, 0}});
  song.cells.resize(1);
  const auto file = dir.Write("one.mod", song.Bytes());
  std::array<std::array<double, 2>, 2> movement{};  // [mixing][side]
  for (const int mixing : {0, 1}) {
    const auto wav = dir.path() / "out.wav";
    const std::string option = mixing != 0 ? " --stereo-mixing" : "";
    ASSERT_EQ(RunOndascope("--render " + Quoted(wav) + " --device lptstereo --seconds 2" + option +
                           " " + Quoted(file))
                  .exitCode,
              0);
    const auto contents = testing_support::ReadWav(wav);
    for (std::size_t f = 48000; f < 96000; ++f) {
      for (int side = 0; side < 2; ++side) {
        movement[mixing][side] +=
            std::abs(contents.samples[2 * f + side] - contents.samples[2 * f + 2 + side]);
      }
    }
  }
  const int quiet = movement[0][0] < movement[0][1] ? 0 : 1;
  EXPECT_LT(movement[0][quiet], 1e5) << "without it the other side stays still";
  EXPECT_GT(movement[1][quiet], 0.2 * movement[0][1 - quiet]) << "with it the tone reaches it";
}

TEST(SongOptions, DefectiveSkipRefusesADamagedModuleAndWritesNoRender) {
  TempDir dir;
  std::vector<std::uint8_t> bytes = testing_support::ToneSong({{428, 0, 0, 0}}).Bytes();
  bytes.resize(bytes.size() - 10);  // cut inside its sample
  const auto file = dir.Write("cut.mod", bytes);
  const auto wav = dir.path() / "out.wav";
  const auto skipped =
      RunOndascope("--render " + Quoted(wav) + " --defective skip " + Quoted(file), true);
  // Nothing was left to play: no WAV, and the code of a render that found no module.
  EXPECT_EQ(skipped.exitCode, 3);
  EXPECT_NE(skipped.text.find("--defective skip: not played"), std::string::npos) << skipped.text;
  EXPECT_FALSE(std::filesystem::exists(wav));
  EXPECT_EQ(RunOndascope("--render " + Quoted(wav) + " --defective load " + Quoted(file)).exitCode,
            4);
  EXPECT_EQ(RunOndascope("--render " + Quoted(wav) + " --defective never " + Quoted(file)).exitCode,
            2);
}

// The shape of a module whose first position jumps back to itself row by row, each jump with a
// break to the next row (trackers play the pattern through). The first jump of a row wins
// here: each goes back to row 0, which the pre-scan takes for the song's loop.
ModFile JumpsBackRowByRow() {
  ModFile song = testing_support::ToneSong({{0, 0, 0, 0}, {428, 428, 0, 0}});
  for (int row = 1; row < 63; row += 2) {
    song.cells.push_back({0, row, 0, 0, 0, 0xB, 0});
    song.cells.push_back({0, row, 1, 0, 0, 0xD, static_cast<std::uint8_t>(row + 1)});
  }
  return song;
}

TEST(SongOptions, BackwardJumpsPlayASongThatJumpsBackRowByRowAsFarAsItsJumpsLead) {
  TempDir dir;
  const auto file = dir.Write("jumps.mod", JumpsBackRowByRow().Bytes());
  const auto info = RunOndascope("--info " + Quoted(file) + " --backward-jumps");
  EXPECT_DOUBLE_EQ(Seconds(info.text), 0.24);
  EXPECT_TRUE(Endless(info.text)) << "rows 0 and 1 for ever";

  const auto plain = dir.path() / "plain.wav";
  ASSERT_EQ(RunOndascope("--render " + Quoted(plain) + " " + Quoted(file)).exitCode, 0);
  EXPECT_NEAR(WavSeconds(plain), 0.26, 0.03) << "the song ends at its first jump back";

  const auto onePass = dir.path() / "pass.wav";
  const auto told =
      RunOndascope("--render " + Quoted(onePass) + " --backward-jumps " + Quoted(file), true);
  ASSERT_EQ(told.exitCode, 0);
  EXPECT_NE(told.text.find("one pass rendered"), std::string::npos) << told.text;
  EXPECT_DOUBLE_EQ(WavSeconds(onePass), WavSeconds(plain));

  const auto minute = dir.path() / "minute.wav";
  ASSERT_EQ(
      RunOndascope("--render " + Quoted(minute) + " --backward-jumps --seconds 61 " + Quoted(file))
          .exitCode,
      0);
  EXPECT_NEAR(WavSeconds(minute), 61, 0.001);
}

}  // namespace
