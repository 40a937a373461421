// The command line as a new user meets it: every mistake ends with one short line that names
// the option, and one exit code.
#include "host/command_line/usage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/command_line/play_options.h"
#include "host/machine/machine_setup.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunOndascope;

TEST(Usage, EveryMistakeIsOneShortLineAndExitCode2) {
  testing_support::TempDir dir;
  const std::string wav = " --render '" + (dir.path() / "x.wav").string() + "'";
  struct Case {
    std::string arguments;
    const char* says;  // on the standard error
  };
  const Case cases[] = {
      {"--rate abc" + wav, "--rate: \"abc\" is not a whole number from 0 to 65,535"},
      {"--rate -5" + wav, "--rate: \"-5\" is not a whole number from 0 to 65,535"},
      {"--rate 70000" + wav, "from 0 to 65,535"},
      {"--rate 99999999999999999999" + wav, "from 0 to 65,535"},
      {"--rate 1.5" + wav, "from 0 to 65,535"},
      {"--seconds abc" + wav, "--seconds: \"abc\" is not a number from 0 to 1,000,000"},
      {"--seconds -1" + wav, "--seconds"},
      {"--seconds inf" + wav, "--seconds"},
      {"--cpu-cost x" + wav, "--cpu-cost: \"x\" is not a whole number from 0 to 1,000,000"},
      {"--latency 5" + wav, "--latency: \"5\" is not a whole number from 10 to 500"},
      {"--latency soon" + wav, "--latency: \"soon\" is not a whole number from 10 to 500"},
      {wav + " --tap lpt1", "--tap"},
      {"--tap lpt1" + wav, "--tap"},
      {"--tap bogus b.wav" + wav, "--tap: no sound device called \"bogus\"; there are lpt1,"},
      {"--card none --tap sb s.wav" + wav, "--tap sb: the machine has no Sound Blaster"},
      {"--info x.mod --seconds 2", "--seconds goes with --render"},
      {"--no-such-option", "--no-such-option"},
      {"--rate", "--rate"},
      {"--device nosuch", "--device"},
      {"--card foo", "--card"},
      {"--dos-env COMSPEC", "--dos-env takes NAME=VALUE, not \"COMSPEC\""},
      {"--dos-env =x", "--dos-env takes NAME=VALUE"},
      {"--dos-child nonsense", "--dos-child: not a handoff of the machine"},
      {"--seconds 2 --script x.txt", "--seconds"},
      {"--video clip.avi" + wav, "--video: \"clip.avi\" does not end in .mp4, .mkv or .webm"},
      {"--video clip" + wav, "--video"},
      {"--video /no/such/folder/clip.mp4" + wav, "--video: \"/no/such/folder/clip.mp4\" cannot"},
      {"--video '" + dir.path().string() + "'" + wav, "--video"},
      {"--video clip.mp4", "--video goes with --script or --render"},
  };
  for (const Case& c : cases) {
    // Nothing runs, so the standard output stays empty.
    const auto run = RunOndascope(c.arguments, true);
    EXPECT_EQ(run.exitCode, host::kUsageExitCode) << c.arguments << "\n" << run.text;
    EXPECT_NE(run.text.find(c.says), std::string::npos) << c.arguments << "\n" << run.text;
    EXPECT_EQ(run.text.find('\n'), run.text.size() - 1) << "one line: " << run.text;
    EXPECT_LT(run.text.size(), 300u) << run.text;
  }
}

// The words of a shell command that pass `bytes` as one argument, whatever they hold.
std::string ShellWord(const std::string& bytes) {
  std::string word = "'";
  for (const char c : bytes) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Garbage on the command line, as a careless script or a fuzzer gives it: random bytes, huge
// numbers, long words, missing arguments, words that are not UTF-8. Never a crash: exit code 2
// and a line on the standard error that starts with the program's name.
TEST(Usage, GarbageEndsWithExitCode2AndAWord) {
  testing_support::TempDir dir;
  const std::string wav = " --render " + ShellWord((dir.path() / "x.wav").string());
  const std::string longWord(100'000, 'x');
  std::vector<std::string> cases = {
      "--rate " + ShellWord("\xff\xfe") + wav,
      "--" + ShellWord("\xff\xfe\xfd"),
      "--device " + longWord + wav,
      "--" + longWord,
      "--card " + ShellWord("sb,port=0x99999999999999999999"),
      "--card sb,irq=",
      "--card ,,,,",
      "--card " + ShellWord("sb,dma=\xff"),
      "--card " + longWord,
      "--seconds 1e999" + wav,
      "--seconds nan" + wav,
      "--cpu-cost 99999999999999999999999" + wav,
      "--cpu " + ShellWord("486\xff"),
      wav + " --tap",
      "--card",
      "--cpu",
      "--line-in",
      "--info",
      "--script",
      "--dos-env",
      "--dos-env " + ShellWord("\xff=\xfe") + " --dos-child " + ShellWord("\x01\x02"),
      "-x",
      "--=",
  };
  std::mt19937 random(19);
  for (int i = 0; i < 12; ++i) {
    std::string bytes;
    const int length = 1 + static_cast<int>(random() % 40);
    for (int b = 0; b < length; ++b) bytes += static_cast<char>(1 + random() % 255);
    cases.push_back("--" + ShellWord(bytes));
    cases.push_back("--rate " + ShellWord(bytes) + wav);
  }
  for (const std::string& arguments : cases) {
    const auto run = RunOndascope(arguments, true);
    const std::string shown = arguments.substr(0, 80);
    EXPECT_EQ(run.exitCode, host::kUsageExitCode) << shown << "\n" << run.text.substr(0, 300);
    EXPECT_EQ(run.text.rfind("ondascope: ", 0), 0u) << shown << "\n" << run.text.substr(0, 300);
  }
}

// The names --tap takes before anything runs are those the machine's devices give their taps.
TEST(Usage, TheTapNamesAreTheMachinesOwn) {
  const auto machine = host::MakeMachine(host::MachineSetup{});
  std::string names;
  for (const std::string& name : machine->outputMix().TapNames()) {
    names += (names.empty() ? "" : ", ") + name;
    EXPECT_TRUE(host::IsTapName(name)) << name;
  }
  EXPECT_EQ(host::TapNames().size(), names.size()) << names;
}

TEST(Usage, HelpAndVersionEndWell) {
  const auto help = RunOndascope("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.text.find("Exit codes"), std::string::npos) << help.text;
  const auto version = RunOndascope("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.text.find("Ondascope"), std::string::npos);
}

}  // namespace
