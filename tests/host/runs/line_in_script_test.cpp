// Line-in sampling and the mixer through the built program, in scripted runs that record their
// sound: a stereo test tone plugged into the line input is seen in the scopes of the voices its
// sides feed on every card kind, and the SB Pro mixer dialog's Main slider and "Out Filter" are
// heard.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
using testing_support::ToneLevel;
using testing_support::WavContents;

// Direction changes of a voice scope's trace over its 144 columns: how many half cycles it
// shows. `x` is the window's left edge; the trace is drawn in colour 1.
int Turns(const Picture& p, std::uint32_t colour, int x) {
  std::vector<int> rows;
  for (int c = 0; c < 144; ++c) {
    for (int y = 4; y <= 131; ++y) {
      if (p.At(x + c, y) == colour) {
        rows.push_back(y);
        break;
      }
    }
  }
  int turns = 0;
  int direction = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const int d = rows[i] > rows[i - 1] ? 1 : rows[i] < rows[i - 1] ? -1 : 0;
    if (d != 0 && direction != 0 && d != direction) ++turns;
    if (d != 0) direction = d;
  }
  return turns;
}

int Height(const Picture& p, std::uint32_t colour, int x) {
  int top = 999, bottom = -1;
  for (int c = 0; c < 144; ++c) {
    for (int y = 4; y <= 131; ++y) {
      if (p.At(x + c, y) != colour) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return bottom - top;
}

class LineInScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ONDASCOPE_BINARY, dir_.path() / "ondascope");
    SetDefaultPalette();
    palette_ = settings.GuiPalette;
    dir_.Write("ondascope.cfg", testing_support::ConfigFileBytes(palette_));
  }
  int Run(const std::string& script, const std::string& options,
          const std::string& card = "--card sbpro --device sbpro") {
    dir_.Write("run.txt", script);
    const std::string command = "cd '" + dir_.path().string() +
                                "' && ./ondascope --script run.txt --render out.wav " + card + " " +
                                options + " > out.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir_.path() / "out.txt");
    output_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::uint32_t Rgb(int index) const {
    const PaletteEntry& e = palette_[static_cast<std::size_t>(index)];
    return pc::DacToRgb(pc::DacColour{e.red, e.green, e.blue});
  }

  testing_support::TempDir dir_;
  Palette palette_{};
  std::string output_;
};

// Every card kind: the stereo ones (SB Pro, SB 16) show each side in the voices it feeds, the
// mono ones (Sound Blaster, 2.0) the input's one channel in all four; the master trace, the sum
// of all four, moves with them.
TEST_F(LineInScript, AdcModeShowsEachSideInItsVoicesAndPlayResumesTheSong) {
  // 440 Hz on the left, 3 kHz on the right, 44.1 kHz 16-bit, longer than the run.
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((dir_.path() / "tone.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<short> frames;
    for (int i = 0; i < 44100 * 10; ++i) {
      frames.push_back(static_cast<short>(30000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
      frames.push_back(static_cast<short>(30000 * std::sin(2 * M_PI * 3000 * i / 44100.0)));
    }
    sf_writef_short(file, frames.data(), 44100 * 10);
    sf_close(file);
  }
  dir_.Write("a.mod", testing_support::ToneSong({{428, 339, 285, 214}}).Bytes());
  struct Case {
    const char* card;
    bool stereo;
  };
  for (const Case& c :
       {Case{"--card sbpro --device sbpro", true}, Case{"--card sb16 --device sb16stereo", true},
        Case{"--card sb --device sb", false}, Case{"--card sb20 --device sb20", false}}) {
    SCOPED_TRACE(c.card);
    // The card's detection takes about half a second before the song starts.
    ASSERT_EQ(Run("1.5 click 582 699\n"  // "ADC Mode"
                  "1.55 move 600 10\n"
                  "3.0 vshot sampling.png\n"
                  "3.5 click 463 555\n"  // Play
                  "3.55 move 600 10\n"
                  "5.5 quit\n",
                  "--line-in tone.wav a.mod", c.card),
              0)
        << output_;
    const Picture sampling = testing_support::ReadPng(dir_.path() / "sampling.png");
    const std::uint32_t trace = Rgb(1);
    const int first = Turns(sampling, trace, 8);
    const int second = Turns(sampling, trace, 328);
    // Voices 1 and 2 (channels 1 and 4) show the first input channel, 3 and 4 (channels 2
    // and 3) the second.
    EXPECT_EQ(Turns(sampling, trace, 168), first);
    EXPECT_EQ(Turns(sampling, trace, 488), second);
    EXPECT_GT(Height(sampling, trace, 8), 16) << "the tone is seen, not a flat line";
    EXPECT_GT(Height(sampling, trace, 328), 16);
    if (c.stereo) {
      EXPECT_GE(first, 6);  // 440 Hz over about 12 ms: some ten half cycles
      EXPECT_LE(first, 14);
      EXPECT_GT(second, 3 * first);
    } else {
      EXPECT_EQ(first, second) << "one channel in all four";
      EXPECT_GT(first, 14) << "the two tones mixed: the 3 kHz one shows";
    }
    int masterTop = 999, masterBottom = -1;
    for (int x = 192; x < 192 + 255; ++x) {
      for (int y = 170; y <= 297; ++y) {
        if (sampling.At(x, y) != trace) continue;
        masterTop = std::min(masterTop, y);
        masterBottom = std::max(masterBottom, y);
      }
    }
    EXPECT_GT(masterBottom - masterTop, 16) << "the master trace moves with the input";

    const WavContents wav = testing_support::ReadWav(dir_.path() / "out.wav");
    const double hz = 3'579'546.0 / (32.0 * 428);
    EXPECT_GT(ToneLevel(wav, 0, 0.9, 1.4, hz), 100) << "the song before";
    EXPECT_LT(ToneLevel(wav, 0, 2.0, 3.4, hz), 10) << "paused while sampling";
    EXPECT_GT(ToneLevel(wav, 0, 4.0, 5.4, hz), 100) << "and again after Play";
  }
}

// A square wave of 990 Hz on channel 1 (left) and channel 2 (right): its fifth harmonic lies
// above the SB Pro's filter corner.
testing_support::ModFile SquareSong() {
  testing_support::ModFile song;
  song.samples[0].lengthWords = 16;
  song.samples[0].repeatStartWords = 0;
  song.samples[0].repeatLengthWords = 16;
  song.samples[0].data.resize(32);
  for (int i = 0; i < 32; ++i)
    song.samples[0].data[i] = i < 16 ? 100 : static_cast<std::uint8_t>(-100);
  song.songLength = 1;
  song.patterns = 1;
  song.orders[0] = 0;
  song.cells.push_back(testing_support::ModFile::Cell{0, 0, 0, 1, 113, 0, 0});
  song.cells.push_back(testing_support::ModFile::Cell{0, 0, 1, 1, 113, 0, 0});
  return song;
}

TEST_F(LineInScript, TheMainSliderStepsTheVolumeAndTheFilterCutsTheHighs) {
  dir_.Write("square.mod", SquareSong().Bytes());
  // The dialog opens on the boot's FFh: level 63 on both sides, the knob 28 rows above where
  // level 35 puts it. Eight rows down: 55, one step of the SB Pro's three bits lower on the left.
  ASSERT_EQ(Run("1.0 click 480 699\n"
                "2.0 move 48 655\n"
                "2.05 press\n"
                "2.1 move 48 659\n"
                "2.15 move 48 663\n"
                "2.2 release\n"
                "3.5 click 45 590\n"  // "Out Filter"
                "5.5 quit\n",
                "square.mod"),
            0)
      << output_;
  const WavContents wav = testing_support::ReadWav(dir_.path() / "out.wav");
  const double hz = 3'579'546.0 / (32.0 * 113);
  const double before = ToneLevel(wav, 0, 1.1, 1.9, hz);
  const double after = ToneLevel(wav, 0, 2.5, 3.4, hz);
  ASSERT_GT(before, 50);
  EXPECT_NEAR(20 * std::log10(after / before), -4, 0.5) << "one step of 4 dB";
  EXPECT_NEAR(ToneLevel(wav, 1, 2.5, 3.4, hz) / ToneLevel(wav, 1, 1.1, 1.9, hz), 1, 0.05)
      << "the right side keeps its level";
  const double highOpen = ToneLevel(wav, 1, 2.5, 3.4, 5 * hz);
  const double highFiltered = ToneLevel(wav, 1, 4.0, 5.0, 5 * hz);
  EXPECT_LT(20 * std::log10(highFiltered / highOpen), -6) << "the fifth harmonic cut";
  EXPECT_GT(20 * std::log10(ToneLevel(wav, 1, 4.0, 5.0, hz) / ToneLevel(wav, 1, 2.5, 3.4, hz)), -1)
      << "the fundamental kept";
}

}  // namespace
