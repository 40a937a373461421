// The fixed picture of the main screen and its palette, on pixels, registers and DAC entries
// read back from the card.
#include "visuals/main_screen.h"

#include <gtest/gtest.h>

#include "engine/module.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/lcd.h"
#include "gfx/mouse.h"
#include "gfx/soft_cursor.h"
#include "gfx/virtual_screen.h"
#include "pc/video/vga_pixels.h"
#include "support/test_machine.h"
#include "visuals/logo.h"
#include "visuals/panel_parts.h"
#include "visuals/status_panel.h"

namespace {

// Draws the main screen on the test machine's VGA and reads it back as pixel colours, plane bytes
// and register values. SetUp resets the shared state and sets the video mode but does not draw the
// panel, so each test can first change what it needs, such as a voice switch or the scroll
// position, and then call RedrawScreen. Rows beyond 479 can be checked as well, because the tests
// read video memory and not the visible picture.
class MainScreen : public ::testing::Test {
 protected:
  // The modules under test keep their state in globals that outlive a test, so it is put back here
  // before each one. The video mode is set before SetupMouse and the panel font is registered
  // last, ready for the first redraw.
  void SetUp() override {
    InitGraphics();
    InitMouse();
    ResetModule();
    InitSequencer();
    coreState = CoreState{};
    settings = Settings{};
    InitStatusPanel();
    // Mode 12h is planar with 16 colours and 80 bytes to a row, which the offsets of the form 80 ·
    // row + byte column rely on.
    SetVideoMode(0x12);
    SetupMouse();
    RegisterFont(kFontPanel, PanelFont.data());
  }
  pc::Vga& vga() { return t_.machine().vga(); }
  int Pixel(int x, int y) { return testing_support::PixelIndex(vga(), x, y); }
  std::uint8_t PlaneByte(int plane, int offset) { return vga().planes().Plane(plane)[offset]; }
  // Meant for text, where exact pixels would depend on the glyphs: a single pixel of the colour is
  // enough.
  bool AnyOf(int colour, int x1, int y1, int x2, int y2) {
    for (int v : testing_support::Area(vga(), x1, y1, x2, y2)) {
      if (v == colour) return true;
    }
    return false;
  }

  testing_support::TestMachine t_;
};

TEST_F(MainScreen, FramesWindowsLightsAndDiscsSitWhereThePanelExpectsThem) {
  RedrawScreen();
  struct Expect {
    int x, y, colour;
  };
  // Most points sit on bevel edges, where 7 is the highlight, 5 the shadow and 4 the panel's face.
  // Shadow at the upper left with highlight at the lower right makes a sunken frame, as at 144,226
  // and 183,302; the reverse makes a raised one, as at 0,490 and 404,515.
  for (const Expect e : {
           Expect{0, 0, 4},
           Expect{4, 0, 5},
           Expect{6, 2, 5},
           Expect{7, 3, 0},
           Expect{80, 68, 0},
           Expect{154, 134, 7},
           Expect{156, 136, 7},
           Expect{164, 0, 5},
           Expect{636, 136, 7},
           Expect{160, 68, 4},  // between two voice windows
           Expect{188, 166, 5},
           Expect{190, 168, 5},
           Expect{191, 169, 0},
           Expect{451, 302, 7},
           Expect{144, 226, 5},
           Expect{183, 302, 7},
           Expect{456, 226, 5},
           Expect{495, 302, 7},
           Expect{522, 183, 5},
           Expect{629, 304, 7},
           Expect{10, 183, 5},
           Expect{117, 304, 7},
           Expect{0, 490, 7},
           Expect{1, 491, 7},
           Expect{404, 515, 5},
           Expect{403, 514, 5},
           Expect{420, 490, 7},
           Expect{639, 515, 5},
           Expect{420, 525, 7},
           Expect{422, 527, 7},
           Expect{639, 626, 5},
           Expect{637, 624, 5},
           Expect{423, 528, 4},
           Expect{420, 636, 7},
           Expect{639, 800, 5},
           Expect{29, 141, 7},
           Expect{43, 155, 5},
           // level-light columns: red zone above, unlit below, window black between them
           Expect{152, 233, 10},
           Expect{159, 253, 10},
           Expect{152, 254, 8},
           Expect{175, 296, 8},
           Expect{160, 240, 0},
           Expect{152, 232, 0},
           Expect{464, 233, 10},
           Expect{487, 296, 8},
           Expect{480, 260, 8},
           Expect{552, 223, 6},
           Expect{598, 223, 2},
           Expect{575, 263, 3},
           Expect{575, 223, 0},
           // sample list
           Expect{4, 525, 7},
           Expect{200, 540, 5},
           Expect{204, 525, 7},
           Expect{400, 795, 5},
           Expect{400, 796, 4},
           Expect{414, 805, 4},
       }) {
    EXPECT_EQ(Pixel(e.x, e.y), e.colour) << e.x << "," << e.y;
  }
  EXPECT_TRUE(AnyOf(7, 16, 206, 50, 219)) << "\"Freq:\"";
  EXPECT_TRUE(AnyOf(7, 16, 254, 70, 267)) << "\"Pattern:\"";
  EXPECT_TRUE(AnyOf(12, 8, 497, 70, 510)) << "\"MoD Title:\"";
}

TEST_F(MainScreen, VoiceLedsShowTheirChannelsAndSampleLedsStartUnlit) {
  sequencer.voiceEnabled[3] = 0;  // channel 4 is voice 2
  RedrawScreen();
  // A place is a byte column and a pixel row, so column 24 at row 145 is read at x = 8 · 24 + 3 =
  // 195, y = 148.
  auto centre = [&](int column, int row) { return Pixel(8 * column + 3, row + 3); };
  // Colour 11 is a lit LED and 10 an unlit one; only the second, whose channel was switched off
  // above, is dark.
  EXPECT_EQ(centre(4, 145), 11);
  EXPECT_EQ(centre(24, 145), 10);
  EXPECT_EQ(centre(44, 145), 11);
  EXPECT_EQ(centre(64, 145), 11);
  // The LED picture's rim: shadow above, highlight below and right.
  EXPECT_EQ(Pixel(34, 145), 5);
  EXPECT_EQ(Pixel(39, 147), 7);
  EXPECT_EQ(Pixel(34, 151), 7);
  EXPECT_EQ(Pixel(32, 152), 4);
  for (std::uint8_t s = 0; s < 32; ++s) {
    const LedPlace place = LedPosition(s);
    EXPECT_EQ(centre(place.column, place.row), 10) << int{s};
    EXPECT_EQ(Pixel(8 * place.column - 4, place.row + 2), 7) << "inside its raised frame";
  }
  // Switching a drawn LED rewrites plane 0 only and gives the lit picture.
  DrawLedOn(24, 145);
  // The snapshot keeps what DrawLedOn left. Colours 10 and 11 differ in bit 0 alone, so changing
  // plane 0 is enough to match what DrawLed gives for a lit LED. This LED was the unlit one, so
  // the switch has something to change.
  const testing_support::PlaneSnapshot switched(vga());
  DrawLed(24, 145, true);
  EXPECT_TRUE(switched.SameAs(vga()));
}

TEST_F(MainScreen, TitleGraphicFillsRows307To329InPlanes013AndKeepsPlane2) {
  RedrawScreen();
  // The graphic is stored as three planes one after another; the index i picks the stored plane
  // and kStored[i] the card's plane it belongs in.
  constexpr int kStored[3] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) {
    for (int r = 0; r < kLogoRows; ++r) {
      for (int b = 0; b < kLogoBytesPerRow; ++b) {
        // Byte column 26 is x = 208, so the first byte lies at 80 · 307 + 26 = 24586. The check is
        // fatal to stop at the first wrong byte instead of reporting each one.
        ASSERT_EQ(PlaneByte(kStored[i], 80 * (307 + r) + 26 + b),
                  TitleLogo[i * kLogoPlaneBytes + r * kLogoBytesPerRow + b])
            << "plane " << kStored[i] << " row " << 307 + r << " byte " << 26 + b;
      }
    }
  }
  for (int r = 307; r <= 329; ++r) {
    // The panel's colour 4 already has bit 2 set in each pixel, and the graphic must leave that
    // plane full.
    for (int b = 26; b <= 52; ++b) EXPECT_EQ(PlaneByte(2, 80 * r + b), 0xFF);
  }
  // Only colours 4..7 and 12..15 show, the background around it is untouched, and it is a
  // picture: white, black and the bevel colours all appear.
  int count[16] = {};
  for (int v : testing_support::Area(vga(), 208, 307, 423, 329)) ++count[v];
  // These are the colours without bit 2, which a full plane 2 rules out.
  for (int c : {0, 1, 2, 3, 8, 9, 10, 11}) EXPECT_EQ(count[c], 0) << c;
  for (int c : {5, 12, 15}) EXPECT_GT(count[c], 50) << c;
  // The rows just above and below the graphic are read a few pixels past both of its ends, to
  // catch drawing that spills over.
  for (int x = 200; x <= 430; ++x) {
    EXPECT_EQ(Pixel(x, 306), 4);
    EXPECT_EQ(Pixel(x, 330), 4);
  }
}

TEST_F(MainScreen, RedrawLeavesTheDacBlackForTheFadeAndKeepsTheFrequencyColours) {
  // Compares five LCD cells, byte columns 9 to 13 from row 204, with the glyph of 8 in one plane.
  // The running colours put that pattern in plane 1 as well as plane 3, so plane 1 tells the two
  // colourings apart.
  auto unlitEights = [&](int plane) {
    for (int c = 9; c < 14; ++c) {
      for (int r = 0; r < 16; ++r) {
        if (PlaneByte(plane, 80 * (204 + r) + c) != LcdFont[8][r]) return false;
      }
    }
    return true;
  };
  SetDisplayStart(0);
  // Differs from the display start set just before, so the redraw itself has to move the start
  // address to 80 · 123 = 9840.
  scrollTop = 123;
  RedrawScreen();
  EXPECT_EQ(vga().crtc().StartAddress(), 80 * 123);
  for (int i = 0; i < 16; ++i) {
    // Each attribute register maps a colour to the DAC entry of the same number, so the black
    // entries hide the whole picture until a palette is loaded.
    EXPECT_EQ(vga().attribute().Register(static_cast<std::uint8_t>(i)), i);
    EXPECT_EQ(vga().dac().Entry(i), pc::DacColour{}) << i;
  }
  EXPECT_TRUE(unlitEights(3));
  EXPECT_TRUE(unlitEights(1)) << "running colours, as at start-up";
  EXPECT_EQ(MouseSaveRange(), (MouseRange{0, 0, 630, 800}));

  // The redraw must follow this flag and leave it as it is, so the colouring chosen earlier
  // survives.
  statusPanel.freqRunningShown = false;
  RedrawScreen();
  EXPECT_FALSE(unlitEights(1));
  EXPECT_FALSE(statusPanel.freqRunningShown);

  ShowPanelPalette();
  for (int i = 0; i < 16; ++i) {
    const PaletteEntry& want = settings.GuiPalette[i];
    EXPECT_EQ(vga().dac().Entry(i), (pc::DacColour{want.red, want.green, want.blue})) << i;
  }
  // The border takes colour 4, the same as the panel's face.
  EXPECT_EQ(vga().attribute().Register(pc::VgaAttribute::kOverscan), 4);
  EXPECT_TRUE(vga().attribute().DisplayEnabled());
}

}  // namespace
