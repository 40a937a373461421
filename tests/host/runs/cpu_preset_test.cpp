// `--cpu PRESET`: a processor of the program's time slows the machine's work down, and on a slow
// one the player lowers its rate as on the real machine.
#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace {

using testing_support::RunOndascope;

// The mono LPT DAC at 44,100 Hz requested (44,191 Hz) for ten seconds of the demo song; the
// tap's rate is the one the device ended on.
TEST(CpuPreset, TheMonoLptDacAt44100HzKeepsItsRateOnlyOnAFastProcessor) {
  testing_support::TempDir dir;
  struct Case {
    const char* cpu;  // empty: no cost model
    bool keeps;
  };
  const Case cases[] = {{"", true}, {"pentium90", true}, {"386sx16", false}};
  for (const Case& c : cases) {
    const auto tap = dir.path() / "lpt1.wav";
    const std::string cpu = *c.cpu != '\0' ? std::string(" --cpu ") + c.cpu : "";
    const auto run = RunOndascope("--render '" + (dir.path() / "mix.wav").string() +
                                      "' --device lpt --rate 44100 --seconds 10 --tap lpt1 '" +
                                      tap.string() + "'" + cpu,
                                  true);
    ASSERT_EQ(run.exitCode, 0) << run.text;
    const int rate = testing_support::ReadWav(tap).info.samplerate;
    if (c.keeps) {
      EXPECT_EQ(rate, 44191) << c.cpu;
      EXPECT_EQ(run.text.find("could not keep up"), std::string::npos) << c.cpu << run.text;
    } else {
      EXPECT_LT(rate, 40000) << c.cpu;
      EXPECT_NE(run.text.find("the mixing rate fell from 44191 Hz"), std::string::npos) << run.text;
    }
  }
}

TEST(CpuPreset, PortAccessesCostTheProcessorsTime) {
  pc::Machine machine;
  pc::MachineBinding binding(machine);
  const pc::TimeNs before = machine.clock().Now();
  machine.Out(0x378, 0x80);
  EXPECT_EQ(machine.clock().Now() - before, pc::Machine::kPortAccessNs) << "without the model";
  machine.SetCpuCostModel(true);
  machine.SetCpuCosts(pc::FindCpuPreset("386sx16")->costs);
  const pc::TimeNs start = machine.clock().Now();
  machine.Out(0x378, 0x80);
  EXPECT_EQ(machine.clock().Now() - start, pc::FindCpuPreset("386sx16")->costs.portAccessNs);
  EXPECT_EQ(pc::FindCpuPreset("486sx25"), nullptr);
}

}  // namespace
