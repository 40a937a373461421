// The command line as a new user meets it: every mistake ends with one short line that names
// the option, and one exit code.
#include "host/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunOndascope;

// Runs the built program with one faulty command line after another and checks the exit code, the
// wording and the shape of the message, then checks that help and version requests succeed. Each
// case pairs the arguments with a piece of text that the error must contain, so a new option check
// needs just one more row in the table.
TEST(Usage, EveryMistakeIsOneShortLineAndExitCode2) {
  testing_support::TempDir dir;
  // A valid render target goes with most cases, so that the option under test is the only mistake.
  const std::string wav = " --render '" + (dir.path() / "x.wav").string() + "'";
  struct Case {
    std::string arguments;
    const char* says;  // on the standard error
  };
  // The numbers probe both ends of the range and the parsing itself: 70000 is just too large,
  // while twenty nines overflow even 64 bits and must be refused, not wrapped.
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
      {wav + " --tap lpt1", "--tap"},
      {"--tap lpt1" + wav, "--tap"},
      {"--no-such-option", "--no-such-option"},
      {"--rate", "--rate"},
      {"--device nosuch", "--device"},
      {"--card foo", "--card"},
      {"--seconds 2 --script x.txt", "--seconds"},
  };
  for (const Case& c : cases) {
    // Nothing runs, so the standard output stays empty.
    const auto run = RunOndascope(c.arguments, true);
    EXPECT_EQ(run.exitCode, host::kUsageExitCode) << c.arguments << "\n" << run.text;
    EXPECT_NE(run.text.find(c.says), std::string::npos) << c.arguments << "\n" << run.text;
    // The first line break must be the last character. Empty output would pass this comparison,
    // since both sides wrap to npos, but the search above already fails on it.
    EXPECT_EQ(run.text.find('\n'), run.text.size() - 1) << "one line: " << run.text;
    EXPECT_LT(run.text.size(), 300u) << run.text;
  }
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
