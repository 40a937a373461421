// `ondascope --info` as a user runs it, on the real modules and on damaged copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/mod_file.h"
#include "support/run_binary.h"
#include "support/shared_mods.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunOndascope;

std::vector<long> Numbers(const std::string& list) {
  std::vector<long> numbers;
  const std::regex number("-?[0-9]+");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stol(it->str()));
  }
  return numbers;
}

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
    const auto out = RunOndascope("--info '" + entry.path().string() + "'");
    // One song of the collection (fairli.mod) ends inside its last sample.
    const int error = Key(out.text, "loadError");
    EXPECT_TRUE(error == 0 || (error == 4 && entry.path().filename() == "fairli.mod"))
        << entry.path() << " " << error;
    EXPECT_EQ(out.exitCode, error) << entry.path() << ": 4 for a module loaded with an error";
    EXPECT_TRUE(out.text.starts_with("{\"loadError\":")) << out.text;
    EXPECT_NE(out.text.find("\"samples\":[{\"name\":"), std::string::npos);
  }
  EXPECT_GT(files, 20);
}

TEST(InfoCommand, TruncatedAndBadFilesReportTheirCode) {
  const auto source = testing_support::SharedMod("ZONE-2A.mod");
  if (!source) GTEST_SKIP() << testing_support::NoSharedModsNote("ZONE-2A.mod");
  testing_support::TempDir dir;
  std::ifstream in(*source, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto cutInSamples =
      dir.Write("cut.mod", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1000));
  const auto cutInPatterns =
      dir.Write("short.mod", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3000));
  struct Case {
    std::filesystem::path file;
    int loadError;
    int exitCode;
    const char* says;  // on the standard error
  };
  const Case cases[] = {
      {cutInSamples, 4, 4, "cut.mod: load error 4 (Sample Read)"},
      {cutInPatterns, 5, 3, "short.mod: not a module"},
      // A folder stands for its modules, a line each: the first by name is cut.mod.
      {dir.path(), 4, 3, "short.mod: not a module"},
      {dir.path() / "none.mod", 1, 1, "none.mod: cannot be opened (No such file"},
  };
  for (const Case& c : cases) {
    // The JSON goes to the standard output whatever the file held; a person reading the
    // terminal hears of it beside it, and the exit code tells a script.
    const auto json = RunOndascope("--info '" + c.file.string() + "'");
    EXPECT_EQ(json.exitCode, c.exitCode) << c.file;
    EXPECT_EQ(Key(json.text, "loadError"), c.loadError) << c.file;
    const auto told = testing_support::RunCommand(std::string(ONDASCOPE_BINARY) + " --info '" +
                                                  c.file.string() + "' 2>&1 >/dev/null");
    EXPECT_NE(told.text.find(c.says), std::string::npos) << told.text;
  }
}

// Several files: one object a line, in the order given, and the worst file's exit code.
TEST(InfoCommand, SeveralFilesGiveAnObjectALine) {
  testing_support::TempDir dir;
  testing_support::ModFile song;
  song.title = "first";
  const auto first = dir.Write("first.mod", song.Bytes());
  song.title = "second";
  const auto second = dir.Write("second.mod", song.Bytes());
  const auto text = dir.Write("text.mod", "hi");
  const auto out = RunOndascope("--info '" + first.string() + "' '" + text.string() + "' '" +
                                second.string() + "'");
  EXPECT_EQ(out.exitCode, 3);
  // Each line one object, the file's own loadError and title in it.
  const std::regex line(R"re((^|\n)\{"loadError":(\d),"sampleCount":\d+,"title":"([a-z]*)")re");
  std::vector<std::string> seen;
  for (auto it = std::sregex_iterator(out.text.begin(), out.text.end(), line);
       it != std::sregex_iterator(); ++it) {
    seen.push_back((*it)[2].str() + " " + (*it)[3].str());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0 first", "5 hi", "0 second"})) << out.text;
  EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 3);
}

TEST(InfoCommand, TextFieldsStayValidJson) {
  testing_support::TempDir dir;
  std::vector<std::uint8_t> bytes(1084 + 1024, 0);
  const char title[] = "a\"b\\c\x01\xe9";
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
    ASSERT_EQ(out.exitCode, Key(out.text, "loadError"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        out.text, match,
        std::regex(
            R"("songLength":(\d+),.*"orderStartTicks":\[([-0-9,]*)\],"totalTicks":(-?\d+))")));
    const std::vector<long> starts = Numbers(match[2]);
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
  EXPECT_NE(out.text.find(R"("orderStartTicks":[0,24,-30],"totalTicks":-30)"), std::string::npos)
      << out.text;
}

}  // namespace
