// Sliders: the knob's place for a value, the clamp at the range's ends, the drag and what a
// move redraws, on pixels read back from the card.
#include "widgets/slider.h"

#include <gtest/gtest.h>

#include "widgets/widget_fixture.h"

namespace {

using Sliders = testing_support::WidgetFixture;

constexpr int kX = 100;
constexpr int kTop = 100;
constexpr int kLength = 63;

TEST_F(Sliders, ValuesReadBackAsCreatedAndSetWithinTheRange) {
  struct Case {
    int given, reads;
  };
  // Beyond the range (the rate keys reach 48,000 Hz, position 66) the knob stays in its groove.
  const Case cases[] = {{0, 0}, {20, 20}, {63, 63}, {66, 63}, {65535, 63}};
  for (const Case& c : cases) {
    Slider slider;
    CreateSlider(kX, kTop, kLength, static_cast<std::uint16_t>(c.given), slider);
    EXPECT_EQ(SliderValue(slider), c.reads) << c.given;
    EXPECT_GE(slider.knobY1, kTop - 5) << c.given;
    Slider moved;
    CreateSlider(kX + 40, kTop, kLength, 30, moved);
    SetSliderValue(static_cast<std::uint16_t>(c.given), moved);
    EXPECT_EQ(SliderValue(moved), c.reads) << c.given;
  }
}

TEST_F(Sliders, CreationDrawsGrooveAndKnobAndASameValueRedrawsNothing) {
  Slider slider;
  CreateSlider(kX, kTop, kLength, 20, slider);
  // Knob rows 138..148: raised edge, face inside; groove above it sunken with a black fill.
  EXPECT_EQ(Pixel(kX, 138), 7);
  EXPECT_EQ(Pixel(kX + 26, 148), 5);
  EXPECT_EQ(Pixel(kX + 5, 143), 4);
  EXPECT_EQ(Pixel(kX + 11, 100), 5) << "groove's shadow edge";
  EXPECT_EQ(Pixel(kX + 13, 100), 0) << "groove's fill";
  EXPECT_EQ(Pixel(kX + 16, 100), 7) << "groove's highlight edge";
  EXPECT_EQ(Pixel(kX + 5, 100), 4) << "background beside the groove";
  const testing_support::PlaneSnapshot before(vga());
  SetSliderValue(20, slider);
  EXPECT_TRUE(before.SameAs(vga()));
}

TEST_F(Sliders, ASmallMoveErasesOnlyTheUncoveredStrip) {
  Slider slider;
  CreateSlider(kX, kTop, kLength, 20, slider);  // knob rows 138..148
  const testing_support::PlaneSnapshot before(vga());
  SetSliderValue(17, slider);  // down three rows: 141..151
  // Only the three rows the knob left and the new knob's rows changed.
  for (int y = 138; y <= 140; ++y) {
    EXPECT_EQ(Pixel(kX + 5, y), 4) << y;
    EXPECT_EQ(Pixel(kX + 13, y), 0) << y;
  }
  EXPECT_EQ(Pixel(kX, 141), 7);
  EXPECT_EQ(Pixel(kX + 26, 151), 5);
  for (int y = 0; y < 480; ++y) {
    if (y >= 138 && y <= 151) continue;
    for (int x = kX - 2; x <= kX + 28; ++x) {
      ASSERT_EQ(Pixel(x, y), before.PixelIndex(x, y)) << x << "," << y;
    }
  }
}

TEST_F(Sliders, ADragFollowsThePointerPinnedToTheRangeAndEndsAtTheRelease) {
  Slider slider;
  CreateSlider(kX, kTop, kLength, 20, slider);
  PressAt(kX + 13, 143);  // on the knob
  EXPECT_FALSE(DragSlider(slider)) << "the first poll only takes hold";
  EXPECT_TRUE(slider.dragging);
  MoveTo(kX + 13, 90);  // above the range, within the 20 rows the column reaches
  EXPECT_TRUE(DragSlider(slider));
  EXPECT_EQ(SliderValue(slider), kLength);
  MoveTo(kX + 13, 175);  // below it
  DragSlider(slider);
  EXPECT_EQ(SliderValue(slider), 0);
  MoveTo(kX + 13, 140);
  DragSlider(slider);
  EXPECT_EQ(SliderValue(slider), 23);
  Release();
  EXPECT_FALSE(DragSlider(slider));
  EXPECT_FALSE(slider.dragging);
  MoveTo(kX + 13, 110);
  DragSlider(slider);
  EXPECT_EQ(SliderValue(slider), 23) << "released: the knob stays";
}

TEST_F(Sliders, APressOnTheGrooveBesideTheKnobNeitherDragsNorJumps) {
  Slider slider;
  CreateSlider(kX, kTop, kLength, 20, slider);
  PressAt(kX + 13, 110);
  DragSlider(slider);
  EXPECT_FALSE(slider.dragging);
  MoveTo(kX + 13, 105);
  EXPECT_FALSE(DragSlider(slider));
  EXPECT_EQ(SliderValue(slider), 20);
}

}  // namespace
