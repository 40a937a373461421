#pragma once

// Vertical sliders: a sunken groove with a raised knob dragged up and down; the value is the
// knob's height above the bottom of its range, in pixels. A dialog polls its sliders on every
// pass while it is open; nothing is registered.

#include <cstdint>

struct Slider {
  std::uint16_t x = 0;  // left edge of the slider column
  std::uint16_t top = 0;
  std::uint16_t length = 0;  // values run 0 (bottom) .. length (top)
  std::uint16_t knobX1 = 0;
  std::uint16_t knobX2 = 0;
  std::uint16_t knobY1 = 0;
  std::uint16_t knobY2 = 0;
  bool dragging = false;
};

struct SliderStyle {
  std::uint16_t overhang = 10;  // the groove reaches this far past the range
  std::uint16_t trackWidth = 5;
  std::uint16_t knobWidth = 26;
  std::uint16_t knobHeight = 10;
  std::uint16_t trackBevel = 2;
  std::uint16_t knobBevel = 2;
  std::uint8_t shadow = 8;
  std::uint8_t highlight = 15;
  std::uint8_t trackFill = 0;
  std::uint8_t background = 7;
  std::uint8_t knobFace = 7;
};

extern SliderStyle sliderStyle;

// Start-up: the toolkit's own colours (the panel sets its own later).
void InitSliders();

// A value beyond the range is taken as its nearest end: a rate above the slider's top would
// draw the knob outside its groove and read back more than the slider can show.
void CreateSlider(std::uint16_t x, std::uint16_t top, std::uint16_t length, std::uint16_t value,
                  Slider& slider);
void SetSliderValue(std::uint16_t value, Slider& slider);
// One poll of the mouse: true when the knob moved in it.
bool DragSlider(Slider& slider);
std::uint16_t SliderValue(const Slider& slider);

void DrawTrack(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void DrawKnob(const Slider& slider);
// The knob's column over rows y1..y2 back to background and groove.
void EraseKnob(const Slider& slider, std::int16_t y1, std::int16_t y2);
