// What a load leaves unsaid on the panel, said on the standard error: a module made for more
// channels than four (which the loader reads as a 15-sample one, so that it plays as noise), and
// why a file of the list could not be opened. The loading, the screens and --info's JSON stay
// as they were.
#include "host/reports/module_notes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/mod_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ModFile;
using testing_support::TempDir;
using testing_support::ToneSong;

std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct SplitOutput {
  int exitCode = -1;
  std::string out;
  std::string err;
};

SplitOutput RunSplit(const TempDir& dir, const std::string& arguments) {
  const auto out = dir.path() / "stdout.txt";
  const auto err = dir.path() / "stderr.txt";
  const int status = std::system(
      (std::string(ONDASCOPE_BINARY) + " " + arguments + " >" + Quoted(out) + " 2>" + Quoted(err))
          .c_str());
  return SplitOutput{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

std::array<char, 4> Mark(const char* text) {
  std::array<char, 4> mark{};
  std::copy_n(text, 4, mark.begin());
  return mark;
}

TEST(ModuleNotes, TheMarksOfOtherTrackersNameTheirChannels) {
  struct Case {
    const char* mark;
    int channels;
  };
  const Case cases[] = {
      {"6CHN", 6},  {"8CHN", 8},  {"2CHN", 2},     {"4CHN", 4},
      {"FLT8", 8},  {"CD81", 8},  {"CD61", 6},     {"OKTA", 8},
      {"OCTA", 8},  {"10CH", 10}, {"16CH", 16},    {"32CH", 32},
      {"12CN", 12}, {"TDZ1", 1},  {"TDZ8", 8},     {"M!K!", 4},
      {"M.K.", 0},  {"FLT4", 0},  {"0CHN", 0},     {"xCHN", 0},
      {"TDZ0", 0},  {"1xCH", 0},  {"\0\0\0\0", 0}, {"\xff\xfe\x01\x02", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ChannelsNamedBy(Mark(c.mark)), c.channels) << c.mark;
  }
}

// The note comes in every kind of run that loads a module, also for an eight-channel file that
// only its size tells (a .wow file, marked M.K.); the file is read as before.
TEST(ModuleNotes, AnEightChannelModuleIsNamedInEveryKindOfRun) {
  TempDir dir;
  ModFile eight = ToneSong({{428, 339, 285, 214}});
  eight.signature = "8CHN";
  // Read as 15 samples, its headers' bytes become an order table that asks for 65 patterns:
  // there, as in a real eight-channel file, so that it loads without a question.
  std::vector<std::uint8_t> eightBytes = eight.Bytes();
  eightBytes.resize(eightBytes.size() + 70'000);
  const auto file = dir.Write("eight.mod", eightBytes);
  ModFile four = ToneSong({{428, 339, 285, 214}});
  const auto plain = dir.Write("four.mod", four.Bytes());
  // Marked M.K., its one pattern in the order list takes the room of two four-channel ones, and
  // its restart byte is 0 as the tracker of .wow files leaves it. With ProTracker's 127 there it
  // is a four-channel file that keeps a pattern the list does not name.
  ModFile wowSong = ToneSong({{428, 339, 285, 214}});
  wowSong.patterns = 2;
  wowSong.restart = 0;
  const auto wow = dir.Write("eight.wow", wowSong.Bytes());
  wowSong.restart = 127;
  const auto spare = dir.Write("spare.mod", wowSong.Bytes());
  dir.Write("quit.txt", "0.5 quit\n");
  const std::string note = "ondascope: " + file.string() +
                           ": a module made for 8 channels (8CHN); Ondascope plays four-channel "
                           "modules, so it is read as a 15-sample one and will not sound right\n";
  const std::string wowNote =
      "ondascope: " + wow.string() +
      ": a module made for 8 channels (marked M.K., but its size says eight); Ondascope plays "
      "four-channel modules, so it is read as a four-channel one and will not sound right\n";
  const std::string wav = Quoted(dir.path() / "x.wav");
  const std::string png = Quoted(dir.path() / "x.png");
  const std::string kinds[] = {
      "--info ",
      "--render " + wav + " --seconds 0.2 ",
      "--screenshot " + png + " ",
      "--script " + Quoted(dir.path() / "quit.txt") + " ",
      // The window, on SDL's drivers that show and play nothing, ended after a while.
      "--version >/dev/null; SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 5 " +
          std::string(ONDASCOPE_BINARY) + " ",
  };
  for (const std::string& kind : kinds) {
    const bool window = kind.find("timeout") != std::string::npos;
    const auto run = RunSplit(dir, kind + Quoted(file));
    if (!window) {
      EXPECT_EQ(run.exitCode, 0) << kind << run.err;
    }
    EXPECT_NE(run.err.find(note), std::string::npos) << kind << "\n" << run.err;
    EXPECT_EQ(run.err.find(note), run.err.rfind(note)) << "once: " << run.err;
    const auto wowRun = RunSplit(dir, kind + Quoted(wow));
    EXPECT_NE(wowRun.err.find(wowNote), std::string::npos) << kind << "\n" << wowRun.err;
    EXPECT_EQ(wowRun.err.find(wowNote), wowRun.err.rfind(wowNote)) << "once: " << wowRun.err;
    const auto quiet = RunSplit(dir, kind + Quoted(plain));
    EXPECT_EQ(quiet.err.find("channels"), std::string::npos) << kind << quiet.err;
  }
  EXPECT_EQ(RunSplit(dir, "--info " + Quoted(spare)).err.find("channels"), std::string::npos);
  // --info: the same keys, the 15-sample reading, and the note on the standard error alone.
  const auto info = RunSplit(dir, "--info " + Quoted(file));
  const auto plainInfo = RunSplit(dir, "--info " + Quoted(plain));
  const std::regex key("\"([A-Za-z]+)\":");
  const auto keys = [&](const std::string& json) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), key);
         it != std::sregex_iterator(); ++it) {
      found.insert((*it)[1]);
    }
    return found;
  };
  EXPECT_EQ(keys(info.out), keys(plainInfo.out));
  EXPECT_NE(info.out.find("\"sampleCount\":15"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("ondascope:"), std::string::npos);
}

// A file of the command line that cannot be opened is stepped over without a box on the panel;
// the standard error says which and why.
TEST(ModuleNotes, AFileThatCannotBeOpenedIsNamedWithItsReason) {
  TempDir dir;
  const auto good = dir.Write("good.mod", ToneSong({{428, 339, 285, 214}}).Bytes());
  std::filesystem::create_directory(dir.path() / "folder.mod");
  const auto locked = dir.Write("locked.mod", ToneSong({{428, 339, 285, 214}}).Bytes());
  ::chmod(locked.c_str(), 0);
  const std::string png = Quoted(dir.path() / "x.png");
  struct Case {
    std::filesystem::path file;
    const char* reason;
  };
  std::vector<Case> cases = {{dir.path() / "folder.mod", "(it is a folder)"}};
  if (::geteuid() != 0) {
    cases.push_back({locked, "(Permission denied)"});
  } else {
    std::cout
        << "[ NOTE     ] run as root, which reads a file of mode 000: that case is left out\n";
  }
  for (const Case& c : cases) {
    const auto run =
        RunSplit(dir, "--screenshot " + png + " " + Quoted(c.file) + " " + Quoted(good));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("ondascope: " + c.file.string() + ": cannot be opened " + c.reason),
              std::string::npos)
        << run.err;
  }
  ::chmod(locked.c_str(), 0644);
}

}  // namespace
