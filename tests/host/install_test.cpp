// The installation: what `cmake --install` puts in a prefix, the installed program at work from
// another folder, and the manual page in agreement with --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "support/mod_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunOndascope;

// Binary mode leaves the bytes unchanged for the comparison of the two programs. A file that
// cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A set makes repeated mentions and their order irrelevant. The pattern needs two plain hyphens,
// so an option written with escaped hyphens in the manual's source would not be found.
std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z0-9-]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  return options;
}

TEST(Install, TheManualPageAndHelpNameTheSameOptions) {
  const auto help = RunOndascope("--help");
  ASSERT_EQ(help.exitCode, 0);
  const std::set<std::string> inHelp = LongOptions(help.text);
  const std::set<std::string> inManual = LongOptions(ReadText(ONDASCOPE_MAN_SOURCE));
  // Two empty sets would agree in both loops below; this makes sure that options were found at
  // all.
  ASSERT_GT(inHelp.size(), 10u);
  for (const std::string& option : inHelp) {
    EXPECT_TRUE(inManual.count(option)) << option << " is missing from the manual page";
  }
  for (const std::string& option : inManual) {
    EXPECT_TRUE(inHelp.count(option)) << option << " is in the manual page but not in --help";
  }
}

TEST(Install, APrefixGetsEverythingAndTheProgramPlaysFromAnywhere) {
  testing_support::TempDir dir;
  const fs::path prefix = dir.path() / "prefix";
  // The helper starts the program, so a harmless --version run comes first and the shell then goes
  // on to cmake. The exit code checked is that of the last command, the installation.
  const std::string install = std::string("--version >/dev/null; ") + ONDASCOPE_CMAKE +
                              " --install '" + ONDASCOPE_BUILD_DIR + "' --prefix '" +
                              prefix.string() + "' >/dev/null";
  ASSERT_EQ(RunOndascope(install, true).exitCode, 0);

  const fs::path program = prefix / "bin" / "ondascope";
  // Byte for byte, with whatever was appended after linking.
  EXPECT_EQ(ReadText(program), ReadText(ONDASCOPE_BINARY));
  EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "ondascope" / "demo.mod"));
  const std::string desktop = ReadText(prefix / "share" / "applications" / "ondascope.desktop");
  EXPECT_NE(desktop.find("MimeType=audio/x-mod;"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("Exec=ondascope %F"), std::string::npos) << desktop;
  for (const char* size : {"64x64", "256x256"}) {
    const auto icon = prefix / "share" / "icons" / "hicolor" / size / "apps" / "ondascope.png";
    // A PNG file begins with the byte 0x89, so the letters start at offset 1.
    EXPECT_EQ(ReadText(icon).substr(1, 3), "PNG") << icon;
  }
  // The page is looked for in the prefix only if the build folder holds one.
  if (fs::exists(fs::path(ONDASCOPE_BUILD_DIR) / "ondascope.1")) {
    const std::string manual = ReadText(prefix / "share" / "man" / "man1" / "ondascope.1");
    EXPECT_NE(manual.find(".TH"), std::string::npos);
  }

  // A module in a folder of its own, named from there.
  testing_support::ModFile song;
  song.samples[0].lengthWords = 1000;
  // Write returns the path of the new file; its parent is the folder to work in.
  const fs::path music = dir.Write("music/tune.mod", song.Bytes()).parent_path();
  // After the cd both relative names belong to the music folder: tune.mod is read there and
  // out.wav written beside it. The output of --version is thrown away so that render.text holds
  // only what the installed program says.
  const auto render = RunOndascope("--version >/dev/null; cd '" + music.string() + "' && '" +
                                       program.string() + "' --render out.wav --seconds 1 tune.mod",
                                   true);
  ASSERT_EQ(render.exitCode, 0) << render.text;
  // Error output is captured too, so a successful render must print no warning either.
  EXPECT_EQ(render.text, "");
  // One second at 44,100 Hz passes this bound, which leaves the exact frame count open.
  EXPECT_GT(testing_support::ReadWav(music / "out.wav").info.frames, 40000);
}

}  // namespace
