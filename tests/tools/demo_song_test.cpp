// The demo song as the build makes it: loadable, and the same bytes at every build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace {

// Runs the built programs from outside and judges them by exit status and output. One test checks
// the summary printed for the demo song, then makes the song again from its recipe and compares
// the two files byte for byte. The other feeds the tool a faulty recipe and looks for the message
// on its error stream.
std::vector<char> Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DemoSong, LoadsCleanlyAndIsMadeAlikeEveryTime) {
  const auto info = testing_support::RunOndascope(std::string("--info ") + ONDASCOPE_DEMO_SONG);
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_TRUE(info.text.starts_with("{\"loadError\":0,\"sampleCount\":31,")) << info.text;

  testing_support::TempDir dir;
  const auto again = dir.path() / "again.mod";
  const std::string command =
      std::string(ONDASCOPE_DEMO_TOOL) + " " + ONDASCOPE_DEMO_RECIPE + " " + again.string();
  // A fatal check, since without a successful run there is no second file to compare.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Bytes(again), Bytes(ONDASCOPE_DEMO_SONG));
}

TEST(DemoSong, ARecipeMistakeIsReportedWithItsLine) {
  testing_support::TempDir dir;
  const auto recipe = dir.path() / "bad.txt";
  std::ofstream(recipe)
      << "title x\nsample 1 kick kick length=100\ntrack t 16\n0 H-2 01 ...\nend\n";
  const std::string command = std::string(ONDASCOPE_DEMO_TOOL) + " " + recipe.string() + " " +
                              (dir.path() / "out.mod").string() + " 2>" +
                              (dir.path() / "error.txt").string();
  EXPECT_NE(std::system(command.c_str()), 0);
  std::ifstream error(dir.path() / "error.txt");
  const std::string text{std::istreambuf_iterator<char>(error), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("line 4: not a note"), std::string::npos) << text;
}

}  // namespace
