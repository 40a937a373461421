/*
 * Draws the bevelled boxes and LEDs of the panel. Sunken and raised boxes share BevelBoxThick and
 * differ in which of the shadow and highlight colours comes first, while LEDs are split from small
 * colour pictures into plane bytes.
 */
#include "visuals/panel_parts.h"

#include <array>

#include "gfx/graphics.h"
#include "gfx/palette.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"

namespace {

constexpr std::uint8_t kShadow = 5;
constexpr std::uint8_t kHighlight = 7;
constexpr std::uint8_t kInterior = 0;

using LedPicture = std::array<std::array<std::uint8_t, 8>, 8>;

// Colour 4 around the lens is the panel background, so an LED overwrites its whole 8 by 8 cell
// without a mask.
constexpr LedPicture kLedLit = {{
    {4, 4, 5, 5, 5, 5, 4, 4},
    {4, 5, 5, 11, 11, 11, 5, 4},
    {4, 5, 11, 11, 11, 11, 11, 7},
    {4, 5, 11, 11, 11, 11, 11, 7},
    {4, 5, 11, 11, 11, 11, 11, 7},
    {4, 7, 7, 11, 11, 11, 7, 4},
    {4, 4, 7, 7, 7, 7, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4},
}};
constexpr LedPicture kLedUnlit = {{
    {4, 4, 5, 5, 5, 5, 4, 4},
    {4, 5, 5, 10, 10, 10, 5, 4},
    {4, 5, 10, 10, 10, 10, 10, 7},
    {4, 5, 10, 10, 10, 10, 10, 7},
    {4, 5, 10, 10, 10, 10, 10, 7},
    {4, 7, 7, 10, 10, 10, 7, 4},
    {4, 4, 7, 7, 7, 7, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4},
}};

// One row of a picture as the byte of one plane, leftmost pixel in bit 7.
constexpr std::uint8_t PlaneByte(const std::array<std::uint8_t, 8>& row, int plane) {
  std::uint8_t byte = 0;
  for (int x = 0; x < 8; ++x) {
    // The second lit row, 4 5 5 11 11 11 5 4, gives 0x7E for plane 0 and 0x1C for plane 3.
    if ((row[x] >> plane) & 1) byte = static_cast<std::uint8_t>(byte | (0x80 >> x));
  }
  return byte;
}

}  // namespace

void DisplayWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::uint8_t width) {
  BevelBoxThick(x1, y1, x2, y2, kShadow, kHighlight, width);
  // Inset by the bevel's width on each side, so the fill leaves the bevel standing: x 4 to 156
  // with width 3 fills 7 to 153.
  FillBox(static_cast<std::int16_t>(x1 + width), static_cast<std::int16_t>(y1 + width),
          static_cast<std::int16_t>(x2 - width), static_cast<std::int16_t>(y2 - width), kInterior);
}

void RaisedFrame(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::uint8_t width) {
  BevelBoxThick(x1, y1, x2, y2, kHighlight, kShadow, width);
}

void DrawLed(std::uint8_t column, std::int16_t row, bool lit) {
  const LedPicture& picture = lit ? kLedLit : kLedUnlit;
  for (int plane = 0; plane < 4; ++plane) {
    SelectPlanes(static_cast<std::uint8_t>(1 << plane));
    for (int r = 0; r < 8; ++r) {
      const auto offset =
          static_cast<std::uint16_t>(VirtualScreen::kBytesPerRow * (row + r) + column);
      vga::Write(offset, PlaneByte(picture[r], plane));
    }
  }
  // Drawing elsewhere may follow at once, so the single-plane selection must not outlast the LED.
  SelectPlanes(vga::kAllPlanes);
}

void VoiceLed(std::uint8_t column, std::int16_t row, bool lit) {
  // The box surrounds the LED's eight pixels: column 4 puts the LED at x 32 to 39 and the box at
  // 29 to 43.
  BevelBox(static_cast<std::int16_t>(8 * column - 3), static_cast<std::int16_t>(row - 4),
           static_cast<std::int16_t>(8 * column + 11), static_cast<std::int16_t>(row + 10),
           kHighlight, kShadow);
  DrawLed(column, row, lit);
}
