// `ondascope --info` as a user runs it, on the real modules and on damaged copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunOndascope;

int Key(const std::string& json, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + key + "\":(-?[0-9]+)"))) return -999;
  return std::stoi(match[1]);
}

TEST(InfoCommand, EveryModuleOfTheCollectionLoads) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ONDASCOPE_MODS_DIR)) {
    if (entry.path().extension() != ".mod") continue;
    ++files;
    const auto out = RunOndascope("--info '" + entry.path().string() + "'");
    EXPECT_EQ(out.exitCode, 0) << entry.path();
    // One song of the collection (fairli.mod) ends inside its last sample.
    const int error = Key(out.text, "loadError");
    EXPECT_TRUE(error == 0 || (error == 4 && entry.path().filename() == "fairli.mod"))
        << entry.path() << " " << error;
    EXPECT_TRUE(out.text.starts_with("{\"loadError\":")) << out.text;
    EXPECT_NE(out.text.find("\"samples\":[{\"name\":"), std::string::npos);
  }
  EXPECT_GT(files, 20);
}

TEST(InfoCommand, TruncatedAndBadFilesReportTheirCode) {
  testing_support::TempDir dir;
  const auto source = std::filesystem::path(ONDASCOPE_MODS_DIR) / "ZONE-2A.mod";
  std::ifstream in(source, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto cutInSamples =
      dir.Write("cut.mod", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1000));
  const auto cutInPatterns =
      dir.Write("short.mod", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3000));
  EXPECT_EQ(Key(RunOndascope("--info " + cutInSamples.string()).text, "loadError"), 4);
  EXPECT_EQ(Key(RunOndascope("--info " + cutInPatterns.string()).text, "loadError"), 5);
  EXPECT_EQ(Key(RunOndascope("--info " + dir.path().string()).text, "loadError"), 1);
  const auto missing = RunOndascope("--info " + (dir.path() / "none.mod").string());
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_EQ(Key(missing.text, "loadError"), 1);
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

}  // namespace
