// The machine's interrupt plumbing as the program meets it: the BIOS tick, masking at the
// 8259s, handlers installed, chained and restored, and the order nested interrupts arrive in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/program_interface.h"
#include "pc/program_types.h"

namespace pc {
namespace {

constexpr TimeNs kSecond = kNsPerSecond;

void RunFor(Machine& machine, TimeNs duration) {
  const TimeNs end = machine.clock().Now() + duration;
  while (machine.scheduler().NextDue(true) <= end) machine.Halt();
}

TEST(Interrupts, BiosTickAdvancesAboutEighteenPointTwoTimesAVirtualSecond) {
  Machine machine;
  MachineBinding binding(machine);
  const std::uint32_t start = machine.bios().Ticks();
  RunFor(machine, 10 * kSecond);
  // 1,193,182 / 65,536 = 18.2065 ticks a second.
  EXPECT_EQ(machine.bios().Ticks() - start, 182u);
  EXPECT_EQ(machine.pic().master().isr(), 0) << "the BIOS handler acknowledges the controller";
}

// A host that comes back a millisecond at a time, as the window's pacer does to hand sound over.
class StepwisePacer : public Pacer {
 public:
  TimeNs WaitUntil(TimeNs now, TimeNs nextDue) override {
    ++waits;
    return std::min(nextDue, now + kNsPerMillisecond);
  }
  int waits = 0;
};

TEST(Interrupts, AHaltEndsOnlyWhenSomethingIsDueEvenWhenTheHostLooksInMeanwhile) {
  Machine machine;
  MachineBinding binding(machine);
  StepwisePacer pacer;
  machine.SetPacer(&pacer);
  const std::uint32_t start = machine.bios().Ticks();
  // Counting wake-ups is how a program waits "for up to four interrupts".
  for (int i = 0; i < 4; ++i) Halt();
  EXPECT_GT(pacer.waits, 4);
  EXPECT_GE(machine.bios().Ticks() - start, 1u) << "a timer tick came within the four";
  machine.SetPacer(nullptr);
}

std::vector<std::string> events;
void CountingTimerHandler() {
  events.push_back("timer");
  Out(0x20, 0x20);
}

TEST(Interrupts, MaskedLineWaitsUntilUnmasked) {
  Machine machine;
  MachineBinding binding(machine);
  events.clear();
  dos::SetVector(8, HandlerAddress(CountingTimerHandler));
  Out(0x21, In(0x21) | 0x01);
  RunFor(machine, kSecond / 5);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(machine.pic().master().irr() & 0x01) << "the request is latched while masked";
  Out(0x21, In(0x21) & ~0x01);
  EXPECT_EQ(events.size(), 1u) << "delivered once, at the unmasking port access";
}

TEST(Interrupts, ClearedInterruptFlagHoldsDeliveryUntilSti) {
  Machine machine;
  MachineBinding binding(machine);
  events.clear();
  dos::SetVector(8, HandlerAddress(CountingTimerHandler));
  Cli();
  RunFor(machine, kSecond / 5);
  EXPECT_TRUE(events.empty());
  Sti();
  EXPECT_EQ(events.size(), 1u);
}

FarPtr savedTimer;
void ChainingTimerHandler() {
  events.push_back("own");
  CallFar(savedTimer);  // the BIOS handler counts the tick and acknowledges
}

TEST(Interrupts, HandlerChainsToTheSavedOneAndIsRestored) {
  Machine machine;
  MachineBinding binding(machine);
  events.clear();
  savedTimer = dos::GetVector(8);
  dos::SetVector(8, HandlerAddress(ChainingTimerHandler));
  const std::uint32_t start = machine.bios().Ticks();
  RunFor(machine, kSecond);
  EXPECT_EQ(events.size(), 18u);
  EXPECT_EQ(machine.bios().Ticks() - start, 18u);
  dos::SetVector(8, savedTimer);
  events.clear();
  RunFor(machine, kSecond);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(machine.bios().Ticks() - start, 36u);
}

void SlaveHandler() {
  events.push_back("line 10");
  Out(0xA0, 0x20);
  Out(0x20, 0x20);
}
void NestingTimerHandler() {
  events.push_back("timer in");
  CurrentMachine().RaiseIrq(10);
  Sti();  // line 10 has lower priority than the timer in service: it must wait
  events.push_back("timer out");
  Out(0x20, 0x20);
}

TEST(Interrupts, LowerPriorityLineWaitsForTheEoiOfAHigherOne) {
  Machine machine;
  MachineBinding binding(machine);
  events.clear();
  dos::SetVector(8, HandlerAddress(NestingTimerHandler));
  dos::SetVector(0x72, HandlerAddress(SlaveHandler));
  Out(0xA1, In(0xA1) & ~0x04);
  while (events.empty()) machine.Halt();
  Out(0x21, In(0x21) | 0x01);  // no second timer interrupt
  EXPECT_EQ(events, (std::vector<std::string>{"timer in", "timer out", "line 10"}));
  EXPECT_EQ(machine.pic().master().isr(), 0);
  EXPECT_EQ(machine.pic().slave().isr(), 0);
}

TEST(Interrupts, VectorEightyOneIsTwoWordsInMemory) {
  Machine machine;
  MachineBinding binding(machine);
  PokeWord(0, 0x204, 0xE3E3);
  PokeWord(0, 0x206, 0xE3E3);
  EXPECT_EQ(dos::GetVector(0x81), (FarPtr{0xE3E3, 0xE3E3}));
  dos::SetVector(0x81, FarPtr{0x1234, 0x5678});
  EXPECT_EQ(PeekWord(0, 0x204), 0x1234);
  EXPECT_EQ(PeekWord(0, 0x206), 0x5678);
}

}  // namespace
}  // namespace pc
