/*
 * Checks scrolling, retrace waits, fades and palette changes by their effect on the emulated VGA:
 * its registers, the traced port writes and the rendered picture. Scrolling runs from pointer rows
 * through scrollTop to the display start, at 80 bytes a row. Colours pass from pixel value through
 * the attribute registers to the DAC, so a test may have to set both stages before it renders.
 */
#include "gfx/virtual_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "pc/machine.h"
#include "pc/program_interface.h"
#include "pc/video/vga_pixels.h"
#include "pc/video/vga_render.h"

namespace {

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGraphics();
    SetVideoMode(0x12);
    // Lives outside the fixture, so a value left by one test would carry over into the next.
    scrollTop = 0;
  }
  pc::Machine machine;
  pc::MachineBinding binding{machine};
  pc::Vga& vga() { return machine.vga(); }
};

TEST_F(Screen, DisplayStartIsEightyBytesARow) {
  SetDisplayStart(330);
  EXPECT_EQ(vga().crtc().StartAddress(), 26400);
  // What the card shows follows: display row 0 is virtual row 330.
  FillBox(0, 330, 7, 330, 9);
  pc::VgaRenderer renderer;
  const pc::RgbImage& image = renderer.Render(vga());
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(image.At(0, 0), pc::DacToRgb(vga().dac().Entry(vga().attribute().DacIndex(9))));
  // The box ends at pixel 7, so pixel 8 still shows the background.
  EXPECT_NE(image.At(8, 0), image.At(0, 0));
}

TEST_F(Screen, FollowCursorPushesTheViewByThePointersMovement) {
  struct Case {
    // The pointer rows are virtual: the display row is the pointer row minus scrollTop.
    std::int16_t scrollTop, from, to, expected;
    bool moves;
  };
  // The view moves by the pointer's own step and is then held within 0 to 330: 328 + 10 becomes
  // 330, and 5 - 10 becomes 0.
  const Case cases[] = {
      {0, 470, 475, 5, true},       // below display row 460 going down
      {5, 475, 470, 5, false},      // going up, but not above display row 20
      {328, 800, 810, 330, true},   // clamped at the bottom
      {5, 20, 10, 0, true},         // above display row 20 going up, clamped at the top
      {100, 300, 340, 100, false},  // in the middle of the display
  };
  for (const Case& c : cases) {
    scrollTop = c.scrollTop;
    SetDisplayStart(77);  // a start that only FollowCursor would change
    FollowCursor(c.to, c.from);
    EXPECT_EQ(scrollTop, c.expected) << c.from << " -> " << c.to;
    EXPECT_EQ(vga().crtc().StartAddress(), c.moves ? 80 * c.expected : 80 * 77);
  }
}

TEST_F(Screen, RetraceWaitReturnsInsideTheRetraceAndAtOnceWhenAlreadyThere) {
  WaitVerticalRetrace();
  const pc::TimeNs first = machine.clock().Now();
  // Bit 0x08 reports vertical retrace. The wait's last status read happened one port access before
  // it returned, so that is the moment examined.
  EXPECT_TRUE(vga().crtc().InputStatus1(first - pc::Machine::kPortAccessNs) & 0x08);
  WaitVerticalRetrace();
  // One port access is the whole cost when the first read already finds the retrace.
  EXPECT_EQ(machine.clock().Now(), first + pc::Machine::kPortAccessNs);
}

TEST_F(Screen, FadesStepThroughSeventeenRetraces) {
  Palette palette{};
  palette[0] = {63, 10, 0};
  palette[15] = {1, 2, 3};
  machine.ports().StartTrace();
  FadeIn(palette);
  machine.ports().StopTrace();
  std::vector<int> reds;
  std::vector<int> greens;
  std::vector<pc::TimeNs> starts;
  const auto& trace = machine.ports().Trace();
  for (std::size_t i = 0; i < trace.size(); ++i) {
    // Port 0x3C8 sets the DAC write index. A 0 there opens a block, and the next writes are red
    // and green of entry 0.
    if (trace[i].write && trace[i].port == 0x3C8) {
      EXPECT_EQ(trace[i].value, 0);
      reds.push_back(trace[i + 1].value);
      greens.push_back(trace[i + 2].value);
      starts.push_back(trace[i].timeNs);
    }
  }
  // Step k of 0 to 16 sends value * k / 16, rounded down: 63 gives 3 at step 1 and 31 at step 8,
  // and only step 16 reaches the full colour.
  EXPECT_EQ(reds,
            (std::vector<int>{0, 3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63}));
  EXPECT_EQ(greens.back(), 10);
  EXPECT_EQ(greens[8], 5);
  // Each block goes out in a vertical retrace (two blocks may share one).
  for (pc::TimeNs t : starts) EXPECT_TRUE(vga().crtc().InputStatus1(t - 1000) & 0x08);
  EXPECT_GT(starts.back() - starts.front(), 100'000'000);  // several frames at 60 Hz
  EXPECT_EQ(vga().dac().Entry(0), (pc::DacColour{63, 10, 0}));
  EXPECT_EQ(vga().dac().Entry(15), (pc::DacColour{1, 2, 3}));
  FadeOut(palette);
  EXPECT_EQ(vga().dac().Entry(0), (pc::DacColour{0, 0, 0}));
}

TEST_F(Screen, PaletteRegisterBlanksTheDisplayUntilTheBorderIsSet) {
  FillBox(0, 0, 639, 479, 3);
  SetDacEntry(20, 63, 0, 0);
  // Pixel value 3 now leads to DAC entry 20, which was made full red above.
  SetPaletteRegister(3, 20);
  pc::VgaRenderer renderer;
  // Changing a palette register leaves the display off, so SetBorderColour has to follow before
  // anything shows.
  EXPECT_FALSE(vga().attribute().DisplayEnabled());
  EXPECT_EQ(renderer.Render(vga()).At(100, 100), 0u);
  SetBorderColour(4);
  EXPECT_TRUE(vga().attribute().DisplayEnabled());
  EXPECT_EQ(vga().attribute().Register(0x11), 4);
  EXPECT_EQ(renderer.Render(vga()).At(100, 100), 0xFF0000u);
}

TEST_F(Screen, SelectPlanesWritesPlainBytesIntoTheChosenPlanes) {
  FillBox(0, 0, 639, 10, 0);
  SelectPlanes(0x05);
  // Row 3, byte 2 covers pixels 16 to 23. 0xF0 sets the left four in planes 0 and 2, giving colour
  // 5, and clears the right four.
  pc::WriteVideo(80 * 3 + 2, 0xF0);
  EXPECT_EQ(testing_support::PixelIndex(vga(), 16, 3), 5);
  EXPECT_EQ(testing_support::PixelIndex(vga(), 20, 3), 0);
}

}  // namespace
