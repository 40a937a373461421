// The program's mouse: latched flags and the double-click rule, fed through the machine's
// driver; the arrow cursor checked on pixels read back from the card.
#include "gfx/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "gfx/soft_cursor.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"
#include "pc/video/vga_pixels.h"
#include "pc/video/vga_render.h"
#include "support/test_machine.h"
#include "visuals/status_panel.h"

namespace {

using Input = pc::MouseDriver::Input;
constexpr auto kLeft = pc::MouseDriver::kLeft;

struct ButtonCall {
  std::int16_t x;
  std::int16_t y;
  std::uint16_t mask;
  bool operator==(const ButtonCall&) const = default;
};
std::vector<ButtonCall> presses;
std::vector<ButtonCall> releases;
void OnPress(std::int16_t x, std::int16_t y, std::uint16_t mask) {
  presses.push_back({x, y, mask});
}
void OnRelease(std::int16_t x, std::int16_t y, std::uint16_t mask) {
  releases.push_back({x, y, mask});
}

// What the arrow makes of a pixel of its cell at (column, row): the colour index over `old`,
// or -1 where the cell leaves the screen alone.
int ArrowPixel(int column, int row, int old) {
  const int bit = 15 - column;
  if (((kArrowShape.outline[row] >> bit) & 1) == 0) return 12 | (old & 1);
  if (((kArrowShape.body[row] >> bit) & 1) != 0) return 14 | (old & 1);
  return -1;
}

// The whole screen as `before`, with the arrow at (ax, ay).
std::string ArrowMismatches(const pc::Vga& vga, const testing_support::PlaneSnapshot& before,
                            int ax, int ay) {
  return testing_support::Mismatches(vga, before, 810, [&](int x, int y, int old) {
    if (x >= ax && x < ax + 16 && y >= ay && y < ay + 16) {
      const int arrow = ArrowPixel(x - ax, y - ay, old);
      if (arrow >= 0) return arrow;
    }
    return old;
  });
}

class Mouse : public ::testing::Test {
 protected:
  explicit Mouse(bool driver = true) : t_(16u << 20, driver) {}
  void SetUp() override {
    presses.clear();
    releases.clear();
    InitGraphics();
    InitMouse();
    SetVideoMode(0x12);
    SetupMouse();
  }
  pc::Machine& machine() { return t_.machine(); }
  pc::Vga& vga() { return t_.machine().vga(); }
  void Feed(const Input& input) { machine().mouse().Deliver(input); }
  void PressAt(int x, int y, std::uint32_t tick) {
    machine().bios().SetTicks(tick);
    Feed(Input::MoveTo(x, y));
    Feed(Input::Press(kLeft));
  }
  void ReleaseAt(int x, int y) {
    Feed(Input::MoveTo(x, y));
    Feed(Input::Release(kLeft));
  }

  testing_support::TestMachine t_;
};

TEST_F(Mouse, SetupPlacesThePointerAndItsRange) {
  std::int16_t x = 0;
  std::int16_t y = 0;
  MouseGetPosition(x, y);
  EXPECT_EQ(x, 430);
  EXPECT_EQ(y, 310);
  EXPECT_EQ(MouseSaveRange(), (MouseRange{0, 0, 630, 800}));
  Feed(Input::MoveTo(900, 900));
  MouseGetPosition(x, y);
  EXPECT_EQ(x, 630);
  EXPECT_EQ(y, 800);
  // A dialog confines the pointer and gives the old range back.
  const MouseRange saved = MouseSaveRange();
  MouseSetRange(100, 100, 200, 200);
  MouseGetPosition(x, y);
  EXPECT_EQ(x, 200);
  MouseLoadRange(saved);
  Feed(Input::MoveTo(0, 0));
  MouseGetPosition(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(Mouse, SecondPressWithinFiveTicksIsADoubleClickOnly) {
  SetPressHandler(OnPress);
  SetReleaseHandler(OnRelease);
  struct Case {
    std::int32_t gap;
    bool doubleClick;
  };
  // A clock set back (or the count wrapped at midnight) makes no double click.
  for (const Case c :
       {Case{3, true}, Case{4, true}, Case{5, false}, Case{6, false}, Case{-20, false}}) {
    SCOPED_TRACE(c.gap);
    presses.clear();
    releases.clear();
    ClearMouseEvents();
    PressAt(100, 100, 1000);
    Feed(Input::Release(kLeft));
    PressAt(200, 200, static_cast<std::uint32_t>(1000 + c.gap));
    EXPECT_EQ(TakeDoubleClick(), c.doubleClick);
    EXPECT_FALSE(TakeDoubleClick());
    EXPECT_TRUE(MouseDown());
    EXPECT_FALSE(mouseState.released) << "a press clears the release";
    EXPECT_EQ(releases, (std::vector<ButtonCall>{{100, 100, kMouseLeftReleased}}));
    if (c.doubleClick) {
      EXPECT_EQ(presses, (std::vector<ButtonCall>{{100, 100, kMouseLeftPressed}}));
      EXPECT_EQ(mouseState.pressX, 100) << "the press position stays";
    } else {
      EXPECT_EQ(presses, (std::vector<ButtonCall>{{100, 100, kMouseLeftPressed},
                                                  {200, 200, kMouseLeftPressed}}));
      EXPECT_EQ(mouseState.pressX, 200);
    }
    ReleaseAt(200, 200);
  }
}

TEST_F(Mouse, RectangleTestsLeaveTheBoundsOutside) {
  struct Case {
    int x, y;
    bool inside;
  };
  std::uint32_t tick = 100;
  for (const Case c : {Case{10, 15, false}, Case{11, 15, true}, Case{19, 19, true},
                       Case{20, 15, false}, Case{15, 10, false}, Case{15, 20, false}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    tick += 10;  // single presses, never double clicks
    PressAt(c.x, c.y, tick);
    EXPECT_EQ(PressInside(10, 10, 20, 20), c.inside);
    EXPECT_EQ(MouseInside(10, 10, 20, 20), c.inside);
    EXPECT_FALSE(ReleaseInside(10, 10, 20, 20)) << "nothing released yet";
    Feed(Input::Release(kLeft));
    EXPECT_EQ(ReleaseInside(10, 10, 20, 20), c.inside);
    // Released before a poll took it, the press still counts (a tap); once taken, it is gone.
    EXPECT_EQ(PressInside(10, 10, 20, 20), c.inside) << "a press not yet taken";
    EXPECT_FALSE(MouseDown());
    EXPECT_TRUE(TakePress());
    EXPECT_FALSE(PressInside(10, 10, 20, 20)) << "the press ended and was taken";
    EXPECT_FALSE(TakePress());
    ClearMouseEvents();
  }
  // Bounds are unsigned: a bound of -1 is 65535, above every position.
  PressAt(15, 15, tick + 10);
  EXPECT_TRUE(PressInside(10, 10, 20, 20));
  EXPECT_FALSE(PressInside(0xFFFF, 10, 20, 20));
}

TEST_F(Mouse, DragCarriesThePressPositionUntilTheRelease) {
  PressAt(100, 100, 100);
  Feed(Input::MoveTo(150, 120));
  EXPECT_EQ(mouseState.pressX, 150);
  EXPECT_EQ(mouseState.pressY, 120);
  EXPECT_TRUE(MouseDown());
  EXPECT_TRUE(PressInside(140, 110, 160, 130));
  Feed(Input::Release(kLeft));
  EXPECT_FALSE(MouseDown());
  EXPECT_EQ(mouseState.releaseX, 150);
  EXPECT_EQ(mouseState.releaseY, 120);
  // Movement without a button leaves the last press where it was.
  Feed(Input::MoveTo(300, 300));
  EXPECT_EQ(mouseState.pressX, 150);
}

TEST_F(Mouse, ReleaseIsTakenOnceAndClearsTheEvents) {
  PressAt(50, 50, 100);
  EXPECT_TRUE(MouseEventPending());
  EXPECT_FALSE(TakeRelease()) << "still held";
  EXPECT_TRUE(MouseDown());
  Feed(Input::Release(kLeft));
  EXPECT_TRUE(MouseEventPending());
  EXPECT_TRUE(TakeRelease());
  EXPECT_FALSE(TakeRelease());
  EXPECT_FALSE(MouseEventPending());
  EXPECT_FALSE(PressInside(40, 40, 60, 60)) << "taking the release ends its press";
  // Disabled events reach nothing until they are enabled again.
  MouseDisableEvents();
  PressAt(60, 60, 200);
  EXPECT_FALSE(MouseEventPending());
  Feed(Input::Release(kLeft));
  MouseEnableEvents();
  PressAt(60, 60, 300);
  EXPECT_TRUE(MouseEventPending());
}

TEST_F(Mouse, ArrowIsDrawnInPlanesOneToThreeAndMovesFollowedByTheView) {
  testing_support::Scribble(vga());
  const testing_support::PlaneSnapshot before(vga());
  MouseShow();
  EXPECT_EQ(ArrowMismatches(vga(), before, 430, 310), "");

  // Down past display row 460: the view follows by the pointer's movement.
  Feed(Input::MoveTo(437, 500));
  EXPECT_EQ(softCursor.previousX, 430);
  EXPECT_EQ(softCursor.previousY, 310);
  EXPECT_EQ(ArrowMismatches(vga(), before, 437, 500), "");
  EXPECT_EQ(scrollTop, 190);
  EXPECT_EQ(vga().crtc().StartAddress(), 80 * 190);

  // At the far corner of the range the cell reaches row 815 and past column 639.
  Feed(Input::MoveTo(630, 800));
  EXPECT_EQ(scrollTop, 330);
  EXPECT_EQ(ArrowMismatches(vga(), before, 630, 800), "");

  MouseHide();
  EXPECT_TRUE(before.SameAs(vga()));
}

TEST_F(Mouse, NestedHidesNeedAsManyShowsAndDropHiddenMovement) {
  MouseShow();
  const testing_support::PlaneSnapshot shown(vga());
  MouseHide();
  const testing_support::PlaneSnapshot hidden(vga());
  MouseHide();
  Feed(Input::MoveTo(100, 200));  // ignored by the hidden cursor
  EXPECT_TRUE(MouseIsHidden());
  MouseShow();
  EXPECT_TRUE(hidden.SameAs(vga())) << "one show after two hides leaves it hidden";
  MouseShow();
  EXPECT_TRUE(shown.SameAs(vga())) << "drawn where it was hidden";
  std::int16_t x = 0;
  std::int16_t y = 0;
  MouseGetPosition(x, y);
  EXPECT_EQ(x, 430) << "the driver's pointer jumps back to the cursor";
  EXPECT_EQ(y, 310);
}

TEST_F(Mouse, ScopeTraceUnderTheCursorKeepsItsColours) {
  FillBox(400, 290, 479, 349, 4);  // the panel's background
  MouseShow();
  // A live display draws a trace in plane 0 while the cursor is shown: a band across the
  // arrow's upper rows.
  SelectPlanes(0x01);
  for (int y = 312; y <= 314; ++y) {
    for (int column = 52; column <= 56; ++column) vga::Write(80 * y + column, 0xFF);
  }
  vga::SetGraphics(vga::kReadMapSelect, 0);
  const testing_support::PlaneSnapshot withTrace(vga());
  for (int y = 312; y <= 314; ++y) {
    for (int x = 430; x < 446; ++x) {
      const int arrow = ArrowPixel(x - 430, y - 310, 1);
      EXPECT_EQ(testing_support::PixelIndex(vga(), x, y), arrow >= 0 ? arrow : 5) << x << "," << y;
    }
  }
  // Under the default panel palette the arrow stays white with a black outline.
  SetDefaultPalette();
  for (std::uint8_t i = 0; i < 16; ++i) SetPaletteRegister(i, i);
  for (std::uint8_t i = 0; i < 16; ++i) {
    const PaletteEntry& c = settings.GuiPalette[i];
    SetDacEntry(i, c.red, c.green, c.blue);
  }
  SetBorderColour(0);
  pc::RgbImage picture;
  pc::VgaRenderer::RenderPlanes(vga(), 480, picture);
  for (int y = 310; y < 326; ++y) {
    for (int x = 430; x < 446; ++x) {
      const int arrow = ArrowPixel(x - 430, y - 310, 0);
      if (arrow < 0) continue;
      EXPECT_EQ(picture.At(x, y), arrow == 12 ? 0x000000u : 0xFFFFFFu) << x << "," << y;
    }
  }
  // The cursor moves away while the display keeps writing plane 0: the display's registers are
  // given back and the trace is left whole.
  Feed(Input::MoveTo(200, 100));
  EXPECT_EQ(vga().planes().Sequencer(vga::kMapMask), 0x01);
  EXPECT_EQ(vga().planes().Graphics(vga::kReadMapSelect), 0);
  for (int y = 310; y < 326; ++y) {
    for (int x = 430; x < 446; ++x) {
      const bool trace = y >= 312 && y <= 314 && x >= 52 * 8 && x < 57 * 8;
      EXPECT_EQ(testing_support::PixelIndex(vga(), x, y), trace ? 5 : 4) << x << "," << y;
    }
  }
}

class MouseWithoutDriver : public Mouse {
 protected:
  MouseWithoutDriver() : Mouse(false) {}
  void SetUp() override {
    t_.machine().keyboard().Push('x', 0x2D);
    t_.machine().keyboard().Push(0x0D, pc::scan::kEnter);
    t_.machine().keyboard().Push('y', 0x15);
    Mouse::SetUp();
  }
};

TEST_F(MouseWithoutDriver, SaysSoWaitsForReturnAndRunsWithoutEvents) {
  EXPECT_EQ(t_.lines(),
            (std::vector<std::string>{"Mouse driver not found. Press Return to continue."}));
  EXPECT_EQ(machine().video().Mode(), 0x12);
  EXPECT_EQ(machine().keyboard().Pop(), 0x1579) << "the keys after Return stay";

  const testing_support::PlaneSnapshot before(vga());
  MouseShow();
  MouseHide();
  EXPECT_TRUE(before.SameAs(vga()));
  PressAt(100, 100, 100);
  Feed(Input::Release(kLeft));
  EXPECT_FALSE(MouseEventPending());
  EXPECT_FALSE(MouseDown());
  EXPECT_FALSE(TakeRelease());
  EXPECT_FALSE(MouseInside(0, 0, 640, 480));
}

}  // namespace
