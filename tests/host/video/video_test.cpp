// Music videos: a scripted run written as a video holds what the run's screenshots show, at
// their moments, and the sound the same run records as a WAV, to the sample.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "host/video/progress_bar.h"
#include "host/video/video_format.h"
#include "support/mod_file.h"
#include "support/png_reader.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/video_reader.h"
#include "support/wav_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::DecodeFrameAt;
using testing_support::Picture;
using testing_support::ReadPng;
using testing_support::ReadVideoFacts;
using testing_support::RunOndascope;
using testing_support::TempDir;

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The canvas pixel a screenshot's pixel becomes: 640 × 480 doubled; mode 13h's 320 × 200
// four times as wide and 4.8 times as tall, a 4:3 shape.
struct Layout {
  int pictureWidth;
  int pictureHeight;
};
constexpr int kCanvasWidth = 1280;
constexpr int kCanvasHeight = 960;

// Canvas pixels that are not the screenshot's pixel under them, where the scaling puts it.
int Mismatches(const Picture& frame, const Picture& shot, int tolerance) {
  int wrong = 0;
  for (int y = 0; y < kCanvasHeight; ++y) {
    for (int x = 0; x < kCanvasWidth; ++x) {
      const std::uint32_t want =
          shot.At(x * shot.width / kCanvasWidth, y * shot.height / kCanvasHeight);
      const std::uint32_t got = frame.At(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>(want >> shift & 0xFF);
        const int b = static_cast<int>(got >> shift & 0xFF);
        if (std::abs(a - b) > tolerance) {
          ++wrong;
          break;
        }
      }
    }
  }
  return wrong;
}

// Ten seconds: the panel playing the demo song, then the picture (Z), screenshots at moments
// where both refresh rates start a frame.
struct ScriptedVideo : ::testing::Test {
  TempDir dir;
  fs::path Script() const {
    auto shot = [this](const char* name) { return " shot " + (dir.path() / name).string() + "\n"; };
    return dir.Write("clip.txt", "2.0" + shot("panel1.png") + "4.5" + shot("panel2.png") +
                                     "5 key Z\n7.0" + shot("picture1.png") + "9.0" +
                                     shot("picture2.png") + "10 quit\n");
  }
  testing_support::ProcessOutput Run(const std::string& options) const {
    return RunOndascope("--script " + Quoted(Script()) + " " + options + " " + ONDASCOPE_DEMO_SONG,
                        true);
  }
};

TEST_F(ScriptedVideo, LosslessFramesAreTheScreenshotsAndTheSoundIsTheRecording) {
  const fs::path video = dir.path() / "clip.mkv";
  const fs::path wav = dir.path() / "clip.wav";
  const auto run = Run("--render " + Quoted(wav) + " --video " + Quoted(video));
  ASSERT_EQ(run.exitCode, 0) << run.text;
  EXPECT_EQ(run.text.find('\r'), std::string::npos) << "no progress bar off a terminal";

  const auto facts = ReadVideoFacts(video);
  ASSERT_TRUE(facts.opened);
  ASSERT_EQ(facts.video.size(), 1u);
  ASSERT_EQ(facts.audio.size(), 1u);
  EXPECT_EQ(facts.video[0].codec, "h264");
  EXPECT_EQ(facts.video[0].width, kCanvasWidth);
  EXPECT_EQ(facts.video[0].height, kCanvasHeight);
  EXPECT_EQ(facts.audio[0].codec, "flac");
  EXPECT_EQ(facts.audio[0].sampleRate, 48000);
  EXPECT_EQ(facts.audio[0].channels, 2);

  // The run lasts the script and the program's leave-taking; the video exactly as long as
  // the WAV of the same run, give or take a frame.
  const auto recorded = testing_support::ReadWav(wav);
  const double runSeconds = static_cast<double>(recorded.info.frames) / 48000;
  EXPECT_GT(runSeconds, 10.0);
  EXPECT_LT(runSeconds, 12.0);
  EXPECT_NEAR(facts.seconds, runSeconds, 1.0 / 60);
  EXPECT_EQ(testing_support::DecodeSound16(video), recorded.samples);

  const struct {
    const char* shot;
    double seconds;
    int width;
    int height;
  } moments[] = {{"panel1.png", 2.0, 640, 480},
                 {"panel2.png", 4.5, 640, 480},
                 {"picture1.png", 7.0, 320, 200},
                 {"picture2.png", 9.0, 320, 200}};
  for (const auto& moment : moments) {
    const Picture shot = ReadPng(dir.path() / moment.shot);
    ASSERT_EQ(shot.width, moment.width) << moment.shot;
    ASSERT_EQ(shot.height, moment.height) << moment.shot;
    const Picture frame = DecodeFrameAt(video, moment.seconds);
    ASSERT_EQ(frame.width, kCanvasWidth) << moment.shot;
    EXPECT_EQ(Mismatches(frame, shot, 0), 0) << moment.shot;
  }
  // The pictures move: frames a few refreshes apart differ.
  EXPECT_NE(DecodeFrameAt(video, 7.0).rgb, DecodeFrameAt(video, 7.1).rgb);
}

// The formats players take: the codecs the extension promises, the length of the run, and
// frames close to the screenshots (lossy: a small share of pixels may stray).
TEST_F(ScriptedVideo, Mp4AndWebmHoldTheirCodecsAndLookLikeTheShots) {
  const struct {
    const char* name;
    const char* videoCodec;
    const char* audioCodec;
  } cases[] = {{"clip.mp4", "h264", "aac"}, {"clip.webm", "vp9", "opus"}};
  for (const auto& c : cases) {
    const fs::path video = dir.path() / c.name;
    const auto run = Run("--video " + Quoted(video));
    ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.text;
    const auto facts = ReadVideoFacts(video);
    ASSERT_EQ(facts.video.size(), 1u) << c.name;
    ASSERT_EQ(facts.audio.size(), 1u) << c.name;
    EXPECT_EQ(facts.video[0].codec, c.videoCodec);
    EXPECT_EQ(facts.audio[0].codec, c.audioCodec);
    EXPECT_GT(facts.seconds, 10.0) << c.name;
    EXPECT_LT(facts.seconds, 12.0) << c.name;
    for (const char* shotName : {"panel1.png", "picture1.png"}) {
      const Picture shot = ReadPng(dir.path() / shotName);
      const double at = std::string(shotName) == "panel1.png" ? 2.0 : 7.0;
      const Picture frame = DecodeFrameAt(video, at);
      ASSERT_EQ(frame.width, kCanvasWidth) << c.name;
      EXPECT_LT(Mismatches(frame, shot, 48), kCanvasWidth * kCanvasHeight / 50)
          << c.name << " " << shotName;
    }
  }
}

// The same run gives the same file, byte for byte; and recording the video changes nothing
// the program does (the WAV is the same with and without it).
TEST(Video, TheSameRunGivesTheSameFileAndTheSameSound) {
  TempDir dir;
  const auto script = dir.Write("short.txt", "1 key Z\n2 quit\n");
  std::string bytes[2];
  std::string sound[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path video = dir.path() / ("run" + std::to_string(i) + ".mp4");
    const fs::path wav = dir.path() / ("run" + std::to_string(i) + ".wav");
    const std::string withVideo = i == 0 ? " --video " + Quoted(video) : "";
    const auto run = RunOndascope("--script " + Quoted(script) + " --render " + Quoted(wav) +
                                  withVideo + " " + ONDASCOPE_DEMO_SONG);
    ASSERT_EQ(run.exitCode, 0);
    sound[i] = ReadBytes(wav);
  }
  EXPECT_EQ(sound[0], sound[1]) << "the video left the program's run alone";
  for (int i = 0; i < 2; ++i) {
    const fs::path video = dir.path() / ("again" + std::to_string(i) + ".mp4");
    ASSERT_EQ(RunOndascope("--script " + Quoted(script) + " --video " + Quoted(video) + " " +
                           ONDASCOPE_DEMO_SONG)
                  .exitCode,
              0);
    bytes[i] = ReadBytes(video);
  }
  EXPECT_FALSE(bytes[0].empty());
  EXPECT_EQ(bytes[0], bytes[1]);
}

// `--render` without a script shows the panel as the song plays, for the seconds asked.
TEST(Video, ARenderShowsThePanelForItsSeconds) {
  TempDir dir;
  const fs::path video = dir.path() / "panel.webm";
  const fs::path wav = dir.path() / "panel.wav";
  const auto run = RunOndascope("--render " + Quoted(wav) + " --video " + Quoted(video) +
                                    " --seconds 3 " + ONDASCOPE_DEMO_SONG,
                                true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  const auto facts = ReadVideoFacts(video);
  ASSERT_EQ(facts.video.size(), 1u);
  ASSERT_EQ(facts.audio.size(), 1u);
  EXPECT_GT(facts.seconds, 3.0);
  EXPECT_LT(facts.seconds, 5.0);
  // The panel's 640 × 480 fills the canvas: no border rows at the top.
  const Picture frame = DecodeFrameAt(video, 2.0);
  ASSERT_EQ(frame.width, kCanvasWidth);
  const Picture atStart = DecodeFrameAt(video, 0.0);
  EXPECT_NE(frame.rgb, atStart.rgb) << "the text screen gave way to the panel";
}

// A song of 64 rows at one tick a row, 1.28 s.
testing_support::ModFile ShortSong() {
  testing_support::ModFile song;
  song.samples[0].lengthWords = 512;
  song.cells.push_back({0, 0, 0, 1, 428, 0xF, 0x01});
  return song;
}

// Without --seconds the clip ends with the song.
TEST(Video, ARenderWithoutSecondsEndsWithTheSong) {
  TempDir dir;
  const fs::path mod = dir.Write("short.mod", ShortSong().Bytes());
  const fs::path video = dir.path() / "short.mp4";
  const auto run = RunOndascope("--render " + Quoted(dir.path() / "short.wav") + " --video " +
                                    Quoted(video) + " " + Quoted(mod),
                                true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  const auto facts = ReadVideoFacts(video);
  EXPECT_GT(facts.seconds, 1.28);
  EXPECT_LT(facts.seconds, 5.0);
}

// With several files the panel plays them one after another and the clip ends with the last;
// a file that holds no module is stepped over with a word, and without any module nothing is
// written.
TEST(Video, ARenderPlaysItsFilesInTurnAndSkipsWhatIsNoModule) {
  TempDir dir;
  const fs::path mod = dir.Write("short.mod", ShortSong().Bytes());
  const fs::path text = dir.Write("notes.mod", "not a module");
  const fs::path video = dir.path() / "clip.mkv";
  const fs::path wav = dir.path() / "clip.wav";
  const std::string render = "--render " + Quoted(wav) + " --video " + Quoted(video) + " ";

  auto run = RunOndascope(render + Quoted(text), true);
  EXPECT_EQ(run.exitCode, 3) << run.text;
  EXPECT_NE(run.text.find("notes.mod: not a module"), std::string::npos) << run.text;
  EXPECT_FALSE(fs::exists(video));
  EXPECT_FALSE(fs::exists(wav));

  run = RunOndascope(render + Quoted(mod), true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  const double one = ReadVideoFacts(video).seconds;
  run = RunOndascope(render + Quoted(mod) + " " + Quoted(text) + " " + Quoted(mod), true);
  EXPECT_EQ(run.exitCode, 3) << run.text;
  EXPECT_NEAR(ReadVideoFacts(video).seconds, one + 1.28, 0.2);
}

TEST(VideoFormat, TheExtensionChoosesTheCodecs) {
  EXPECT_EQ(host::FindVideoFormat("a.mp4")->videoCodec, "libx264");
  EXPECT_EQ(host::FindVideoFormat("A.MP4")->audioCodec, "aac");
  EXPECT_EQ(host::FindVideoFormat("dir.x/a.webm")->videoCodec, "libvpx-vp9");
  EXPECT_TRUE(host::FindVideoFormat("a.mkv")->lossless);
  EXPECT_EQ(host::FindVideoFormat("a.avi"), nullptr);
  EXPECT_EQ(host::FindVideoFormat("mp4"), nullptr);
}

TEST(ProgressBar, ShowsTheShareDoneAndNothingOffATerminal) {
  std::ostringstream out;
  host::ProgressBar bar(out, true, "video", 10 * pc::kNsPerSecond);
  EXPECT_EQ(bar.Line(pc::kNsPerSecond * 5 / 2),
            "ondascope: video 2.5 s of 10.0 s [#######.......................] 25%");
  EXPECT_EQ(bar.Line(12 * pc::kNsPerSecond),
            "ondascope: video 12.0 s of 10.0 s [" + std::string(30, '#') + "] 100%");
  host::ProgressBar unknown(out, true, "video", 0);
  EXPECT_EQ(unknown.Line(pc::kNsPerSecond), "ondascope: video 1.0 s");
  std::ostringstream silent;
  host::ProgressBar hidden(silent, false, "video", pc::kNsPerSecond);
  hidden.Show(0);
  hidden.Finish(pc::kNsPerSecond);
  EXPECT_TRUE(silent.str().empty());
}

}  // namespace
