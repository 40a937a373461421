// The timer's and the real-time clock's registers as software reads them.
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/program_interface.h"

namespace pc {
namespace {

TEST(Pit, LatchedCountOfChannelZeroMovesWithVirtualTime) {
  Machine machine;
  MachineBinding binding(machine);
  // Mode 2 (rate generator) counts down by one per clock.
  Out(0x43, 0x34);
  Out(0x40, 0x00);
  Out(0x40, 0x10);  // divisor 4096
  // Writing 0 to port 43h freezes channel 0's count for reading, so both bytes belong to one
  // moment. The low byte is read in its own statement because C++ does not fix the order in which
  // the operands of | are evaluated.
  auto latch = [] {
    Out(0x43, 0x00);
    const std::uint8_t low = In(0x40);
    return static_cast<std::uint16_t>(low | In(0x40) << 8);
  };
  const std::uint16_t first = latch();
  machine.clock().Advance(1'000'000);  // 1 ms = 1193 clocks
  const std::uint16_t second = latch();
  // The count runs down, hence first minus second. The 1,193 clocks are well under the divisor,
  // and the band of 1,193 to 1,199 leaves room for the port accesses.
  EXPECT_NEAR(static_cast<int>(first) - second, 1193 + 3, 3);
}

int frames = 0;
void FrameHandler() {
  ++frames;
  // End of interrupt: without it the interrupt controller would hold back every later timer
  // interrupt.
  Out(0x20, 0x20);
}

TEST(Pit, DivisorSetsTheInterruptRate) {
  Machine machine;
  MachineBinding binding(machine);
  dos::SetVector(8, HandlerAddress(FrameHandler));
  frames = 0;
  Out(0x43, 0x36);
  Out(0x40, 66);  // 1,193,182 / 66 = 18,078 Hz
  Out(0x40, 0);
  const TimeNs start = machine.clock().Now();
  while (machine.clock().Now() < start + kNsPerSecond) machine.Halt();
  // One second is counted, and one interrupt more or less depends on where the second starts and
  // ends.
  EXPECT_NEAR(frames, 18078, 1);
}

TEST(Pit, ModeZeroOutputGoesHighAfterTheCount) {
  Machine machine;
  Pit& pit = machine.pit();
  pit.SetGate(2, true, 0);
  pit.Write(0x43, 0x90, 0);  // channel 2, low byte only, mode 0
  pit.Write(0x42, 10, 0);
  // In mode 0 one clock loads the count before it runs down, so a count of 10 ends at clock 11.
  EXPECT_FALSE(pit.Output(2, Pit::TimeOfClock(10)));
  EXPECT_TRUE(pit.Output(2, Pit::TimeOfClock(11)));
}

TEST(Cmos, TimeAndDateInBcdRunOnVirtualTime) {
  MachineOptions options;
  // Two seconds before the year ends, so that three seconds carry through every field, from the
  // seconds to the year.
  options.startTime = DateTime{2023, 12, 31, 23, 59, 58, 1};
  Machine machine(options);
  MachineBinding binding(machine);
  auto read = [](std::uint8_t index) {
    Out(0x70, index);
    return In(0x71);
  };
  // BCD: the decimal digits 5 and 8 are read as hex 58.
  EXPECT_EQ(read(0x00), 0x58);
  EXPECT_EQ(read(0x04), 0x23);
  machine.clock().Advance(3 * kNsPerSecond);
  EXPECT_EQ(read(0x00), 0x01);
  EXPECT_EQ(read(0x02), 0x00);
  EXPECT_EQ(read(0x04), 0x00);
  EXPECT_EQ(read(0x07), 0x01);
  EXPECT_EQ(read(0x08), 0x01);
  EXPECT_EQ(read(0x09), 0x24);
}

TEST(Ports, UnmappedPortReadsFfAndIsReportedOnce) {
  std::vector<std::string> reports;
  MachineOptions options;
  // The callback refers to the vector, which is declared before the machine and so outlives it.
  options.report = [&reports](std::string_view text) { reports.emplace_back(text); };
  Machine machine(options);
  MachineBinding binding(machine);
  EXPECT_EQ(In(0x2F0), 0xFF);
  EXPECT_EQ(In(0x2F0), 0xFF);
  EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
}  // namespace pc
