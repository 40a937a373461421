// `ondascope --render`: the demo song and bad input through the whole program file, and the
// bytes a device receives compared with the mixer's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "engine/mixer.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "engine/sound_card.h"
#include "foundation/settings.h"
#include "support/archive_file.h"
#include "support/mod_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"
#include "support/wav_file.h"

namespace {

using testing_support::ReadWav;
using testing_support::RunOndascope;
using testing_support::TempDir;

std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// The demo song on the test machine's drive C:, loaded and pre-scanned.
void LoadDemoSong(testing_support::TestMachine& t) {
  std::ifstream file(ONDASCOPE_DEMO_SONG, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  t.root().Write("DEMO.MOD", bytes);
  LoadModule("C:\\DEMO.MOD");
  ASSERT_EQ(loadError, 0);
  ScanSong();
}

struct DeviceCase {
  const char* name;
  std::uint16_t framesPerTick;  // at the default 18,000 Hz requested
  std::uint16_t rate;
  const char* card = "sb16";
};

class RenderDevice : public ::testing::TestWithParam<DeviceCase> {};

// The song ends after its ticks (the pre-scan's total): as long as that many blocks on the
// device, give or take the two silent blocks of the start and the last row's unplayed ticks.
TEST_P(RenderDevice, TheDemoSongLastsItsTicksAndIsHeard) {
  const DeviceCase& c = GetParam();
  TempDir dir;
  const auto wav = dir.path() / "demo.wav";
  const auto run =
      RunOndascope("--render " + Quoted(wav) + " --device " + c.name + " --card " + c.card, true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  EXPECT_EQ(run.text.find("cannot serve"), std::string::npos) << "nothing refused";
  EXPECT_NE(run.text.find("no FILE given; rendering the demo song"), std::string::npos) << run.text;
  const auto contents = ReadWav(wav);
  ASSERT_EQ(contents.info.samplerate, 48000);
  ASSERT_EQ(contents.info.channels, 2);

  testing_support::TestMachine t;
  LoadDemoSong(t);
  const double block = static_cast<double>(c.framesPerTick) / c.rate;
  const double expected = orderStartTicks[module.songLength] * block;
  FreeModule();
  const double seconds = static_cast<double>(contents.info.frames) / 48000;
  EXPECT_NEAR(seconds, expected, 7 * block) << c.name;
  const std::size_t oneSecond = 2 * 48000;
  // The speaker's cone carries only its band of the song (400 Hz to 4.5 kHz; RMS 164 in the
  // quiet second 1), where a song with nothing to play gives RMS 9.
  const double heard = std::string_view(c.name) == "speaker" ? 100 : 300;
  for (std::size_t start = oneSecond; start + oneSecond < contents.samples.size();
       start += 10 * oneSecond) {
    EXPECT_GT(testing_support::Rms(contents.samples, start, start + oneSecond), heard)
        << c.name << " at " << start / oneSecond << " s";
  }
}

// Every device on every card kind that allows it (the Play Device dialog's rules).
INSTANTIATE_TEST_SUITE_P(
    Render, RenderDevice,
    ::testing::Values(DeviceCase{"lpt", 361, 18078}, DeviceCase{"lptstereo", 361, 18078},
                      DeviceCase{"stereoinone", 361, 18078}, DeviceCase{"speaker", 361, 18078},
                      DeviceCase{"adlib", 361, 18078}, DeviceCase{"sb", 363, 18181},
                      DeviceCase{"sb20", 363, 18181}, DeviceCase{"sbpro", 363, 18181},
                      DeviceCase{"sb16mono", 363, 18181}, DeviceCase{"sb16stereo", 363, 18181},
                      DeviceCase{"sblpt", 361, 18078}, DeviceCase{"sb", 363, 18181, "sbpro"},
                      DeviceCase{"sb20", 357, 17857, "sbpro"},
                      DeviceCase{"sbpro", 357, 17857, "sbpro"},
                      DeviceCase{"sblpt", 361, 18078, "sbpro"},
                      DeviceCase{"sb", 363, 18181, "sb20"}, DeviceCase{"sb20", 357, 17857, "sb20"},
                      DeviceCase{"sblpt", 361, 18078, "sb20"}, DeviceCase{"sb", 363, 18181, "sb"},
                      DeviceCase{"sblpt", 361, 18078, "sb"}),
    [](const auto& info) {
      return std::string(info.param.name) + "_on_" + std::string(info.param.card);
    });

// The mixer's blocks for the demo song as ConvertBlock writes them for `device`.
std::vector<std::uint8_t> ConvertedBlocks(std::uint8_t device, std::uint16_t rate,
                                          std::size_t blocks) {
  testing_support::TestMachine t;
  ResetProgramRecords();
  StartEngine(CardSearch::kNone);
  LoadDemoSong(t);
  soundCard.present = soundCard.sb16Present = device == Sb16Mono;
  settings.playDevice = device;
  SetMixingRate(rate);
  playback.sixteenBitOutput = device == Sb16Mono;
  ResetSequencer();
  std::vector<std::uint8_t> bytes;
  for (std::size_t b = 0; b < blocks; ++b) {
    MixBlock();
    SequencerTick();
    ConvertBlock();
    const std::uint8_t* start =
        soundBuffer.outputArea + (mixer.currentBlock == OutputBlock::kB ? BlockBOffset() : 0);
    bytes.insert(bytes.end(), start, start + BlockBOffset());
  }
  FreeModule();
  InitSequencer();
  soundCard = SoundCard{};
  return bytes;
}

// Installed, the program lies in PREFIX/bin and its demo song in PREFIX/share/ondascope; a
// render without a module finds it there, and without it asks for a module.
TEST(Render, TheInstalledProgramFindsItsDemoSongOrAsksForAModule) {
  TempDir prefix;
  std::filesystem::create_directories(prefix.path() / "bin");
  std::filesystem::create_directories(prefix.path() / "share" / "ondascope");
  const auto binary = prefix.path() / "bin" / "ondascope";
  std::filesystem::copy_file(ONDASCOPE_BINARY, binary);
  const auto wav = prefix.path() / "out.wav";
  const std::string render = "--version >/dev/null; cd / && " + Quoted(binary) + " --render " +
                             Quoted(wav) + " --seconds 1";

  auto run = RunOndascope(render, true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.text.find("no demo song"), std::string::npos) << run.text;
  EXPECT_NE(run.text.find("name a module"), std::string::npos) << run.text;

  const auto demo = prefix.path() / "share" / "ondascope" / "demo.mod";
  std::filesystem::copy_file(ONDASCOPE_DEMO_SONG, demo);
  run = RunOndascope(render, true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  EXPECT_NE(run.text.find("rendering the demo song, " + demo.string()), std::string::npos)
      << run.text;
  const auto contents = ReadWav(wav);
  // Heard on the speaker, whose cone carries only its band of the song.
  EXPECT_GT(testing_support::Rms(contents.samples, 0, contents.samples.size()), 100);
}

// A module named after the tap's two words is the one played, not a third word of the tap.
TEST(Render, AFileAfterATapIsTheModulePlayed) {
  TempDir dir;
  const auto song = dir.Write("silent.mod", testing_support::ModFile{}.Bytes());
  const auto tap = dir.path() / "lpt1.wav";
  const auto run =
      RunOndascope("--render " + Quoted(dir.path() / "mix.wav") +
                       " --device lpt --seconds 2 --tap lpt1 " + Quoted(tap) + " " + Quoted(song),
                   true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  const auto contents = ReadWav(tap);
  ASSERT_FALSE(contents.samples.empty());
  // The demo song in its place would be heard.
  EXPECT_EQ(testing_support::Rms(contents.samples, 0, contents.samples.size()), 0);
}

TEST(Render, TheLpt1TapHoldsTheConvertedBytesAt44191Hz) {
  TempDir dir;
  const auto tap = dir.path() / "lpt1.wav";
  const auto run =
      RunOndascope("--render " + Quoted(dir.path() / "mix.wav") +
                       " --device lpt --rate 50000 --seconds 3 --tap lpt1 " + Quoted(tap),
                   true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  const auto contents = ReadWav(tap);
  EXPECT_EQ(contents.info.samplerate, 44191);
  EXPECT_EQ(contents.info.channels, 1);
  EXPECT_EQ(contents.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  EXPECT_NEAR(contents.info.frames, 3 * 44191, 883);

  // The device plays the silent block A twice (the first mix goes to B while A plays), then
  // every converted block in turn.
  constexpr std::size_t kFrames = 883;
  const std::size_t blocks = contents.samples.size() / kFrames;
  const std::vector<std::uint8_t> converted = ConvertedBlocks(LptDac, 50000, blocks);
  std::size_t differences = 0;
  for (std::size_t i = 0; i < contents.samples.size(); ++i) {
    const int expected = i < 2 * kFrames ? 128 : converted[i - 2 * kFrames];
    if (contents.samples[i] != (expected - 128) * 256 && differences++ < 5) {
      ADD_FAILURE() << "frame " << i << ": " << contents.samples[i] / 256 + 128 << " instead of "
                    << expected;
    }
  }
  EXPECT_EQ(differences, 0u);
  EXPECT_GT(testing_support::Rms(contents.samples, 2 * kFrames, contents.samples.size()), 1000);
}

// The start-up blocks: the card's first block at the rate detection left; one sample of the
// next, which the card plays at the block's end before the handler's reset stops it; block A
// (silence) again from the restart at the song's rate. Then exactly the words ConvertBlock wrote.
TEST(Render, TheSbTapOnSb16MonoHoldsTheConvertedWordsAfterTheStartUpBlocks) {
  TempDir dir;
  const auto tap = dir.path() / "sb.wav";
  const auto run = RunOndascope("--render " + Quoted(dir.path() / "mix.wav") +
                                    " --device sb16mono --seconds 3 --tap sb " + Quoted(tap),
                                true);
  ASSERT_EQ(run.exitCode, 0) << run.text;
  const auto contents = ReadWav(tap);
  EXPECT_EQ(contents.info.samplerate, 18181);
  EXPECT_EQ(contents.info.channels, 1);
  EXPECT_EQ(contents.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  constexpr std::size_t kFrames = 363;
  constexpr std::size_t kStartUp = 2 * kFrames + 1;
  ASSERT_GT(contents.samples.size(), 100 * kFrames);
  const std::size_t blocks = contents.samples.size() / kFrames;
  const std::vector<std::uint8_t> converted = ConvertedBlocks(Sb16Mono, 18000, blocks);
  std::size_t differences = 0;
  for (std::size_t i = 0; i < contents.samples.size(); ++i) {
    const std::size_t k = i - kStartUp;
    const auto expected =
        i < kStartUp ? 0 : static_cast<short>(converted[2 * k] | converted[2 * k + 1] << 8);
    if (contents.samples[i] != expected && differences++ < 5) {
      ADD_FAILURE() << "frame " << i << ": " << contents.samples[i] << " instead of " << expected;
    }
  }
  EXPECT_EQ(differences, 0u);
  EXPECT_GT(testing_support::Rms(contents.samples, kStartUp, contents.samples.size()), 1000);
}

// As the Play Device dialog refuses them: the program's start device plays instead.
TEST(Render, DevicesTheCardCannotServeAreRefusedAndTheSpeakerPlays) {
  TempDir dir;
  const auto tap = dir.path() / "speaker.wav";
  struct Case {
    const char* card;
    const char* device;
  };
  const Case cases[] = {{"none", "sb"},       {"none", "sb20"},       {"none", "sbpro"},
                        {"none", "sb16mono"}, {"none", "sblpt"},      {"sb", "sb20"},
                        {"sb20", "sbpro"},    {"sbpro", "sb16stereo"}};
  for (const Case& c : cases) {
    const auto run =
        RunOndascope("--render " + Quoted(dir.path() / "mix.wav") + " --card " + c.card +
                         " --device " + c.device + " --seconds 0.5 --tap speaker " + Quoted(tap),
                     true);
    EXPECT_EQ(run.exitCode, 0) << c.device;
    EXPECT_NE(run.text.find("cannot serve"), std::string::npos) << run.text;
    EXPECT_GT(ReadWav(tap).info.frames, 9000) << c.device << ": 19,244 frames a second";
  }
  // A program run hears of it from its start-up.
  const auto run = RunOndascope(
      "--card none --device sb16stereo --screenshot " + Quoted(dir.path() / "x.png"), true);
  EXPECT_EQ(run.exitCode, 0) << run.text;
  EXPECT_NE(run.text.find("cannot serve \"SB 16 ASP Stereo\""), std::string::npos) << run.text;
}

// A card jumpered on a DMA channel the program does not arm never plays a block.
TEST(Render, ADeviceThatNeverPlaysEndsTheRender) {
  TempDir dir;
  const auto run = RunOndascope(
      "--render " + Quoted(dir.path() / "mix.wav") + " --card sb,dma=3 --device sb", true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.text.find("has played nothing"), std::string::npos) << run.text;
}

TEST(Render, BadInputEndsCleanly) {
  TempDir dir;
  testing_support::ModFile noSamples;
  const auto silent = dir.Write("silent.mod", noSamples.Bytes());
  testing_support::ModFile endsAtOnce;
  endsAtOnce.samples[0].lengthWords = 100;
  std::vector<std::uint8_t> bytes = endsAtOnce.Bytes();
  bytes[1084 + 2] = 0x0B;  // row 0, channel 1: B00, a jump back to the only position
  const auto atOnce = dir.Write("atonce.mod", bytes);
  std::vector<std::uint8_t> cut = endsAtOnce.Bytes();
  cut.resize(cut.size() - 50);
  const auto truncated = dir.Write("cut.mod", cut);
  // Files that hold no module: the loader reads them, but not as far as a sample.
  const auto text = dir.Write("text.mod", "hi\n");
  const auto empty = dir.Write("empty.mod", "");
  std::vector<std::uint8_t> header = endsAtOnce.Bytes();
  header.resize(1084);
  const auto headerOnly = dir.Write("header.mod", header);
  const auto wav = dir.path() / "out.wav";
  const std::string out = " --render " + Quoted(wav) + " ";

  struct Case {
    std::string arguments;
    int exitCode;
    const char* says;   // on the standard error
    double maxSeconds;  // of the WAV; none is written when negative
  };
  const Case cases[] = {
      {out + Quoted(dir.path() / "none.mod"), 1, "none.mod: no such file", -1},
      {out + Quoted(dir.path() / "none"), 1, "looked for with .MOD", -1},
      {out + "--device nosuch", 2, "unknown device", -1},
      {out + "--tap lpt9 x.wav --seconds 1", 2, "no sound device called \"lpt9\"", -1},
      {out + "--card none --tap sb x.wav " + Quoted(atOnce), 2, "no Sound Blaster", -1},
      {out + "--rate 0 --seconds 1 " + Quoted(silent), 0, "", 1.01},
      {out + "--rate 65535 --device lpt --seconds 1 " + Quoted(silent), 0, "", 1.01},
      {out + "--seconds 2 " + Quoted(truncated), 4, "cut.mod: load error 4 (Sample Read)", 2.01},
      {out + Quoted(atOnce), 0, "", 0.5},
      {out + Quoted(text), 3, "text.mod: not a module (load error 5", -1},
      {out + Quoted(empty), 3, "no module to play; no WAV written", -1},
      {out + Quoted(headerOnly), 3, "header.mod: not a module", -1},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(wav);
    const auto run = RunOndascope(c.arguments, true);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.text;
    if (*c.says != '\0') {
      EXPECT_NE(run.text.find(c.says), std::string::npos) << run.text;
    }
    if (c.maxSeconds < 0) {
      EXPECT_FALSE(std::filesystem::exists(wav)) << c.arguments;
      continue;
    }
    const auto contents = ReadWav(wav);
    EXPECT_LE(contents.info.frames, c.maxSeconds * 48000) << c.arguments;
    EXPECT_GT(contents.info.frames, 0) << c.arguments;
  }
  // A module without samples on the DAC is exact silence (on a machine without a card, whose
  // detection probes click before the song).
  ASSERT_EQ(RunOndascope(out + "--card none --device lpt --seconds 1 " + Quoted(silent)).exitCode,
            0);
  const auto contents = ReadWav(wav);
  EXPECT_EQ(testing_support::Rms(contents.samples, 0, contents.samples.size()), 0);
}

// Several files play one after another into one WAV, as the window's file list plays them: a
// file that holds no module is stepped over with a word, a damaged module plays, a name without
// an extension gets ".MOD", and the exit code tells the worst of them.
TEST(Render, SeveralFilesPlayOneAfterAnother) {
  TempDir dir;
  testing_support::ModFile song;
  song.samples[0].lengthWords = 2000;
  song.cells.push_back({0, 0, 0, 1, 428});
  song.cells.push_back({0, 8, 0, 0, 0, 0x0B, 0});  // row 8: back to the only position, the end
  const auto tune = dir.Write("tune.mod", song.Bytes());
  std::vector<std::uint8_t> cut = song.Bytes();
  cut.resize(cut.size() - 500);
  const auto truncated = dir.Write("cut.mod", cut);
  const auto text = dir.Write("notes.mod", "not a module");
  const auto wav = dir.path() / "out.wav";
  const auto render = [&](const std::string& files) {
    std::filesystem::remove(wav);
    auto run = RunOndascope("--render " + Quoted(wav) + " --device lpt " + files, true);
    return std::make_pair(run, std::filesystem::exists(wav) ? ReadWav(wav).info.frames : 0);
  };

  const auto [one, oneFrames] = render(Quoted(tune));
  ASSERT_EQ(one.exitCode, 0) << one.text;
  ASSERT_GT(oneFrames, 48000 / 2);

  const auto [three, threeFrames] =
      render(Quoted(tune) + " " + Quoted(text) + " " + Quoted(dir.path() / "tune"));
  EXPECT_EQ(three.exitCode, 3) << three.text;
  EXPECT_NE(three.text.find("notes.mod: not a module (load error 5, Data Read: its header and "
                            "patterns could not be read); skipped"),
            std::string::npos)
      << three.text;
  // Two songs; the second starts at the first's end, give or take a block of the device.
  EXPECT_NEAR(threeFrames, 2 * oneFrames, 48000 / 50 * 2);

  const auto [mixed, mixedFrames] =
      render(Quoted(dir.path() / "gone.mod") + " " + Quoted(truncated) + " " + Quoted(text));
  EXPECT_EQ(mixed.exitCode, 1) << "a file not found outweighs the others\n" << mixed.text;
  EXPECT_NE(mixed.text.find("gone.mod: no such file"), std::string::npos) << mixed.text;
  EXPECT_NE(mixed.text.find("cut.mod: load error 4 (Sample Read); playing what was loaded"),
            std::string::npos)
      << mixed.text;
  EXPECT_GT(mixedFrames, 0);
  EXPECT_EQ(render(Quoted(truncated) + " " + Quoted(tune)).first.exitCode, 4);

  // A folder and an archive are lists of their own: their modules in name order.
  TempDir shelf;
  shelf.Write("a.mod", song.Bytes());
  shelf.Write("b.mod", "not a module");
  shelf.Write("c.mod", song.Bytes());
  TempDir zipped;
  testing_support::WriteArchive(
      zipped.path() / "songs.zip", testing_support::ArchiveKind::kZip,
      {{"a.mod", song.Bytes()}, {"b.mod", {'n', 'o'}}, {"c.mod", song.Bytes()}});
  for (const auto& list : {shelf.path(), zipped.path() / "songs.zip"}) {
    const auto [run, frames] = render(Quoted(list));
    EXPECT_EQ(run.exitCode, 3) << run.text;
    EXPECT_NE(run.text.find((list / "b.mod").string() + ": not a module"), std::string::npos)
        << run.text;
    // Two songs, the text between them stepped over.
    EXPECT_NEAR(frames, 2 * oneFrames, 48000 / 50 * 2) << list;
  }
}

}  // namespace
