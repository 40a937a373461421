// The message box and the question box on the running program: where they are drawn, where
// they keep the mouse, and how they are answered by key and by click.
#include "screens/message_boxes.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "screens/main_panel.h"
#include "support/player.h"

namespace {

using testing_support::BoxWatcher;
using testing_support::Player;
using Input = pc::MouseDriver::Input;
using Key = BoxWatcher::Key;

// The chain's head is a global node that is itself the first entry, so a null button there means
// an empty list and is tested before walking.
std::vector<Button*> Registered() {
  std::vector<Button*> out;
  if (buttonList.button == nullptr) return out;
  for (ButtonList* node = &buttonList; node != nullptr; node = node->next) {
    out.push_back(node->button);
  }
  return out;
}

// The panel font is selected before measuring, as the width depends on it. An odd width loses its
// last pixel in the halving, so the expected edges are built from the same rounded value.
int HalfWidth(const ShortString& text) {
  SelectFont(kFontPanel);
  return TextWidth(text) / 2;
}

class Boxes : public ::testing::Test {
 protected:
  void SetUp() override {
    player_.Write("A.MOD", testing_support::ToneSong({{428, 339, 285, 214}}));
    player_.Start({"C:\\A.MOD"});
    player_.Deliver(Input::MoveTo(100, 120));
  }
  Player player_;
  // Declared after player_ because members are built in that order and this one takes the player's
  // machine.
  BoxWatcher boxes_{player_.machine()};
};

TEST_F(Boxes, MessageBoxSitsAroundItsTextAndKeepsTheMouseInside) {
  const ShortString text = "Something to say.";
  // The edges lie half the text's width plus 32 pixels either side of column 320: 288 is 320 − 32
  // and 352 is 320 + 32.
  const int left = 288 - HalfWidth(text);
  const int right = 352 + HalfWidth(text);
  const std::size_t buttons = Registered().size();
  const std::uint32_t ticks = sequencer.tickCount;
  // Arranged before the call, because the test gets control back only once the box is answered.
  // The delay gives the tick count time to rise for the last check.
  boxes_.AnswerAfter(100'000'000);
  MessageBox(text);

  ASSERT_EQ(boxes_.seen().size(), 1u);
  const BoxWatcher::Seen& seen = boxes_.seen()[0];
  EXPECT_FALSE(seen.ask);
  // The points probe a frame three pixels thick: colour 7 on the left, 5 on the right, and the
  // inside in colour 4 from the third pixel on, such as 380 + 3 = 383.
  for (const auto& [x, y, colour] : {std::tuple{left, 380, 7},
                                     {left + 2, 442, 7},
                                     {right, 445, 5},
                                     {right - 2, 383, 5},
                                     {left + 3, 383, 4},
                                     {right - 3, 442, 4}}) {
    EXPECT_EQ(seen.screen.PixelIndex(x, y), colour) << x << "," << y;
  }
  bool text12 = false;
  // One pixel of colour 12 in this 8 by 14 area is enough, so the check does not depend on the
  // glyph's exact shape.
  for (int x = left + 32; x < left + 40; ++x) {
    for (int y = 395; y < 409; ++y) text12 = text12 || seen.screen.PixelIndex(x, y) == 12;
  }
  EXPECT_TRUE(text12) << "the text starts 32 pixels in";
  EXPECT_EQ(seen.range.minX, left);
  EXPECT_EQ(seen.range.maxX, right);
  EXPECT_EQ(seen.range.minY, 380);
  EXPECT_EQ(seen.range.maxY, 445);
  EXPECT_EQ(seen.mouse.x, 335);
  EXPECT_EQ(seen.mouse.y, 425);

  // All as it was: the range, the pointer, the buttons; the music went on meanwhile.
  const pc::MouseDriver::Range range = player_.machine().mouse().range();
  EXPECT_EQ((std::array<int, 4>{range.minX, range.maxX, range.minY, range.maxY}),
            (std::array<int, 4>{0, 630, 0, 800}));
  EXPECT_EQ(player_.machine().mouse().GetStatus().x, 100);
  EXPECT_EQ(player_.machine().mouse().GetStatus().y, 120);
  EXPECT_EQ(Registered().size(), buttons);
  EXPECT_EQ(quitButton.enabledLevel, 1);
  EXPECT_EQ(playButton.enabledLevel, 1);
  EXPECT_GT(sequencer.tickCount, ticks);
}

TEST_F(Boxes, AskBoxAnswersByKeyAndByClick) {
  struct Case {
    const char* what;
    std::vector<Key> keys;  // empty: a click at x
    int x;
    bool answer;
  };
  // A key is a character and a scan code. Key{0, 0x1B} has no character, while its scan code
  // equals Esc's character, so comparing the wrong half would answer false before the Enter is
  // read.
  const Case cases[] = {
      {"Enter", {Key{0x0D, pc::scan::kEnter}}, 0, true},
      {"Esc", {Key{0x1B, pc::scan::kEsc}}, 0, false},
      {"other keys first", {Key{'x', 0x2D}, Key{0, 0x1B}, Key{0x1B, pc::scan::kEsc}}, 0, false},
      {"an extended key's scan code is no Esc",
       {Key{0, 0x1B}, Key{0x0D, pc::scan::kEnter}},
       0,
       true},
      {"OK", {}, 270, true},
      {"Cancel", {}, 360, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.keys.empty()) {
      const int x = c.x;
      boxes_.OnBox([x](pc::Machine& machine) {
        machine.bios().SetTicks(machine.bios().Ticks() + 10);
        machine.mouse().Deliver(Input::MoveTo(x, 425));
        machine.mouse().Deliver(Input::Press(pc::MouseDriver::kLeft));
        machine.mouse().Deliver(Input::Release(pc::MouseDriver::kLeft));
      });
    } else {
      // Drops a click left by an earlier case, so key cases work anywhere in the table.
      boxes_.OnBox(nullptr);
      boxes_.Answer(c.keys);
    }
    EXPECT_EQ(AskBox("Really?"), c.answer);
    EXPECT_FALSE(MouseEventPending()) << "the answering click is used up";
  }
  ASSERT_EQ(boxes_.seen().size(), std::size(cases));
  const BoxWatcher::Seen& seen = boxes_.seen()[0];
  EXPECT_TRUE(seen.ask);
  EXPECT_EQ(seen.mouse.x, 320);
  EXPECT_EQ(seen.mouse.y, 425);
  // The boxes have all closed by now, so neither of their captions may remain in the chain.
  for (Button* button : Registered()) {
    EXPECT_NE(button->caption, "OK");
    EXPECT_NE(button->caption, "Cancel");
  }
}

TEST_F(Boxes, ALongMessageGrowsTheBoxFromTheCentre) {
  // As wide as the screen allows.
  std::string wide;
  while (HalfWidth(ShortString(wide)) < 270) wide += 'W';
  const ShortString text(wide);
  const int half = HalfWidth(text);
  // With 287 the box runs from column 288 − 287 = 1 to 352 + 287 = 639, the last one of a
  // 640-pixel screen.
  ASSERT_LE(half, 287);
  MessageBox(text);
  ASSERT_EQ(boxes_.seen().size(), 1u);
  EXPECT_EQ(boxes_.seen()[0].screen.PixelIndex(288 - half, 400), 7);
  EXPECT_EQ(boxes_.seen()[0].screen.PixelIndex(352 + half, 400), 5);
}

}  // namespace
