// The button toolkit: looks on pixels read back from the card, presses and releases fed
// through the machine's mouse driver, the list and the nesting of enable and disable.
#include "widgets/buttons.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/soft_cursor.h"
#include "pc/chips/keyboard.h"
#include "pc/video/vga_pixels.h"
#include "support/test_machine.h"

namespace {

using Input = pc::MouseDriver::Input;

// Colours that tell every part of a button apart.
constexpr int kScreen = 2;
// This and the next four colours are handed to no toolkit setter here, so they must equal those
// the toolkit draws with by itself. The border colour is set in SetUp.
constexpr int kText = 0;
constexpr int kShadow = 8;
constexpr int kFace = 7;
constexpr int kHighlight = 15;
constexpr int kLatchedText = 4;
constexpr int kBorder = 3;

// Input goes through the machine's mouse driver, and a press changes the button as it is
// delivered, before any poll. ButtonHeld and ButtonClicked are the polls; tests check the state,
// the pixels or the list between these steps.
class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGraphics();
    InitMouse();
    SetVideoMode(0x12);
    SetupMouse();  // the arrow stays hidden: it never draws over what the tests read
    // Has to come before InitButtons: calling InitButtons twice without it stops the program, as
    // the last test shows, and this fixture runs once for each test.
    InitButtonToolkit();
    InitButtons();
    SetButtonBorderColour(kBorder);
    RegisterFont(kFontPanel, PanelFont.data());
    SetDefaultButtonStyle(1, 1, kFontPanel);
    // A known background colour shows which pixels a button leaves alone, such as its rounded
    // corners.
    FillBox(0, 0, 639, 479, kScreen);
  }
  pc::Vga& vga() { return t_.machine().vga(); }
  int Pixel(int x, int y) { return testing_support::PixelIndex(vga(), x, y); }
  // Presses far enough apart never make a double click.
  void PressAt(int x, int y) {
    ticks_ += 10;
    t_.machine().bios().SetTicks(ticks_);
    // The pointer is moved first because the press carries no position of its own.
    t_.machine().mouse().Deliver(Input::MoveTo(x, y));
    t_.machine().mouse().Deliver(Input::Press(pc::MouseDriver::kLeft));
  }
  void MoveTo(int x, int y) { t_.machine().mouse().Deliver(Input::MoveTo(x, y)); }
  void Release() { t_.machine().mouse().Deliver(Input::Release(pc::MouseDriver::kLeft)); }
  std::vector<Button*> Registered() {
    std::vector<Button*> out;
    // The head is a node in its own right, not a pointer, so an empty list is a head without a
    // button; the walk would otherwise return one null entry.
    if (buttonList.button == nullptr) return out;
    for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
      out.push_back(node->button);
    }
    return out;
  }

  testing_support::TestMachine t_;
  std::uint32_t ticks_ = 100;
  Button a_;
  Button b_;
  Button c_;
};

TEST_F(Buttons, ReleasedLookHasRoundedBorderBevelAndCentredCaption) {
  CreateButton(100, 100, 160, 120, "Quit", 1, a_);
  for (auto [x, y] : {std::pair{100, 100}, {100, 120}, {160, 100}, {160, 120}}) {
    EXPECT_EQ(Pixel(x, y), kScreen) << "rounded corner " << x << "," << y;
  }
  // The frame takes the outermost pixel, the bevel the next one (101 and 159 across, 101 and 119
  // down), and the face starts at 102. The lower left corner belongs to the shadow, the upper
  // right one to the highlight.
  EXPECT_EQ(Pixel(101, 100), kBorder);
  EXPECT_EQ(Pixel(160, 110), kBorder);
  EXPECT_EQ(Pixel(101, 101), kHighlight);
  EXPECT_EQ(Pixel(101, 118), kHighlight);
  EXPECT_EQ(Pixel(159, 101), kHighlight);
  EXPECT_EQ(Pixel(101, 119), kShadow);
  EXPECT_EQ(Pixel(159, 119), kShadow);
  EXPECT_EQ(Pixel(102, 102), kFace);

  // The caption sits where DrawText puts it at the centring formula's position.
  SelectFont(kFontPanel);
  const int w = TextWidth("Quit");
  const int textX = 100 + 1 + (60 - w) / 2;
  // (20 - 14) / 2 = 3, so the caption starts at y = 104.
  const int textY = 100 + 1 + (20 - 14) / 2;
  // A reference is built 200 pixels further right and down, on plain face colour with the caption
  // at the same offset, and the two interiors are compared inside the bevel.
  FillBox(300, 300, 360, 320, kFace);
  DrawText(static_cast<std::int16_t>(300 + textX - 100),
           static_cast<std::int16_t>(300 + textY - 100), "Quit", kText);
  EXPECT_EQ(testing_support::Area(vga(), 102, 102, 158, 118),
            testing_support::Area(vga(), 302, 302, 358, 318));
  EXPECT_EQ(graphicsState.currentSlot, kFontPanel);
}

TEST_F(Buttons, DisabledCaptionIsGreyedByACheckerboardOfTheFace) {
  CreateButton(100, 100, 160, 120, "Help", 0, a_);
  int caption = 0;
  for (int y = 102; y <= 118; ++y) {
    for (int x = 102; x <= 158; ++x) {
      // 102 is even, so this picks the pixels where x + y is even: (102,102) must be face, while
      // (103,102) may still show caption.
      if ((x + y - 102) % 2 == 0) {
        EXPECT_EQ(Pixel(x, y), kFace) << x << "," << y;
      } else if (Pixel(x, y) == kText) {
        ++caption;
      }
    }
  }
  EXPECT_GT(caption, 10) << "half of the caption still shows";
}

TEST_F(Buttons, BorderZeroHasNoFrameReleasedAndAShadowFramePressed) {
  CreateStyledButton(100, 100, 160, 120, "Ok", 1, kFontPanel, 1, 0, a_);
  // Without a frame the bevel moves out to the button's edge, at 100 instead of 101.
  EXPECT_EQ(Pixel(100, 100), kHighlight);
  EXPECT_EQ(Pixel(130, 100), kHighlight);
  EXPECT_EQ(Pixel(160, 120), kShadow);
  PressAt(130, 110);
  // The checks below describe the pressed look, so the test stops here if the press did not take.
  ASSERT_TRUE(a_.held);
  for (auto [x, y] :
       {std::pair{100, 100}, {130, 100}, {100, 110}, {160, 110}, {130, 120}, {160, 120}}) {
    EXPECT_EQ(Pixel(x, y), kShadow) << x << "," << y;
  }
  for (int y = 100; y <= 120; ++y) {
    for (int x = 100; x <= 160; ++x) EXPECT_NE(Pixel(x, y), kBorder);
  }
}

TEST_F(Buttons, PressGoesToTheFirstCreatedOfTwoOverlappingButtons) {
  CreateButton(100, 100, 160, 120, "A", 1, a_);
  CreateButton(130, 110, 200, 140, "B", 1, b_);
  // The point lies in the overlap, x 130-160 and y 110-120, so the order of creation alone
  // decides.
  PressAt(140, 115);
  EXPECT_TRUE(a_.held);
  EXPECT_FALSE(b_.held);
  Release();
  EXPECT_TRUE(ButtonClicked(a_));
  EXPECT_FALSE(ButtonClicked(a_)) << "the poll takes the click";
  EXPECT_FALSE(ButtonClicked(b_));
}

TEST_F(Buttons, PressOnADisabledButtonOrWithTheCursorHiddenDoesNothing) {
  CreateButton(100, 100, 160, 120, "A", 0, a_);
  CreateButton(300, 100, 360, 120, "B", 1, b_);
  const testing_support::PlaneSnapshot before(vga());
  PressAt(130, 110);
  EXPECT_FALSE(a_.held);
  Release();
  EXPECT_FALSE(ButtonClicked(a_));
  EXPECT_TRUE(before.SameAs(vga())) << "no redraw";

  // The cursor is not shown again before the release, so both halves of the click are lost.
  MouseHide();
  PressAt(330, 110);
  Release();
  EXPECT_FALSE(ButtonClicked(b_)) << "an event while the cursor is hidden is lost";
}

TEST_F(Buttons, DraggingOffCancelsAtThePollButAReleaseBeforeAnyPollStillClicks) {
  CreateButton(100, 100, 160, 120, "A", 1, a_);
  const testing_support::PlaneSnapshot released(vga());
  PressAt(130, 110);
  EXPECT_FALSE(released.SameAs(vga())) << "drawn pressed";
  EXPECT_TRUE(ButtonHeld(a_));
  MoveTo(300, 300);
  // The poll, not the movement, notices that the pointer has left: it lets the button go and
  // redraws it, so the later release has nothing to click.
  EXPECT_FALSE(ButtonHeld(a_));
  EXPECT_TRUE(released.SameAs(vga())) << "popped up at the poll";
  Release();
  EXPECT_FALSE(ButtonClicked(a_));

  PressAt(130, 110);
  MoveTo(300, 300);
  // No poll ran between the move and the release, so the button is still held and the release
  // counts although the pointer is elsewhere.
  Release();
  EXPECT_TRUE(ButtonClicked(a_));
  EXPECT_TRUE(released.SameAs(vga()));
}

TEST_F(Buttons, LatchedButtonPressedAndReleasedIsLatchedAgainAndClicks) {
  CreateButton(100, 100, 160, 120, "Play", 1, a_);
  LatchButton(a_);
  bool latchedCaption = false;
  // Where the letters fall on this row depends on the font, so the whole row is searched for the
  // latched colour.
  for (int x = 102; x <= 158; ++x) latchedCaption |= Pixel(x, 110) == kLatchedText;
  EXPECT_TRUE(latchedCaption);
  const testing_support::PlaneSnapshot latched(vga());
  PressAt(130, 110);
  EXPECT_EQ(Pixel(101, 101), kShadow) << "pressed";
  Release();
  // The release must restore the latched look, not the plain released one.
  EXPECT_TRUE(latched.SameAs(vga()));
  EXPECT_TRUE(ButtonClicked(a_));
}

TEST_F(Buttons, EnableAndDisableNestThroughTheAllButtonPair) {
  CreateButton(100, 100, 160, 120, "A", 1, a_);
  CreateButton(300, 100, 360, 120, "B", 1, b_);
  DisableButton(a_);
  DisableAllButtons();
  // Level 1 is enabled and 0 or less disabled. Disable-all takes one off each button, so the
  // disabled one goes from 0 to -1 and the other from 1 to 0; enable-all adds it back.
  EXPECT_EQ(a_.enabledLevel, -1);
  EXPECT_EQ(b_.enabledLevel, 0);
  EnableAllButtons();
  EXPECT_EQ(ButtonEnabled(a_), 0) << "disabled before the disable-all, disabled after";
  EXPECT_EQ(ButtonEnabled(b_), 1);

  DisableAllButtons();
  const testing_support::PlaneSnapshot before(vga());
  DisableButton(a_);  // from -1: set to 0, no redraw
  EXPECT_EQ(a_.enabledLevel, 0);
  EXPECT_TRUE(before.SameAs(vga()));
  EnableAllButtons();
  // The single disable raised the level from -1 to 0, so the pair no longer balances: enable-all
  // brings it to 1.
  EXPECT_EQ(ButtonEnabled(a_), 1) << "the next enable-all enables it";
}

TEST_F(Buttons, RemoveTakesAButtonOutWhereverItIsAndGivesItsNodeBack) {
  // Nodes come from the machine's DOS memory, so an equal figure at the end shows that each one
  // was freed.
  const std::size_t used = t_.machine().dos().memory().Used();
  CreateButton(100, 100, 160, 120, "A", 1, a_);
  CreateButton(300, 100, 360, 120, "B", 1, b_);
  CreateButton(500, 100, 560, 120, "C", 1, c_);
  EXPECT_EQ(Registered(), (std::vector<Button*>{&a_, &b_, &c_}));
  const testing_support::PlaneSnapshot before(vga());
  RemoveButton(b_);
  EXPECT_EQ(Registered(), (std::vector<Button*>{&a_, &c_}));
  RemoveButton(b_);  // not registered
  EXPECT_EQ(Registered(), (std::vector<Button*>{&a_, &c_}));
  // The head node stays in place, so removing the first button must move the next one's entry into
  // the head.
  RemoveButton(a_);
  EXPECT_EQ(Registered(), (std::vector<Button*>{&c_}));
  RemoveButton(c_);
  EXPECT_TRUE(Registered().empty());
  EXPECT_EQ(t_.machine().dos().memory().Used(), used);
  EXPECT_TRUE(before.SameAs(vga())) << "the screen is not touched";
  PressAt(530, 110);
  EXPECT_FALSE(c_.held);
}

// Uses a machine of its own, because the fixture would already have called InitButtons.
TEST(ButtonToolkit, SecondInitStopsWithAMessageAndWaitsForAKey) {
  testing_support::TestMachine t;
  // The stop waits for a key, so one is queued before the run; nothing could press it later.
  t.machine().keyboard().Push('x', 0x2D);
  const int code = t.machine().Run([] {
    InitButtonToolkit();
    InitButtons();
    InitButtons();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(t.lines(), (std::vector<std::string>{"Error: No inicializar los botones dos veces."}));
  EXPECT_EQ(t.machine().video().Mode(), 3);
  EXPECT_TRUE(t.machine().keyboard().Peek().has_value()) << "the key is not read";
}

}  // namespace
