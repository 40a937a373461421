// Two modules played from the panel and the keyboard by the built program, in a scripted run
// that records its sound: each command is seen on the screen and heard in the recording.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/settings.h"
#include "pc/video/vga_render.h"
#include "support/config_file.h"
#include "support/mod_file.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"
#include "visuals/status_panel.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Picture;
using testing_support::ReadPng;
using testing_support::ToneLevel;
using testing_support::WavContents;

using Periods = std::array<std::uint16_t, 4>;
// Song A has two orders, B one; every channel its own pitch.
constexpr Periods kA0{428, 339, 285, 214};
constexpr Periods kA1{254, 190, 160, 127};
constexpr Periods kB0{320, 240, 180, 135};

double Hz(std::uint16_t period) {
  return 3'579'546.0 / (32.0 * period);
}

struct Area {
  int x1, y1, x2, y2;
};

int Count(const Picture& p, std::uint32_t colour, const Area& area) {
  int n = 0;
  for (int y = area.y1; y <= area.y2; ++y) {
    for (int x = area.x1; x <= area.x2; ++x) n += p.At(x, y) == colour;
  }
  return n;
}

int Differing(const Picture& a, const Picture& b, const Area& area) {
  int n = 0;
  for (int y = area.y1; y <= area.y2; ++y) {
    for (int x = area.x1; x <= area.x2; ++x) n += a.At(x, y) != b.At(x, y);
  }
  return n;
}

// Rows of the area holding at least one pixel of the colour: a still trace is one row.
int RowsWith(const Picture& p, std::uint32_t colour, const Area& area) {
  int rows = 0;
  for (int y = area.y1; y <= area.y2; ++y) {
    bool any = false;
    for (int x = area.x1; x <= area.x2 && !any; ++x) any = p.At(x, y) == colour;
    rows += any;
  }
  return rows;
}

class PlayingScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ONDASCOPE_BINARY, dir_.path() / "ondascope");
    SetDefaultPalette();
    palette_ = settings.GuiPalette;
    dir_.Write("ondascope.cfg", testing_support::ConfigFileBytes(palette_));
    dir_.Write("a.mod", testing_support::ToneSong({kA0, kA1}).Bytes());
    dir_.Write("b.mod", testing_support::ToneSong({kB0}).Bytes());
  }

  // Runs the script on both modules, the sound recorded from the mono parallel-port DAC.
  int Run(const std::string& script) {
    dir_.Write("run.txt", script);
    const std::string command = "cd '" + dir_.path().string() +
                                "' && ./ondascope --script run.txt --render out.wav --device lpt "
                                "a.mod b.mod > out.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir_.path() / "out.txt");
    output_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::uint32_t Rgb(int index) const {
    const PaletteEntry& e = palette_[static_cast<std::size_t>(index)];
    return pc::DacToRgb(pc::DacColour{e.red, e.green, e.blue});
  }
  Picture Shot(const char* name) const { return ReadPng(dir_.path() / name); }

  testing_support::TempDir dir_;
  Palette palette_{};
  std::string output_;
};

TEST_F(PlayingScript, ButtonsAndKeysAreSeenAndHeard) {
  // After each click on the transport the pointer goes back to the top, and the view with it.
  ASSERT_EQ(Run("0.5 move 600 10\n"
                "1.5 vshot playing.png\n"
                "2.0 click 530 555\n"  // Pause
                "2.05 move 600 10\n"
                "3.0 vshot paused.png\n"
                "3.5 click 463 555\n"  // Play: on from where it paused
                "3.55 move 600 10\n"
                "4.5 key 2\n"  // voice 2, engine channel 4
                "5.5 vshot voice.png\n"
                "6.0 key 2\n"
                "6.5 click 555 595\n"  // next pattern
                "6.55 move 600 10\n"
                "7.5 key PgUp\n"  // back to the order before
                "8.5 key +\n"
                "9.0 vshot faster.png\n"
                "9.5 click 597 555\n"  // Stop
                "9.55 move 600 10\n"
                "10.5 click 463 555\n"  // Play: from the beginning
                "10.55 move 600 10\n"
                "11.5 click 605 595\n"  // next file
                "11.55 move 600 10\n"
                "12.5 key Enter\n"  // next file at the last one: the music stops
                "13.5 vshot end.png\n"
                "14 quit\n"),
            0)
      << output_;
  const WavContents wav = testing_support::ReadWav(dir_.path() / "out.wav");
  ASSERT_EQ(wav.info.samplerate, 48000);
  ASSERT_GT(wav.info.frames, 48000 * 14);

  struct Span {
    const char* what;
    double from, to;
    Periods sounding;  // 0: that channel is silent
    Periods silent;    // pitches that must not sound
  };
  const Span spans[] = {
      {"playing A", 1.0, 2.0, kA0, kA1},
      {"paused", 2.1, 3.4, {}, kA0},
      {"resumed", 3.6, 4.4, kA0, kA1},
      {"voice 2 off", 4.6, 5.9, {428, 339, 285, 0}, {0, 0, 0, 214}},
      {"voice 2 on", 6.1, 6.4, kA0, kA1},
      {"next pattern", 6.6, 7.4, kA1, kA0},
      {"previous pattern", 7.6, 8.4, kA0, kA1},
      {"a higher rate, the same pitches", 8.6, 9.4, kA0, kA1},
      {"stopped", 9.6, 10.4, {}, kA0},
      {"played from the start", 10.6, 11.4, kA0, kA1},
      {"next file", 11.6, 12.4, kB0, kA0},
      {"stopped at the last file", 12.6, 13.4, {}, kB0},
  };
  for (const Span& s : spans) {
    SCOPED_TRACE(s.what);
    for (int c = 0; c < 4; ++c) {
      if (s.sounding[c] != 0) {
        EXPECT_GT(ToneLevel(wav, 0, s.from, s.to, Hz(s.sounding[c])), 1000) << "channel " << c + 1;
      }
      if (s.silent[c] != 0) {
        EXPECT_LT(ToneLevel(wav, 0, s.from, s.to, Hz(s.silent[c])), 100) << "channel " << c + 1;
      }
    }
  }

  // The frequency digits: red (lit 11, unlit 10) while the song advances, cyan (9 and 8)
  // while it stands.
  const Area digits{72, 204, 111, 219};
  const auto red = [&](const Picture& p) {
    return Count(p, Rgb(11), digits) + Count(p, Rgb(10), digits);
  };
  const auto cyan = [&](const Picture& p) {
    return Count(p, Rgb(9), digits) + Count(p, Rgb(8), digits);
  };
  const Picture playing = Shot("playing.png");
  const Picture paused = Shot("paused.png");
  const Picture end = Shot("end.png");
  EXPECT_GT(red(playing), 100);
  EXPECT_EQ(cyan(playing), 0);
  for (const Picture* still : {&paused, &end}) {
    EXPECT_EQ(red(*still), 0);
    EXPECT_GT(cyan(*still), 100);
  }

  // The rate raised by "+" and the file stepped to show in the status window.
  EXPECT_GT(Differing(playing, Shot("faster.png"), digits), 10);
  EXPECT_GT(Differing(playing, end, Area{16, 188, 112, 203}), 10) << "B.MOD";

  // Voice 2's scope (the second window) lies still on one row; the others keep moving.
  const Picture voice = Shot("voice.png");
  const Area scopes[4] = {
      {8, 4, 151, 132}, {168, 4, 311, 132}, {328, 4, 471, 132}, {488, 4, 631, 132}};
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE("scope " + std::to_string(v + 1));
    EXPECT_GT(RowsWith(playing, Rgb(1), scopes[v]), 10);
    EXPECT_EQ(RowsWith(voice, Rgb(1), scopes[v]) == 1, v == 1);
  }
}

}  // namespace
