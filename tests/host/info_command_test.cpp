// `ondascope --info` as a user runs it, on the real modules and on damaged copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/run_binary.h"
#include "support/shared_mods.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunOndascope;

// Collects the signed digit runs in order and skips whatever lies between them, so "0,24,-30"
// becomes 0, 24, -30. An empty list gives an empty vector.
std::vector<long> Numbers(const std::string& list) {
  std::vector<long> numbers;
  const std::regex number("-?[0-9]+");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stol(it->str()));
  }
  return numbers;
}

// Takes the first place where the quoted key, a colon and an integer follow each other without
// spaces. A missing key or a value that is not a number gives -999, so a comparison with a load
// code fails instead of throwing. The key goes into the pattern unescaped and must hold no regex
// characters.
int Key(const std::string& json, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + key + "\":(-?[0-9]+)"))) return -999;
  return std::stoi(match[1]);
}

TEST(InfoCommand, EveryModuleOfTheCollectionLoads) {
  if (!testing_support::HaveSharedMods()) GTEST_SKIP() << testing_support::NoSharedModsNote();
  int files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(testing_support::SharedModsFolder())) {
    if (entry.path().extension() != ".mod") continue;
    ++files;
    // The single quotes keep a file name with spaces one argument in the shell.
    const auto out = RunOndascope("--info '" + entry.path().string() + "'");
    EXPECT_EQ(out.exitCode, 0) << entry.path();
    // One song of the collection (fairli.mod) ends inside its last sample.
    const int error = Key(out.text, "loadError");
    EXPECT_TRUE(error == 0 || (error == 4 && entry.path().filename() == "fairli.mod"))
        << entry.path() << " " << error;
    // The JSON must be the first thing printed, and even the song that ends early must list its
    // samples.
    EXPECT_TRUE(out.text.starts_with("{\"loadError\":")) << out.text;
    EXPECT_NE(out.text.find("\"samples\":[{\"name\":"), std::string::npos);
  }
  // An almost empty folder would pass the loop without testing much.
  EXPECT_GT(files, 20);
}

TEST(InfoCommand, TruncatedAndBadFilesReportTheirCode) {
  const auto source = testing_support::SharedMod("ZONE-2A.mod");
  if (!source) GTEST_SKIP() << testing_support::NoSharedModsNote("ZONE-2A.mod");
  testing_support::TempDir dir;
  std::ifstream in(*source, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // Without its last 1000 bytes the file ends in sample data, code 4. Its first 3000 bytes hold
  // the 1084-byte header, one 1024-byte pattern of a four-channel module and 892 bytes of the
  // next, so the patterns are incomplete, code 5.
  const auto cutInSamples =
      dir.Write("cut.mod", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1000));
  const auto cutInPatterns =
      dir.Write("short.mod", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3000));
  EXPECT_EQ(Key(RunOndascope("--info " + cutInSamples.string()).text, "loadError"), 4);
  EXPECT_EQ(Key(RunOndascope("--info " + cutInPatterns.string()).text, "loadError"), 5);
  // A folder stands for its modules: the first by name is cut.mod.
  EXPECT_EQ(Key(RunOndascope("--info " + dir.path().string()).text, "loadError"), 4);
  // A file that cannot be opened still ends with exit code 0; a caller has to read loadError to
  // learn of it.
  const auto missing = RunOndascope("--info " + (dir.path() / "none.mod").string());
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_EQ(Key(missing.text, "loadError"), 1);
  // A person reading the terminal hears of it too, beside the JSON.
  const auto told = RunOndascope("--info " + (dir.path() / "none.mod").string(), true);
  EXPECT_NE(told.text.find("cannot open " + (dir.path() / "none.mod").string()), std::string::npos)
      << told.text;
}

TEST(InfoCommand, TextFieldsStayValidJson) {
  testing_support::TempDir dir;
  // A zeroed header and one empty pattern, enough for a module once the mark stands at offset
  // 1080, the header's last four bytes.
  std::vector<std::uint8_t> bytes(1084 + 1024, 0);
  const char title[] = "a\"b\\c\x01\xe9";
  // The terminator is left out of the copy; the zeros already there end the title.
  std::copy(title, title + sizeof title - 1, bytes.begin());
  std::copy_n("M.K.", 4, bytes.begin() + 1080);
  const auto file = dir.Write("odd.mod", bytes);
  EXPECT_NE(RunOndascope("--info " + file.string()).text.find(R"("title":"a\"b\\c\u0001\u00e9")"),
            std::string::npos);
}

// The pre-scan ends on every song and reports when each order position starts.
TEST(InfoCommand, EveryModuleOfTheCollectionHasItsTiming) {
  if (!testing_support::HaveSharedMods()) GTEST_SKIP() << testing_support::NoSharedModsNote();
  for (const auto& entry :
       std::filesystem::directory_iterator(testing_support::SharedModsFolder())) {
    if (entry.path().extension() != ".mod") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const auto out = RunOndascope("--info '" + entry.path().string() + "'");
    ASSERT_EQ(out.exitCode, 0);
    std::smatch match;
    // The dot matches no line break, so the three fields must stand on one line in this order.
    // ASSERT stops here on a mismatch, as the captures are read next.
    ASSERT_TRUE(std::regex_search(
        out.text, match,
        std::regex(
            R"("songLength":(\d+),.*"orderStartTicks":\[([-0-9,]*)\],"totalTicks":(-?\d+))")));
    const std::vector<long> starts = Numbers(match[2]);
    // One entry for each order position and a last one that repeats the total. The total may have
    // either sign, as the looping song below shows, but not be zero.
    ASSERT_EQ(starts.size(), std::stoul(match[1]) + 1);
    EXPECT_EQ(starts.back(), std::stol(match[3]));
    EXPECT_NE(starts.back(), 0);
  }
}

TEST(InfoCommand, LoopingSongHasANegativeTotal) {
  // Rows 0..3 of position 0 break to position 1, whose row 0 jumps back to position 0.
  const auto song = testing_support::SharedMod("PatLoop-Break.mod");
  if (!song) GTEST_SKIP() << testing_support::NoSharedModsNote("PatLoop-Break.mod");
  const auto out = RunOndascope("--info '" + song->string() + "'");
  EXPECT_NE(out.text.find(R"("songLength":2,)"), std::string::npos);
  // Four rows take 24 ticks, six a row, so position 1 starts at 24. Its single row brings the sum
  // to 30, and the minus sign marks the jump back.
  EXPECT_NE(out.text.find(R"("orderStartTicks":[0,24,-30],"totalTicks":-30)"), std::string::npos)
      << out.text;
}

}  // namespace
