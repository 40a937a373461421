// The loader on module files built in code: formats, pattern counts, loop conversion, and how far
// it gets with damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/module.h"
#include "support/mod_file.h"
#include "support/test_machine.h"

namespace {

using testing_support::ModFile;
using testing_support::TestMachine;

// Loads modules into the global module record, which is reset before a test and freed after it.
// TearDown runs while the machine still exists, and the module's memory belongs to that machine's
// DOS pool.
class Loader : public ::testing::Test {
 protected:
  void SetUp() override { ResetModule(); }
  void TearDown() override { FreeModule(); }
  // Does not check the result, because the damaged files are meant to fail; tests look at
  // loadError. A test that loads twice calls FreeModule in between.
  void Load(const std::vector<std::uint8_t>& bytes) {
    t_.root().Write("SONG.MOD", bytes);
    LoadModule("C:\\SONG.MOD");
  }
  TestMachine t_;
};

TEST_F(Loader, ThirtyOneSamplesReadPatternsThenSamples) {
  ModFile file;
  file.songLength = 10;
  for (int i = 0; i < 10; ++i) file.orders[i] = static_cast<std::uint8_t>(i);
  file.patterns = 10;
  file.samples[0] = {"kick", 50, 3, 48, 0, 1};
  // The file counts in words and the loader's record in bytes: 50 words become 100 bytes, a repeat
  // start of 10 becomes 20, and 20 + 2 × 40 gives the loop end 100.
  file.samples[2] = {"pad", 100, 15, 64, 10, 40};
  Load(file.Bytes());
  ASSERT_EQ(loadError, 0);
  EXPECT_EQ(module.sampleCount, 31);
  EXPECT_EQ(module.patternCount, 10);
  // A pattern is 64 rows of four 4-byte cells, 1024 bytes.
  EXPECT_EQ(module.patternDataBytes, 10240u);
  EXPECT_EQ(module.samples[0].length, 100);
  EXPECT_EQ(module.samples[0].volume, 48);
  EXPECT_EQ(module.samples[0].finetune, 3);
  EXPECT_EQ(module.samples[2].loopStart, 20);
  EXPECT_EQ(module.samples[2].loopEnd, 100);
  ASSERT_NE(module.sampleData[2], nullptr);
  // Sample bytes in these files start at 16 times the sample's index, so 32 marks index 2.
  EXPECT_EQ(module.sampleData[2][0], 32) << "sample 3 follows sample 1 right after the patterns";
  EXPECT_EQ(module.sampleData[1], nullptr) << "an empty sample has no data";
  EXPECT_EQ(std::string(module.signature.data(), 4), "M.K.");
}

TEST_F(Loader, AnyOtherSignatureMeansFifteenSamples) {
  ModFile file;
  file.signature = "";
  file.songLength = 3;
  file.orders[0] = 1;
  file.patterns = 2;
  file.samples[0] = {"only", 8, 0, 64, 0, 1};
  file.samples[20] = {"never read", 8, 0, 64, 0, 1};
  auto bytes = file.Bytes();
  // A tracker's eight-channel signature where a 31-sample file has its own.
  bytes.resize(std::max<std::size_t>(bytes.size(), 1084));
  std::memcpy(bytes.data() + 1080, "8CHN", 4);
  Load(bytes);
  ASSERT_EQ(loadError, 0);
  EXPECT_EQ(module.sampleCount, 15);
  EXPECT_EQ(module.songLength, 3);
  EXPECT_EQ(module.patternCount, 2);
  EXPECT_EQ(module.samples[0].length, 16);
  EXPECT_EQ(module.samples[20].length, 0);
  EXPECT_EQ(module.sampleData[0][0], 0);
}

TEST_F(Loader, PatternCountComesFromAllOrderEntries) {
  ModFile file;
  file.songLength = 1;
  // The count is the highest order entry plus one, 40 + 1, with a song length of just 1.
  file.orders[100] = 40;  // beyond the song length, still counted
  file.patterns = 41;
  Load(file.Bytes());
  EXPECT_EQ(loadError, 0);
  EXPECT_EQ(module.patternCount, 41);

  ModFile wraps;
  wraps.orders[5] = 255;  // 255 + 1 in eight bits
  // The file carries no patterns, to match the count of 0 that the loader arrives at.
  wraps.patterns = 0;
  FreeModule();
  Load(wraps.Bytes());
  EXPECT_EQ(module.patternCount, 0);
  EXPECT_EQ(module.patternDataBytes, 0u);
}

TEST_F(Loader, LoopPointsAreConvertedInSixteenBits) {
  // The first three fields are in words, as the file has them; the last two are the byte positions
  // expected after loading.
  struct Case {
    std::uint16_t lengthWords, repeatStart, repeatLength;
    std::uint16_t loopStart, loopEnd;
  };
  const Case cases[] = {
      {100, 0, 1, 0, 0},           // one-word repeat: no loop
      {100, 0, 2, 0, 0},           // ends within the first four bytes: no loop
      {100, 0, 3, 0, 6},           // a loop of 0..6
      {500, 600, 100, 400, 1000},  // start beyond the end, moved back twice
      {500, 0, 1000, 0, 1000},     // end beyond the sample: start stays at 0
      {40000, 0, 1, 0, 0},         // 80,000 bytes keep 16 bits
  };
  for (const Case& c : cases) {
    ModFile file;
    file.samples[0] = {"s", c.lengthWords, 0, 64, c.repeatStart, c.repeatLength};
    FreeModule();
    Load(file.Bytes());
    // 40,000 words are 80,000 bytes, and 80,000 - 65,536 = 14,464 is what the field holds.
    EXPECT_EQ(module.samples[0].length, static_cast<std::uint16_t>(c.lengthWords * 2));
    EXPECT_EQ(module.samples[0].loopStart, c.loopStart) << c.lengthWords << "/" << c.repeatStart;
    EXPECT_EQ(module.samples[0].loopEnd, c.loopEnd) << c.lengthWords << "/" << c.repeatStart;
  }
}

TEST_F(Loader, DamagedFilesStopWhereTheyFail) {
  ModFile file;
  file.samples[0] = {"a", 100, 0, 64, 0, 1};
  file.samples[1] = {"b", 100, 0, 64, 0, 1};
  const auto whole = file.Bytes();

  auto cut = whole;
  cut.resize(whole.size() - 50);  // inside the last sample
  Load(cut);
  EXPECT_EQ(loadError, 4);
  ASSERT_NE(module.sampleData[1], nullptr);
  // The second sample has 200 bytes, of which 150 are in the file, so index 149 is the last one
  // read: 16 for the sample plus 149.
  EXPECT_EQ(module.sampleData[1][149], static_cast<std::uint8_t>(16 + 149));
  EXPECT_EQ(module.sampleData[1][150], 0) << "what was missing stays empty";

  FreeModule();
  cut.resize(1084 + 500);  // inside the pattern data
  Load(cut);
  EXPECT_EQ(loadError, 5);
  // 100 here is the word count; a finished load would show 200. Code that reads the headers after
  // a failed pattern read must not take them as bytes.
  EXPECT_EQ(module.samples[0].length, 100) << "headers stay in file form: words";

  // The first resize to 0 drops the old contents, so the 10 and 700 byte files hold zeros. 700
  // bytes would cover a 600-byte fifteen-sample header, but not a whole pattern after it.
  for (std::size_t size : {0, 10, 700}) {
    FreeModule();
    cut.resize(size);
    Load(cut);
    EXPECT_EQ(loadError, 5) << size << " bytes";
  }
}

TEST_F(Loader, OpeningFailsWithCodeOne) {
  LoadModule("C:\\MISSING.MOD");
  EXPECT_EQ(loadError, 1);
  // The name exists this time, so the loader has to refuse something other than a missing file.
  std::filesystem::create_directory(t_.root().path() / "ADIR.MOD");
  LoadModule("C:\\ADIR.MOD");
  EXPECT_EQ(loadError, 1);
}

TEST_F(Loader, ReadOnlyFileLoadsBecauseItIsOnlyRead) {
  ModFile file;
  // With mode 0444 an open for reading and writing fails for an ordinary user, so loading proves
  // that read access is enough.
  const auto path = t_.root().Write("LOCKED.MOD", file.Bytes());
  ::chmod(path.c_str(), 0444);
  LoadModule("C:\\LOCKED.MOD");
  EXPECT_EQ(loadError, 0);
}

TEST_F(Loader, PoolTooSmallGivesCodeThree) {
  // Becomes the machine the loader works on, with its own root directory. The three patterns ask
  // for 3 × 1024 = 3072 bytes.
  TestMachine small(2000);
  ModFile file;
  file.patterns = 3;
  file.orders[0] = 2;
  small.root().Write("BIG.MOD", file.Bytes());
  LoadModule("C:\\BIG.MOD");
  EXPECT_EQ(loadError, 3);
  // TearDown frees the module after this machine is gone, so no pointer into its memory may be
  // left.
  EXPECT_EQ(module.patternData, nullptr);
}

TEST_F(Loader, FreeModuleReleasesEverythingItHolds) {
  ModFile file;
  file.samples[4] = {"x", 10, 0, 64, 0, 1};
  // Taken before loading, as the pool may already have other users; the test compares against this
  // and not against 0.
  const std::size_t before = pc::CurrentMachine().dos().memory().Used();
  Load(file.Bytes());
  EXPECT_GT(pc::CurrentMachine().dos().memory().Used(), before);
  FreeModule();
  EXPECT_EQ(pc::CurrentMachine().dos().memory().Used(), before);
  EXPECT_EQ(module.samples[4].length, 0);
  EXPECT_EQ(module.patternData, nullptr);
}

TEST(LoadErrorTexts, CutToTheirFifteenCharacterField) {
  // Exactly fifteen characters, so the text is cut; the shorter texts come back without padding.
  EXPECT_EQ(LoadErrorText(3), "Not Enough Memo");
  EXPECT_EQ(LoadErrorText(4), "Sample Read");
  EXPECT_EQ(LoadErrorText(5), "Data Read");
}

}  // namespace
