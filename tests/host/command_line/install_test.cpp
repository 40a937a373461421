// The installation: what `cmake --install` puts in a staged prefix, the installed program at
// work from another folder after strip, and the manual page in agreement with --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "host/reports/exit_codes.h"
#include "support/mod_file.h"
#include "support/png_reader.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunOndascope;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
  ASSERT_GT(inHelp.size(), 10u);
  for (const std::string& option : inHelp) {
    EXPECT_TRUE(inManual.count(option)) << option << " is missing from the manual page";
  }
  for (const std::string& option : inManual) {
    EXPECT_TRUE(inHelp.count(option)) << option << " is in the manual page but not in --help";
  }
}

// Staged as a package is (DESTDIR), then stripped as packaging does: the program keeps its
// help and picture, plays from another folder and points at the documentation installed beside it.
// Every exit code the program gives is explained alike where a user looks: --help, the manual
// page and the README.
TEST(Install, HelpTheManualPageAndTheReadmeExplainEveryExitCode) {
  const std::string help = RunOndascope("--help").text;
  const std::string manual = ReadText(ONDASCOPE_MAN_SOURCE);
  const std::string readme =
      ReadText(fs::path(ONDASCOPE_MAN_SOURCE).parent_path().parent_path() / "README.md");
  const std::size_t exitStatus = manual.find("# EXIT STATUS");
  ASSERT_NE(exitStatus, std::string::npos);
  for (const host::ExitCodeMeaning& meaning : host::ExitCodeMeanings()) {
    const std::string code = std::to_string(meaning.code);
    EXPECT_NE(help.find("  " + code + "  " + meaning.meaning + "\n"), std::string::npos) << code;
    EXPECT_NE(manual.find("*" + code + "*\n\t", exitStatus), std::string::npos) << code;
    EXPECT_NE(readme.find("| " + code + " | " + meaning.meaning), std::string::npos) << code;
  }
}

TEST(Install, AStagedAndStrippedInstallationWorksFromAnywhere) {
  testing_support::TempDir dir;
  const fs::path stage = dir.path() / "stage";
  const std::string install = std::string("--version >/dev/null; DESTDIR='") + stage.string() +
                              "' " + ONDASCOPE_CMAKE + " --install '" + ONDASCOPE_BUILD_DIR +
                              "' --prefix /usr >/dev/null";
  ASSERT_EQ(RunOndascope(install, true).exitCode, 0);

  const fs::path prefix = stage / "usr";
  const fs::path program = prefix / "bin" / "ondascope";
  EXPECT_EQ(ReadText(program), ReadText(ONDASCOPE_BINARY));
  EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "ondascope" / "demo.mod"));
  const std::string desktop = ReadText(prefix / "share" / "applications" / "ondascope.desktop");
  EXPECT_NE(desktop.find("MimeType=audio/x-mod;"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("Exec=ondascope %F"), std::string::npos) << desktop;
  for (const char* size : {"64x64", "256x256"}) {
    const auto icon = prefix / "share" / "icons" / "hicolor" / size / "apps" / "ondascope.png";
    EXPECT_EQ(ReadText(icon).substr(1, 3), "PNG") << icon;
  }
  if (fs::exists(fs::path(ONDASCOPE_BUILD_DIR) / "ondascope.1")) {
    const std::string manual = ReadText(prefix / "share" / "man" / "man1" / "ondascope.1");
    EXPECT_NE(manual.find(".TH"), std::string::npos);
  }
  // The README's links into docs/ hold where it is installed.
  const fs::path docs = prefix / "share" / "doc" / "ondascope";
  EXPECT_NE(ReadText(docs / "README.md").find("](docs/scripting.md)"), std::string::npos);
  for (const char* page : {"scripting.md", "machine.md", "panel.png"}) {
    EXPECT_TRUE(fs::is_regular_file(docs / "docs" / page)) << page;
  }

  ASSERT_EQ(RunOndascope("--version >/dev/null; strip '" + program.string() + "'").exitCode, 0);
  EXPECT_LT(fs::file_size(program), fs::file_size(ONDASCOPE_BINARY));

  // A module in a folder of its own, named from there; then the whole program, which stops at
  // once without its help.
  testing_support::ModFile song;
  song.samples[0].lengthWords = 1000;
  const fs::path music = dir.Write("music/tune.mod", song.Bytes()).parent_path();
  const std::string run =
      "--version >/dev/null; cd '" + music.string() + "' && '" + program.string() + "' ";
  const auto render = RunOndascope(run + "--render out.wav --seconds 1 tune.mod", true);
  ASSERT_EQ(render.exitCode, 0) << render.text;
  EXPECT_EQ(render.text, "");
  EXPECT_GT(testing_support::ReadWav(music / "out.wav").info.frames, 40000);
  // "Big Psyco" shows the picture in mode 13h: the data read back through the machine's DOS.
  dir.Write("music/picture.txt", "1 key z\n2 shot picture.png\n3 quit\n");
  const auto shown = RunOndascope(run + "--script picture.txt tune.mod", true);
  EXPECT_EQ(shown.exitCode, 0) << shown.text;
  EXPECT_EQ(testing_support::ReadPng(music / "picture.png").width, 320);
  const auto help = RunOndascope(run + "--help");
  EXPECT_NE(help.text.find((docs / "docs" / "scripting.md").string()), std::string::npos)
      << help.text;
}

}  // namespace
