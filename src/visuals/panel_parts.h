#pragma once

// The pieces the main screen is built from: sunken display windows, raised frames and LEDs.

#include <cstdint>

// A sunken bevel of the given width around a black interior.
void DisplayWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::uint8_t width);
// A raised bevel of the given width; the inside is left as it is.
void RaisedFrame(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::uint8_t width);
// The 8 × 8 LED picture in all four planes at a byte column and top row. The lit and unlit
// pictures differ in plane 0 only (DrawLedOn and DrawLedOff switch a drawn LED).
void DrawLed(std::uint8_t column, std::int16_t row, bool lit);
// An LED in a small raised box, as beside the voice buttons.
void VoiceLed(std::uint8_t column, std::int16_t row, bool lit);
