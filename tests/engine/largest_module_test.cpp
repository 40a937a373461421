// The largest module the format allows: 31 samples of 65,534 bytes each, 255 patterns of which
// 64 are addressable, the order table full, loop points at the ends of the 16-bit range. It loads
// into a machine with room for it, fails with its code on one without, and plays and mixes
// without reading beyond any sample (the sanitizer build watches).
#include <gtest/gtest.h>

#include "app/startup.h"
#include "engine/mixer.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/settings.h"
#include "support/mod_file.h"
#include "support/test_machine.h"

namespace {

using testing_support::ModFile;
using testing_support::TestMachine;

constexpr std::uint16_t kLongestWords = 0x7FFF;  // 65,534 bytes
constexpr std::size_t kLongest = 65'534;

// Repeat start and repeat length in words, as a header may hold them.
struct Repeat {
  std::uint16_t startWords;
  std::uint16_t lengthWords;
};
constexpr Repeat kRepeats[] = {
    {0, 1},            // no loop
    {0, 0x7FFF},       // the whole sample
    {0x7FFE, 1},       // the last word alone: ends within 4 bytes of nothing, so no loop
    {0x7FFD, 2},       // the last four bytes
    {0x7FFF, 0x7FFF},  // starts at the end, and its end wraps in 16 bits
    {0xFFFF, 0xFFFF},  // both beyond the sample
    {0x4000, 0x7FFF},  // ends far beyond the sample: moved back to end at its end
    {0, 0xFFFF},       // a repeat twice the sample
};

ModFile LargestFile() {
  ModFile file;
  file.title = "largest";
  for (int i = 0; i < 31; ++i) {
    const Repeat& repeat = kRepeats[i % std::size(kRepeats)];
    file.samples[i] = {"sample", kLongestWords,     static_cast<std::uint8_t>(i % 16),
                       64,       repeat.startWords, repeat.lengthWords};
  }
  // Every entry used; 254 the highest (255 would wrap the count to 0), so 255 patterns load and
  // the entries of 64 and more play the pattern 64 below.
  file.songLength = 128;
  for (int i = 0; i < 128; ++i) file.orders[i] = static_cast<std::uint8_t>((i * 2) % 255);
  file.orders[127] = 254;
  file.patterns = 255;
  // Each sample struck at the highest pitch, plain and with the largest sample offset, so that
  // every one runs into its end and its loop within a few ticks.
  for (int pattern = 0; pattern < 64; ++pattern) {
    for (int row = 0; row < 64; ++row) {
      for (int channel = 0; channel < 4; ++channel) {
        const int sample = 1 + (pattern * 4 + row + channel) % 31;
        const bool offset = (row + channel) % 2 == 0;
        file.cells.push_back(ModFile::Cell{pattern, row, channel, sample, 113,
                                           static_cast<std::uint8_t>(offset ? 0x9 : 0xF),
                                           static_cast<std::uint8_t>(offset ? 0xFF : 0x01)});
      }
    }
  }
  return file;
}

class LargestModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bytes_ = LargestFile().Bytes(); }
  static void TearDownTestSuite() { bytes_.clear(); }
  // The pool went with each test's machine: the record is only emptied.
  void TearDown() override {
    playing = false;
    ResetModule();
  }
  static std::vector<std::uint8_t> bytes_;
};
std::vector<std::uint8_t> LargestModule::bytes_;

TEST_F(LargestModule, LoadsWholeAndPlaysEveryFormatWithinItsSamples) {
  TestMachine t;
  StartEngine(CardSearch::kNone);
  t.root().Write("BIG.MOD", bytes_);
  ResetProgramRecords();
  LoadModule("C:\\BIG.MOD");
  ASSERT_EQ(loadError, load_error::kOk);
  EXPECT_EQ(module.patternCount, 255);
  EXPECT_EQ(module.patternDataBytes, 255u * 1024);
  for (int i = 0; i < 31; ++i) {
    const SampleHeader& sample = module.samples[i];
    EXPECT_EQ(sample.length, kLongest) << "sample " << i + 1;
    EXPECT_LE(sample.loopEnd, sample.length) << "sample " << i + 1;
    ASSERT_NE(module.sampleData[i], nullptr);
    // The last byte of each sample is its own (the ramp ModFile writes), not the next one's.
    EXPECT_EQ(module.sampleData[i][kLongest - 1], static_cast<std::uint8_t>(i * 16 + kLongest - 1));
  }
  // The whole sample loops; the last four bytes loop; a start at the end keeps nothing to loop.
  EXPECT_EQ(module.samples[1].loopStart, 0);
  EXPECT_EQ(module.samples[1].loopEnd, kLongest);
  EXPECT_EQ(module.samples[3].loopStart, kLongest - 4);
  EXPECT_EQ(module.samples[3].loopEnd, kLongest);
  // A repeat from the middle far beyond the end: its end wraps in 16 bits to below its start,
  // as the format's arithmetic has it; the mixer stays within the data all the same.
  EXPECT_EQ(module.samples[6].loopStart, 32'768);
  EXPECT_EQ(module.samples[6].loopEnd, 32'766);
  ScanSong();

  // The timer-fed devices cover the 8-bit formats; the 16-bit ones are switched on by hand.
  struct Format {
    std::uint8_t device;
    bool sixteenBit;
    bool stereo;
  };
  for (const Format format : {Format{LptDac, false, false}, Format{LptStereoDac, false, true},
                              Format{StereoInOne, true, true}, Format{PcSpeaker, true, false}}) {
    settings.playDevice = format.device;
    SetMixingRate(45'000);
    playback.sixteenBitOutput = format.sixteenBit;
    playback.stereoOutput = format.stereo;
    if (format.sixteenBit) playback.bytesPerFrame = format.stereo ? 4 : 2;
    ResetSequencer();
    playing = true;
    // 128 orders of 64 rows at speed 1: every pattern and every order entry.
    for (int tick = 0; tick < 128 * 64 + 10; ++tick) {
      MixBlock();
      SequencerTick();
      ConvertBlock();
      for (const Voice& voice : voices) {
        ASSERT_LE(voice.end, kLongest);
        ASSERT_LE(voice.dataLength, kLongest);
      }
    }
    playing = false;
  }
  FreeModule();
}

// A machine whose DOS has too little memory for the samples: the loader's own code and what it
// read up to there, never a crash; the load command decides what to keep.
TEST_F(LargestModule, WithoutRoomItEndsWithNotEnoughMemory) {
  TestMachine t(1u << 20);
  StartEngine(CardSearch::kNone);
  t.root().Write("BIG.MOD", bytes_);
  ResetProgramRecords();
  LoadModule("C:\\BIG.MOD");
  EXPECT_EQ(loadError, load_error::kNotEnoughMemory);
  EXPECT_EQ(LoadErrorText(loadError), "Not Enough Memo");
  ASSERT_NE(module.patternData, nullptr);
  int loaded = 0;
  while (loaded < 31 && module.sampleData[loaded] != nullptr) ++loaded;
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, 31);
  for (int i = loaded; i < 31; ++i) EXPECT_EQ(module.sampleData[i], nullptr) << i;
  // Kept by the "load always" policy, it plays with the samples that came.
  ScanSong();
  settings.playDevice = LptDac;
  SetMixingRate(22'000);
  ResetSequencer();
  playing = true;
  for (int tick = 0; tick < 2000; ++tick) {
    MixBlock();
    SequencerTick();
    ConvertBlock();
  }
  playing = false;
  FreeModule();
}

}  // namespace
