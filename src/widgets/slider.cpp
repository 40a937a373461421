/*
 * Draws vertical sliders and moves their knobs, either to a given value or after the mouse. The
 * value is not stored: KnobRowFor turns it into the knob's top row and SliderValue turns that row
 * back. SetSliderValue and DragSlider both move the knob through MoveKnob, which repaints only
 * what changed. Sizes and colours come from the shared sliderStyle, so a new knob height set after
 * a slider was created would shift the value read from it.
 */
#include "widgets/slider.h"

#include <algorithm>

#include "gfx/graphics.h"
#include "gfx/mouse.h"

SliderStyle sliderStyle;

namespace {

using S = std::int16_t;

std::uint16_t Clamped(std::uint16_t value, const Slider& slider) {
  return std::min(value, slider.length);
}

// The knob's top row for a value.
std::uint16_t KnobRowFor(std::uint16_t value, const Slider& slider) {
  // The knob's middle marks the value. With top 100, length 64 and knob height 10, value 0 gives
  // row 159 and value 64 gives row 95.
  return static_cast<std::uint16_t>(slider.top + slider.length - value -
                                    sliderStyle.knobHeight / 2);
}

// From the old rows to `row`, erasing only the strip the new knob leaves uncovered.
void MoveKnob(Slider& slider, std::uint16_t row) {
  std::uint16_t y1 = slider.knobY1;
  std::uint16_t y2 = slider.knobY2;
  const auto newBottom = static_cast<std::uint16_t>(row + sliderStyle.knobHeight);
  // A knob on rows 100 to 110 moving to 104 erases 100 to 104; moving to 96 it erases 106 to 110.
  // Without an overlap neither test holds and the whole old knob is erased.
  if (y1 < row && row < y2) {
    y2 = row;
  } else if (newBottom < y2 && y1 < newBottom) {
    y1 = newBottom;
  }
  MouseHide();
  // Erasing comes first, and the new rows must be stored before DrawKnob, which reads them from
  // the record.
  EraseKnob(slider, static_cast<S>(y1), static_cast<S>(y2));
  slider.knobY1 = row;
  slider.knobY2 = newBottom;
  DrawKnob(slider);
  MouseShow();
}

}  // namespace

void InitSliders() {
  sliderStyle = SliderStyle{};
}

void DrawTrack(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  const auto bevel = static_cast<S>(sliderStyle.trackBevel);
  for (S i = 0; i < bevel; ++i) {
    // Each pass lies one pixel further in. Shadow on the left and top with highlight on the right
    // and bottom makes the groove look sunken.
    DrawLine(static_cast<S>(x1 + i), static_cast<S>(y1 + i), static_cast<S>(x1 + i),
             static_cast<S>(y2 - i), sliderStyle.shadow);
    DrawLine(static_cast<S>(x1 + i), static_cast<S>(y1 + i), static_cast<S>(x2 - i),
             static_cast<S>(y1 + i), sliderStyle.shadow);
    DrawLine(static_cast<S>(x2 - i), static_cast<S>(y1 + i), static_cast<S>(x2 - i),
             static_cast<S>(y2 - i), sliderStyle.highlight);
    DrawLine(static_cast<S>(x1 + i), static_cast<S>(y2 - i), static_cast<S>(x2 - i),
             static_cast<S>(y2 - i), sliderStyle.highlight);
  }
  FillBox(static_cast<S>(x1 + bevel), static_cast<S>(y1 + bevel), static_cast<S>(x2 - bevel),
          static_cast<S>(y2 - bevel), sliderStyle.trackFill);
}

void DrawKnob(const Slider& slider) {
  const auto x1 = static_cast<S>(slider.knobX1);
  const auto y1 = static_cast<S>(slider.knobY1);
  const auto x2 = static_cast<S>(slider.knobX2);
  const auto y2 = static_cast<S>(slider.knobY2);
  const auto bevel = static_cast<S>(sliderStyle.knobBevel);
  BevelBoxThick(x1, y1, x2, y2, sliderStyle.highlight, sliderStyle.shadow,
                static_cast<std::uint8_t>(bevel));
  FillBox(static_cast<S>(x1 + bevel), static_cast<S>(y1 + bevel), static_cast<S>(x2 - bevel),
          static_cast<S>(y2 - bevel), sliderStyle.knobFace);
}

void EraseKnob(const Slider& slider, std::int16_t y1, std::int16_t y2) {
  FillBox(static_cast<S>(slider.knobX1), y1, static_cast<S>(slider.knobX2), y2,
          sliderStyle.background);
  // The same sum as trackX in CreateSlider; if they differed, the groove would shift wherever the
  // knob had passed.
  const auto t = static_cast<S>(slider.x + sliderStyle.knobWidth / 2 - sliderStyle.trackWidth / 2);
  const auto bevel = static_cast<S>(sliderStyle.trackBevel);
  const auto width = static_cast<S>(sliderStyle.trackWidth);
  // Only the groove's long sides are redrawn. With the default style the knob reaches 5 rows past
  // the range and the groove 10, so its end bevels are not touched.
  for (S i = 0; i < bevel; ++i) {
    DrawLine(static_cast<S>(t + i), y1, static_cast<S>(t + i), y2, sliderStyle.shadow);
    DrawLine(static_cast<S>(t + width - i), y1, static_cast<S>(t + width - i), y2,
             sliderStyle.highlight);
  }
  for (S j = 0; j <= width - 2 * bevel; ++j) {
    DrawLine(static_cast<S>(t + bevel + j), y1, static_cast<S>(t + bevel + j), y2,
             sliderStyle.trackFill);
  }
}

void CreateSlider(std::uint16_t x, std::uint16_t top, std::uint16_t length, std::uint16_t value,
                  Slider& slider) {
  slider.x = x;
  slider.top = top;
  slider.length = length;
  slider.knobX1 = x;
  slider.knobX2 = static_cast<std::uint16_t>(x + sliderStyle.knobWidth);
  slider.knobY1 = KnobRowFor(Clamped(value, slider), slider);
  slider.knobY2 = static_cast<std::uint16_t>(slider.knobY1 + sliderStyle.knobHeight);
  slider.dragging = false;
  const auto overhang = static_cast<S>(sliderStyle.overhang);
  FillBox(static_cast<S>(x), static_cast<S>(top - overhang), static_cast<S>(slider.knobX2),
          static_cast<S>(top + length + overhang), sliderStyle.background);
  const auto trackX = static_cast<S>(x + sliderStyle.knobWidth / 2 - sliderStyle.trackWidth / 2);
  DrawTrack(trackX, static_cast<S>(top - overhang), static_cast<S>(trackX + sliderStyle.trackWidth),
            static_cast<S>(top + length + overhang));
  DrawKnob(slider);
}

void SetSliderValue(std::uint16_t value, Slider& slider) {
  const std::uint16_t row = KnobRowFor(Clamped(value, slider), slider);
  if (row == slider.knobY1) return;
  MoveKnob(slider, row);
}

bool DragSlider(Slider& slider) {
  const std::uint16_t before = slider.knobY1;
  const auto reach = static_cast<std::uint16_t>(2 * sliderStyle.overhang);
  // The pointer may stray up to twice the overhang above or below the range. Beyond that the knob
  // rests, but the drag goes on until the release. The lower bound is held at 0 because the
  // unsigned subtraction would wrap.
  if (slider.dragging && MouseDown() &&
      MouseInside(slider.knobX1,
                  slider.top > reach ? static_cast<std::uint16_t>(slider.top - reach) : 0,
                  slider.knobX2, static_cast<std::uint16_t>(slider.top + slider.length + reach))) {
    std::int16_t x = 0;
    std::int16_t y = 0;
    MouseGetPosition(x, y);
    // A negative row counts as below the top.
    std::uint16_t row = y < 0 ? slider.top : static_cast<std::uint16_t>(y);
    // The row is the knob's middle, so limiting it here keeps the value within 0..length.
    row = std::clamp<std::uint16_t>(row, slider.top,
                                    static_cast<std::uint16_t>(slider.top + slider.length));
    const auto half = static_cast<std::uint16_t>(sliderStyle.knobHeight / 2);
    if (row != slider.knobY1 + half) MoveKnob(slider, static_cast<std::uint16_t>(row - half));
  }
  // Only a slider being dragged takes the release. A new grab is noted after the move step, so the
  // knob first follows the pointer on the next poll.
  if (slider.dragging) {
    if (TakeRelease()) slider.dragging = false;
  } else {
    slider.dragging =
        MouseDown() && MouseInside(slider.knobX1, slider.knobY1, slider.knobX2, slider.knobY2);
  }
  return slider.knobY1 != before;
}

std::uint16_t SliderValue(const Slider& slider) {
  return static_cast<std::uint16_t>(slider.top + slider.length - sliderStyle.knobHeight / 2 -
                                    slider.knobY1);
}
