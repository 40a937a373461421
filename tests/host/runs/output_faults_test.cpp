// Outputs the host's file system will not take: a path that cannot be written, and a disk that
// fills up while a WAV is written. Each run says which file and why, ends with exit code 1,
// leaves no cut-off file that would pass for a whole one, and loses none of its other outputs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/mod_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

using testing_support::ReadWav;
using testing_support::RunOndascope;
using testing_support::TempDir;
using testing_support::ToneSong;

std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(OutputFaults, AnUnwritablePathIsNamedWithItsReasonBeforeTheRun) {
  TempDir dir;
  const auto song = dir.Write("song.mod", ToneSong({{428, 339, 285, 214}}).Bytes());
  const auto wav = dir.path() / "mix.wav";
  // Bad for every user, root included: a folder that is not there, a folder, a file as a folder.
  struct Bad {
    std::filesystem::path path;
    const char* reason;
  };
  const Bad bads[] = {{dir.path() / "no" / "such" / "out", "No such file or directory"},
                      {dir.path() / "folder", "folder"},
                      {song / "out", "Not a directory"}};
  std::filesystem::create_directory(dir.path() / "folder");
  for (const Bad& bad : bads) {
    const auto png = bad.path.string() + (bad.path.filename() == "folder" ? "" : ".png");
    const auto badWav = bad.path.string() + (bad.path.filename() == "folder" ? "" : ".wav");
    dir.Write("shot.txt", "1 shot " + png + "\n2 quit\n");
    dir.Write("vshot.txt", "1 key F1\n1.5 vshot " + png + "\n2 quit\n");
    dir.Write("long.txt", "600 quit\n");
    struct Case {
      std::string arguments;
      std::string names;  // the file the message names
    };
    // Each would run for minutes of machine time if the path were found out only at its end.
    const Case cases[] = {
        {"--render " + Quoted(badWav) + " --seconds 600 " + Quoted(song), badWav},
        {"--render " + Quoted(wav) + " --device lpt --tap lpt1 " + Quoted(badWav) +
             " --seconds 600 " + Quoted(song),
         badWav},
        {"--script " + Quoted(dir.path() / "shot.txt") + " --render " + Quoted(wav) + " " +
             Quoted(song),
         png},
        {"--script " + Quoted(dir.path() / "vshot.txt") + " " + Quoted(song), png},
        {"--screenshot " + Quoted(png) + " " + Quoted(song), png},
        {"--script " + Quoted(dir.path() / "long.txt") + " --screenshot " + Quoted(png) + " " +
             Quoted(song),
         png},
    };
    for (const Case& c : cases) {
      std::filesystem::remove(wav);
      const auto run = RunOndascope(c.arguments, true);
      EXPECT_EQ(run.exitCode, 1) << c.arguments << "\n" << run.text;
      EXPECT_TRUE(Contains(run.text, c.names)) << c.arguments << "\n" << run.text;
      EXPECT_TRUE(Contains(run.text, bad.reason)) << c.arguments << "\n" << run.text;
      EXPECT_FALSE(std::filesystem::exists(wav)) << "no empty WAV passes for a result\n"
                                                 << c.arguments;
    }
  }
}

// The run under a limit on the size of the files it writes, as a full disk would stop it:
// writes beyond the limit fail (EFBIG) instead of killing the process.
testing_support::ProcessOutput RunWithFileSizeLimit(int blocks, const std::string& arguments) {
  const TempDir dir;
  const auto wrapper = dir.Write("limited.sh", "trap '' XFSZ\nulimit -f " + std::to_string(blocks) +
                                                   "\nexec " + ONDASCOPE_BINARY + " \"$@\"\n");
  return testing_support::RunCommand("bash " + Quoted(wrapper) + " " + arguments + " 2>&1");
}

// A WAV cut off where the disk filled: libsndfile reads it, and its header counts exactly the
// whole frames in the file.
void ExpectValidUpToItsEnd(const std::filesystem::path& path, int bytesPerFrame, int rateHz) {
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  const auto wav = ReadWav(path);
  EXPECT_EQ(wav.info.samplerate, rateHz) << path;
  EXPECT_GT(wav.info.frames, 0) << path;
  const auto data = static_cast<std::uintmax_t>(wav.info.frames * bytesPerFrame);
  // (An odd count of data bytes may have its pad byte.)
  const auto size = std::filesystem::file_size(path);
  EXPECT_TRUE(size == 44 + data || size == 44 + data + (data & 1)) << path << ": " << size;
}

TEST(OutputFaults, AFullDiskLeavesEachWavValidUpToWhereItStopped) {
  TempDir dir;
  const auto song = dir.Write("song.mod", ToneSong({{428, 339, 285, 214}}).Bytes());
  const auto mix = dir.path() / "mix.wav";
  const auto tap = dir.path() / "tap.wav";
  // 100 KiB: about half a second of the mix's 192,000 bytes a second. The render stops there;
  // the tap (18,078 one-byte frames a second) keeps what came until then, whole.
  const auto run =
      RunWithFileSizeLimit(100, "--render " + Quoted(mix) + " --device lpt --tap lpt1 " +
                                    Quoted(tap) + " --seconds 30 " + Quoted(song));
  EXPECT_EQ(run.exitCode, 1) << run.text;
  EXPECT_TRUE(Contains(run.text, "writing " + mix.string() + " failed (File too large)"))
      << run.text;
  EXPECT_FALSE(Contains(run.text, tap.string())) << run.text;
  ExpectValidUpToItsEnd(mix, 4, 48'000);
  ExpectValidUpToItsEnd(tap, 1, 18'078);
  const double mixSeconds = ReadWav(mix).info.frames / 48'000.0;
  const double tapSeconds = ReadWav(tap).info.frames / 18'078.0;
  EXPECT_LT(tapSeconds, 1.0) << "the render stopped with the mix";
  EXPECT_GE(tapSeconds, mixSeconds);

  // A tap that fills the disk on its own (the mix going nowhere) is cut the same way.
  std::filesystem::remove(tap);
  const auto tapRun =
      RunWithFileSizeLimit(100, "--render /dev/null --device lpt --rate 44100 --tap lpt1 " +
                                    Quoted(tap) + " --seconds 5 " + Quoted(song));
  EXPECT_EQ(tapRun.exitCode, 1) << tapRun.text;
  EXPECT_TRUE(Contains(tapRun.text, "writing " + tap.string() + " failed (File too large)"))
      << tapRun.text;
  ExpectValidUpToItsEnd(tap, 1, 44'191);
  EXPECT_EQ(std::filesystem::file_size(tap), 100u * 1024) << "one-byte frames: up to the limit";
}

// A picture or a video that could not be written whole is not left behind; the WAV beside it
// keeps what was written.
TEST(OutputFaults, AFullDiskLeavesNoCutOffPictureOrVideo) {
  TempDir dir;
  const auto song = dir.Write("song.mod", ToneSong({{428, 339, 285, 214}}).Bytes());
  const auto png = dir.path() / "panel.png";
  const auto shot = RunWithFileSizeLimit(4, "--screenshot " + Quoted(png) + " " + Quoted(song));
  EXPECT_EQ(shot.exitCode, 1) << shot.text;
  EXPECT_TRUE(Contains(shot.text, png.string())) << shot.text;
  EXPECT_TRUE(Contains(shot.text, "File too large")) << shot.text;
  EXPECT_FALSE(std::filesystem::exists(png));

  const auto mix = dir.path() / "mix.wav";
  const auto video = dir.path() / "clip.mkv";
  const auto run = RunWithFileSizeLimit(200, "--render " + Quoted(mix) + " --video " +
                                                 Quoted(video) + " --seconds 3 " + Quoted(song));
  EXPECT_EQ(run.exitCode, 1) << run.text;
  EXPECT_TRUE(Contains(run.text, "writing " + video.string() + " failed")) << run.text;
  EXPECT_TRUE(Contains(run.text, "writing " + mix.string() + " failed")) << run.text;
  EXPECT_FALSE(std::filesystem::exists(video));
  ExpectValidUpToItsEnd(mix, 4, 48'000);
}

}  // namespace
