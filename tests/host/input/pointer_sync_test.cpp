// The host pointer and the program's own arrow, without a window: the program's mouse set-up,
// cursor and view on the machine's driver, fed as the window feeds it.
#include "host/input/pointer_sync.h"

#include <gtest/gtest.h>

#include <optional>

#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/soft_cursor.h"
#include "gfx/virtual_screen.h"
#include "pc/program_interface.h"
#include "support/test_machine.h"

namespace host {
namespace {

class HostPointer : public ::testing::Test {
 protected:
  HostPointer() {
    // A 640 × 480 window showing the 16-colour screen at its own size.
    geometry_ = FitPicture(640, 480, 640, 480, pc::Vga::Kind::kPlanar);
    pc::Scheduler& scheduler = machine().scheduler();
    // The window's host-input timer: what is due reaches the driver where the program next
    // waits or calls a service.
    timer_ = scheduler.Add("host input", pc::Scheduler::Kind::kHostInput, [this](pc::TimeNs) {
      if (sync_->Due()) sync_->Deliver(geometry_, pc::Vga::Kind::kPlanar);
    });
    sync_.emplace(machine(), [this] { machine().scheduler().Arm(timer_, Now()); });
    InitGraphics();
    InitMouse();
    SetVideoMode(0x12);
  }
  ~HostPointer() override {
    sync_.reset();
    machine().scheduler().Remove(timer_);
  }

  pc::Machine& machine() { return t_.machine(); }
  pc::TimeNs Now() { return machine().clock().Now(); }
  // The host pointer moves to a window pixel; the program waits next.
  void HostMovesTo(int x, int y) {
    sync_->HostPointerAt(x, y, true);
    machine().scheduler().Arm(timer_, Now());
    // Moves that the view followed settle at a later point.
    for (int i = 0; i < 2; ++i) pc::Halt();
  }
  // The arrow's place on the display.
  static int ArrowDisplayRow() { return softCursor.cursorY - scrollTop; }

  testing_support::TestMachine t_;
  ViewGeometry geometry_;
  pc::Scheduler::TimerId timer_ = 0;
  std::optional<PointerSync> sync_;
};

TEST_F(HostPointer, ArrowComesUnderAPointerThatMovedBeforeTheProgramTookTheMouse) {
  // The pointer moves while the program is still starting: the driver has no handler yet.
  HostMovesTo(100, 100);
  // The set-up resets the driver and places the pointer at the start position; the cursor
  // shows once the panel is drawn.
  SetupMouse();
  MouseShow();
  pc::Halt();
  EXPECT_EQ(softCursor.cursorX, 100);
  EXPECT_EQ(softCursor.cursorY, 100);
  EXPECT_EQ(scrollTop, 0);

  // Into the bottom rows at once: the view follows the whole movement, as far as it goes;
  // there it can go no further, and the arrow settles under the pointer.
  HostMovesTo(300, 470);
  EXPECT_EQ(scrollTop, 330);
  EXPECT_EQ(ArrowDisplayRow(), 470);
  HostMovesTo(300, 200);
  EXPECT_EQ(scrollTop, 330);
  EXPECT_EQ(ArrowDisplayRow(), 200);

  // While the program draws, the cursor is hidden and its show drops the movement made
  // meanwhile; the arrow still comes back under the pointer.
  MouseHide();
  HostMovesTo(50, 300);
  MouseShow();
  pc::Halt();
  EXPECT_EQ(softCursor.cursorX, 50);
  EXPECT_EQ(ArrowDisplayRow(), 300);
  EXPECT_EQ(scrollTop, 330);
}

TEST_F(HostPointer, ViewFollowsTheBottomRowsByThePointersMovement) {
  SetupMouse();
  MouseShow();
  for (int row = 440; row <= 470; ++row) HostMovesTo(300, row);
  EXPECT_EQ(scrollTop, 10) << "a row of the view for each row of the pointer below row 460";
  EXPECT_EQ(ArrowDisplayRow(), 460);
  // Back up: the arrow stays until the pointer reaches it, then goes along.
  HostMovesTo(300, 465);
  EXPECT_EQ(ArrowDisplayRow(), 460);
  HostMovesTo(300, 300);
  EXPECT_EQ(ArrowDisplayRow(), 300);
  EXPECT_EQ(scrollTop, 10);
}

TEST_F(HostPointer, PointerRestingInTheBottomRowsAtStartMovesNoView) {
  HostMovesTo(200, 475);
  SetupMouse();
  MouseShow();
  pc::Halt();
  EXPECT_EQ(scrollTop, 0);
  EXPECT_EQ(softCursor.cursorX, 200);
  EXPECT_EQ(ArrowDisplayRow(), 460);
}

}  // namespace
}  // namespace host
