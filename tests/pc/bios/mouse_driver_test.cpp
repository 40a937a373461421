// The mouse driver: its services, and when and how it calls the program's handler.
#include "pc/bios/mouse_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "pc/program_interface.h"

namespace {

using Input = pc::MouseDriver::Input;

// One call of the handler as Record() saw it, with the interrupt flag and interrupt depth of that
// moment. The tests fill it by position and compare whole lists, so the order of the fields
// matters.
struct Call {
  std::uint16_t condition;
  std::uint16_t buttons;
  std::int16_t x;
  std::int16_t y;
  bool interruptsEnabled;
  int depth;
  bool operator==(const Call&) const = default;
};
// The handler is a plain function without a context argument, so it reports through these globals.
// A test outside the fixture has to clear them itself.
std::vector<Call> calls;
bool inside = false;
bool nested = false;

void Record(std::uint16_t condition, std::uint16_t buttons, std::int16_t x, std::int16_t y) {
  // Stays true once Record() has been entered while an earlier call was still running, which could
  // happen during the service call below.
  nested = nested || inside;
  inside = true;
  calls.push_back(Call{condition, buttons, x, y, pc::InterruptsEnabled(),
                       pc::CurrentMachine().InterruptDepth()});
  pc::mouse::GetStatus();  // a service call of its own, as the program's handler makes
  inside = false;
}

class MouseDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    nested = false;
    // The free functions act on the bound machine. The members are built before SetUp() runs, so
    // the binding already stands here.
    pc::bios::SetVideoMode(0x12);
  }
  pc::Machine machine;
  pc::MachineBinding binding{machine};
  pc::MouseDriver& mouse = machine.mouse();
};

TEST_F(MouseDriver, ResetAnswersPresenceAndFollowsTheVideoMode) {
  EXPECT_EQ(pc::mouse::Reset(), 0xFFFF);
  const pc::mouse::Status status = pc::mouse::GetStatus();
  // Mode 12h is 640 by 480, so the centre is 640 / 2 = 320 and 480 / 2 = 240.
  EXPECT_EQ(status.x, 320);
  EXPECT_EQ(status.y, 240);
  EXPECT_EQ(mouse.range().maxY, 479);
  EXPECT_EQ(mouse.EventMask(), 0) << "reset removes the handler";

  pc::mouse::SetHorizontalRange(600, 100);  // given the wrong way round
  pc::mouse::SetVerticalRange(0, 800);
  EXPECT_EQ(mouse.range().minX, 100);
  EXPECT_EQ(mouse.range().maxX, 600);
  // Each axis is limited by its own range: 700 falls to 600 and -5 rises to 0.
  pc::mouse::SetPosition(700, -5);
  EXPECT_EQ(pc::mouse::GetStatus().x, 600);
  EXPECT_EQ(pc::mouse::GetStatus().y, 0);
  // Moves from the host are limited too: x 50 rises to 100 and y 900 falls to 800. That y lies
  // below the last picture line, 479, so the program's range counts and not the mode's.
  mouse.Deliver(Input::MoveTo(50, 900));
  EXPECT_EQ(pc::mouse::GetStatus().x, 100);
  EXPECT_EQ(pc::mouse::GetStatus().y, 800);
}

TEST_F(MouseDriver, MickeysBecomePixelsByTheRatioKeepingTheRemainder) {
  pc::mouse::Reset();
  // The ratio is in mickeys per 8 pixels: 8 across makes one mickey a pixel.
  pc::mouse::SetMickeyRatio(8, 16);  // the vertical default: two mickeys a pixel
  pc::mouse::SetPosition(100, 100);
  mouse.Deliver(Input::Mickeys(5, 3));
  EXPECT_EQ(pc::mouse::GetStatus().x, 105);
  EXPECT_EQ(pc::mouse::GetStatus().y, 101);
  // The first move's 3 vertical mickeys gave one pixel and left one mickey over. With 3 more that
  // makes 4, or two pixels: 101 becomes 103, where a dropped remainder would give 102.
  mouse.Deliver(Input::Mickeys(-5, 3));
  EXPECT_EQ(pc::mouse::GetStatus().x, 100);
  EXPECT_EQ(pc::mouse::GetStatus().y, 103) << "the half pixel of the first move is kept";
}

TEST_F(MouseDriver, HandlerSeesTheEventsOfItsMaskAsAnInterrupt) {
  pc::mouse::Reset();
  pc::mouse::SetPosition(10, 20);
  pc::mouse::SetEventHandler(pc::MouseDriver::kLeftPressed | pc::MouseDriver::kLeftReleased,
                             Record);
  mouse.Deliver(Input::MoveTo(30, 40));                   // not asked for
  mouse.Deliver(Input::Press(pc::MouseDriver::kLeft));    //
  mouse.Deliver(Input::Press(pc::MouseDriver::kLeft));    // already down: no event
  mouse.Deliver(Input::Press(pc::MouseDriver::kRight));   // not asked for
  mouse.Deliver(Input::Release(pc::MouseDriver::kLeft));  //
  // The position 30, 40 shows that the move took effect without a call. The release reports
  // buttons 2 because the right button is still down, though its press was not reported. Both
  // calls ran with interrupts off, one level deep.
  EXPECT_EQ(calls, (std::vector<Call>{{0x02, 1, 30, 40, false, 1}, {0x04, 2, 30, 40, false, 1}}));
  EXPECT_TRUE(pc::InterruptsEnabled()) << "the flag comes back after the handler";
  EXPECT_EQ(pc::mouse::GetStatus().buttons, 2);
}

TEST_F(MouseDriver, InputArrivesOnlyWhereTheProgramWaitsOrCallsAService) {
  pc::mouse::Reset();
  pc::mouse::SetEventHandler(0x1F, Record);
  const pc::TimeNs now = machine.clock().Now();
  mouse.Queue(now + 2'000, Input::MoveTo(1, 2));
  for (int i = 0; i < 5; ++i) pc::In(0x3DA);
  EXPECT_TRUE(calls.empty()) << "never between two port accesses";
  pc::bios::VideoMode();
  // The service call just made is the delivery point, and the queued move is reported once.
  ASSERT_EQ(calls.size(), 1u);

  // While interrupts are disabled the event waits, as the driver's interrupt would.
  pc::Cli();
  mouse.Deliver(Input::MoveTo(5, 6));
  pc::In(0x3DA);
  pc::bios::VideoMode();
  EXPECT_EQ(calls.size(), 1u);
  pc::Sti();
  pc::Halt();
  // The move held back by Cli() is not lost: it reaches the handler once interrupts are on and the
  // program waits.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].x, 5);
}

TEST_F(MouseDriver, InputDuringTheHandlerWaitsUntilItReturns) {
  pc::mouse::Reset();
  pc::mouse::SetEventHandler(0x1F, Record);
  // Another host-input source (a script) whose press lands during the handler's own service
  // call.
  const auto feeder = machine.scheduler().Add(
      "feeder", pc::Scheduler::Kind::kHostInput,
      [this](pc::TimeNs) { mouse.Deliver(Input::Press(pc::MouseDriver::kLeft)); });
  // The move and the feeder's press fall due at the same instant, 1 ms ahead.
  const pc::TimeNs at = machine.clock().Now() + 1'000'000;
  mouse.Queue(at, Input::MoveTo(7, 8));
  machine.scheduler().Arm(feeder, at);
  while (calls.size() < 2 && machine.clock().Now() < at + 10'000'000) pc::Halt();
  // The loop above gives up 10 ms after that instant, so a lost event fails here and does not hang
  // the test.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(nested);
  // The move (0x01) comes first, and the press (0x02) follows as a call of its own.
  EXPECT_EQ(calls[0].condition, 0x01);
  EXPECT_EQ(calls[1].condition, 0x02);
  machine.scheduler().Remove(feeder);
}

TEST(MouseDriverAbsent, AnswersNoDriverAndDoesNothing) {
  pc::MachineOptions options;
  options.mouseDriver = false;
  pc::Machine machine(options);
  pc::MachineBinding binding(machine);
  calls.clear();
  // Zero in place of 0xFFFF is how a program learns that there is no driver.
  EXPECT_EQ(pc::mouse::Reset(), 0);
  pc::mouse::SetEventHandler(0x1F, Record);
  pc::mouse::SetPosition(100, 100);
  machine.mouse().Deliver(Input::MoveTo(50, 50));
  machine.mouse().Deliver(Input::Press(pc::MouseDriver::kLeft));
  EXPECT_TRUE(calls.empty());
  // Neither the position set by the program nor the host's move is kept.
  EXPECT_EQ(pc::mouse::GetStatus().x, 0);
  EXPECT_EQ(pc::mouse::GetStatus().buttons, 0);
}

}  // namespace
