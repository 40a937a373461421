// The DOS shell through the whole built program in scripted runs: S leaves the panel for the
// machine's prompt while the song plays on, DIR lists the folder, the program's own name starts
// a second copy that finds the first and ends, EXIT brings back the same view; from the picture
// mode EXIT returns to the picture; without COMSPEC the panel is back at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pc/dos/child_handoff.h"
#include "support/mod_file.h"
#include "support/png_reader.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Picture;
using testing_support::ReadPng;

constexpr std::uint16_t kPeriod = 428;

class ShellScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ONDASCOPE_BINARY, dir_.path() / "ondascope");
    dir_.Write("a.mod", testing_support::ToneSong({{kPeriod, kPeriod, kPeriod, kPeriod}}).Bytes());
  }
  int Run(const std::string& script, const std::string& options = "") {
    dir_.Write("run.txt", script);
    const std::string command = "cd '" + dir_.path().string() +
                                "' && ./ondascope --script run.txt --render out.wav --device lpt " +
                                options + " a.mod > out.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir_.path() / "out.txt");
    output_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Said(const std::string& text) const { return output_.find(text) != std::string::npos; }
  Picture Shot(const char* name) const { return ReadPng(dir_.path() / name); }
  // The rows of a screenshot that show the buttons and the arrow once the view is scrolled down.
  static std::vector<std::uint32_t> Lower(const Picture& p) {
    std::vector<std::uint32_t> out;
    for (int y = 200; y < 480 && y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) out.push_back(p.At(x, y));
    }
    return out;
  }

  testing_support::TempDir dir_;
  std::string output_;
};

TEST_F(ShellScript, DirTheSecondCopyAndExitWhileTheSongPlaysOn) {
  ASSERT_EQ(Run("0.5 move 600 790\n"  // the view follows the pointer down to the buttons
                "1.0 move 600 700\n"
                "1.5 shot before.png\n"
                "2 key s\n"
                "3 type dir\n"
                "3.1 key Enter\n"
                "4 shot prompt.png\n"
                "5 type ondascop\n"
                "5.1 key Enter\n"
                "7 type ondascope\n"  // the long name: DOS cuts it to ONDASCOP
                "7.1 key Enter\n"
                "9 type exit\n"  // the song of 7.68 s has ended meanwhile
                "9.1 key Enter\n"
                "11 shot after.png\n"
                "12 quit\n"),
            0)
      << output_;
  EXPECT_TRUE(Said("Type EXIT to go back to Ondascope\n")) << output_;
  EXPECT_TRUE(Said(">dir\n")) << output_;
  EXPECT_TRUE(Said("A        MOD ")) << output_;
  EXPECT_TRUE(Said("ONDASCOP EXE ")) << output_;
  EXPECT_TRUE(
      Said(">ondascop\n\nOndascope is already installed.\nType EXIT to go back to "
           "Ondascope.\n\n\n"))
      << output_;
  EXPECT_TRUE(Said(">ondascope\n\nOndascope is already installed.")) << output_;
  EXPECT_TRUE(Said(">exit\n")) << "the prompt came back after the second copy\n" << output_;

  const Picture before = Shot("before.png");
  const Picture prompt = Shot("prompt.png");
  const Picture after = Shot("after.png");
  ASSERT_GT(before.width, 0);
  EXPECT_NE(prompt.height, before.height) << "the text screen showed";
  ASSERT_EQ(after.width, before.width);
  EXPECT_TRUE(Lower(after) == Lower(before)) << "the same view, the arrow where it was";

  const auto wav = testing_support::ReadWav(dir_.path() / "out.wav");
  const double hz = 3'579'546.0 / (32.0 * kPeriod);
  const double playing = testing_support::ToneLevel(wav, 0, 0.5, 1.5, hz);
  ASSERT_GT(playing, 1000);
  EXPECT_GT(testing_support::ToneLevel(wav, 0, 2.5, 7.5, hz), playing / 2)
      << "the song plays on in the shell";
  EXPECT_GT(testing_support::ToneLevel(wav, 0, 9.5, 11.5, hz), playing / 2)
      << "and after it: the song ended during the shell and started again";
}

TEST_F(ShellScript, FromThePictureExitReturnsToThePicture) {
  ASSERT_EQ(Run("1 key z\n"
                "1.8 shot picture.png\n"
                "2 key s\n"
                "2.5 shot prompt.png\n"
                "3 type exit\n"
                "3.1 key Enter\n"
                "4 shot back.png\n"
                "5 quit\n"),
            0)
      << output_;
  EXPECT_TRUE(Said(">exit\n")) << output_;
  const Picture picture = Shot("picture.png");
  const Picture prompt = Shot("prompt.png");
  const Picture back = Shot("back.png");
  ASSERT_GT(picture.width, 0);
  EXPECT_NE(prompt.height, picture.height);
  EXPECT_EQ(back.width, picture.width);
  EXPECT_EQ(back.height, picture.height);
}

TEST_F(ShellScript, WithoutComspecThePanelIsBackAtOnce) {
  ASSERT_EQ(Run("0.5 move 600 790\n"
                "1.0 move 600 700\n"
                "1.5 shot before.png\n"
                "2 key s\n"
                "2.5 shot after.png\n"
                "3 quit\n",
                "--dos-env COMSPEC="),
            0)
      << output_;
  EXPECT_TRUE(Said("Type EXIT to go back to Ondascope\n")) << output_;
  EXPECT_FALSE(Said(">")) << "no prompt: no interpreter ran\n" << output_;
  const Picture before = Shot("before.png");
  const Picture after = Shot("after.png");
  ASSERT_EQ(after.width, before.width);
  EXPECT_TRUE(Lower(after) == Lower(before));
}

TEST(SecondCopy, FindsTheMarkItInheritsSaysSoAndEndsWithoutWindowOrSound) {
  pc::ChildHandoff handoff;
  handoff.vectors = {{0x81, 0xE3E3E3E3}};
  handoff.environment = {"COMSPEC=C:\\COMMAND.COM"};
  handoff.directories = {"", "", ""};
  // Anything else it said (a window or a sound device it could not open, say) would show here.
  const auto run = testing_support::RunOndascope("--dos-child " + handoff.Encode(), true);
  EXPECT_EQ(run.exitCode, 0) << run.text;
  EXPECT_EQ(run.text, "\nOndascope is already installed.\nType EXIT to go back to Ondascope.\n\n");
}

}  // namespace
