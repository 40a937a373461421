// Single-pixel drawing: lines, circles, discs and the pixel read and write.
#include <cstdlib>
#include <utility>

#include "gfx/graphics.h"
#include "gfx/vga_registers.h"

namespace {

// One pixel through set/reset as ProgramColourDrawing left the registers.
void Plot(int x, int y) {
  const auto px = static_cast<std::int16_t>(x);
  const auto py = static_cast<std::int16_t>(y);
  // Bit 7 is the leftmost pixel: x = 10 is the third pixel of its byte, mask 20h.
  vga::SetBitMask(static_cast<std::uint8_t>(0x80 >> (static_cast<std::uint16_t>(px) & 7)));
  vga::Touch(PixelOffset(px, py));
}

// The library's midpoint circle: calls visit(x, y) for each point of the first loop (the
// steep octants, y > x) and then of the second (down to the equator); no pair twice.
template <typename Visit>
void MidpointCircle(std::int32_t r, Visit visit) {
  // Radius 2 visits (0, 2), (1, 2), (2, 1) and (2, 0). Radius 0 visits (0, 0) once, and a negative
  // radius visits nothing.
  std::int32_t x = 0;
  std::int32_t y = r;
  std::int32_t d = 3 - 2 * r;
  while (y > x) {
    visit(x, y);
    if (d >= 0) {
      --y;
      d -= 4 * y;
    }
    d += 4 * x + 6;
    ++x;
  }
  // From here y falls by one each time and x is the choice, so d starts afresh, at about twice (x
  // + 1/2)² + (y - 1)² - r². x steps outward while that midpoint is not outside the circle.
  d = 2 * x * (x + 1) + 2 * (y - 1) * (y - 1) + 1 - 2 * r * r;
  while (y >= 0) {
    visit(x, y);
    if (d <= 0) {
      ++x;
      d += 4 * x;
    }
    --y;
    d += 6 - 4 * y;
  }
}

}  // namespace

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t colour) {
  ProgramColourDrawing(colour);
  // Drawing from left to right leaves only y in need of a step direction.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  const int dy = std::abs(y2 - y1);
  const int ystep = y2 >= y1 ? 1 : -1;
  const bool xMajor = dx >= dy;
  const int major = xMajor ? dx : dy;
  const int minor = xMajor ? dy : dx;
  // d chooses between a diagonal step and one along the longer axis. From (0, 0) to (4, 2) it runs
  // 0, -4, 0, -4, 0 and the pixels are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
  int d = 2 * minor - major;
  int x = x1;
  int y = y1;
  // Both ends are included; equal ends give one pixel.
  for (int i = 0; i <= major; ++i) {
    Plot(x, y);
    if (d >= 0) {
      ++x;
      y += ystep;
      d += 2 * minor - 2 * major;
    } else {
      if (xMajor) {
        ++x;
      } else {
        y += ystep;
      }
      d += 2 * minor;
    }
  }
}

void DrawCircle(std::int16_t cx, std::int16_t cy, std::int16_t radius, std::uint8_t colour) {
  ProgramColourDrawing(colour);
  MidpointCircle(radius, [&](std::int32_t x, std::int32_t y) {
    // All four, even where they coincide: with XOR the points on the axes cancel.
    Plot(cx + x, cy + y);
    Plot(cx + x, cy - y);
    Plot(cx - x, cy + y);
    Plot(cx - x, cy - y);
  });
}

void FillDisc(std::int16_t cx, std::int16_t cy, std::int16_t radius, std::uint8_t colour) {
  ProgramColourDrawing(colour);
  // Each row is filled once, from the first point visited on it, so an XOR fill does not cancel
  // itself. Radius 2 fills row 2 at cx alone and rows 1 and 0 from cx - 2 to cx + 2. Because
  // lastRow starts at 0, radius 0 fills nothing.
  std::int32_t lastRow = 0;
  MidpointCircle(radius, [&](std::int32_t x, std::int32_t y) {
    if (y == lastRow) return;
    const auto left = static_cast<std::int16_t>(cx - x);
    const auto right = static_cast<std::int16_t>(cx + x);
    FillSpan(left, right, static_cast<std::int16_t>(cy + y));
    // The middle row is its own mirror image, and a second span would undo it under XOR.
    if (y != 0) FillSpan(left, right, static_cast<std::int16_t>(cy - y));
    lastRow = y;
  });
}

std::uint8_t ReadPixel(std::int16_t x, std::int16_t y) {
  const std::uint16_t offset = PixelOffset(x, y);
  const int bit = 7 - (static_cast<std::uint16_t>(x) & 7);
  std::uint8_t colour = 0;
  // Plane 3 is read first and ends up in bit 3: planes 3 to 0 reading 1, 0, 1, 0 give colour 10.
  for (int plane = 3; plane >= 0; --plane) {
    vga::SetGraphics(vga::kReadMapSelect, static_cast<std::uint8_t>(plane));
    colour = static_cast<std::uint8_t>(colour << 1 | ((vga::Read(offset) >> bit) & 1));
  }
  vga::SetGraphics(vga::kReadMapSelect, 0);
  vga::SetGraphics(vga::kGraphicsMode, vga::kWriteMode0);
  vga::SetGraphics(vga::kDataRotate, 0);
  vga::SetGraphics(vga::kBitMask, 0xFF);
  return colour;
}

void WritePixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  vga::SetSequencer(vga::kMapMask, vga::kAllPlanes);
  vga::SetGraphics(vga::kGraphicsMode, vga::kWriteMode2);
  // The function select sits in bits 3 and 4, so writeOp 3 becomes 18h, XOR.
  vga::SetGraphics(vga::kDataRotate, static_cast<std::uint8_t>((graphicsState.writeOp & 3) << 3));
  vga::SetGraphics(vga::kBitMask,
                   static_cast<std::uint8_t>(0x80 >> (static_cast<std::uint16_t>(x) & 7)));
  const std::uint16_t offset = PixelOffset(x, y);
  // Loads the latches, which supply the seven masked pixels and the old value for the operation.
  vga::Read(offset);
  vga::Write(offset, colour);
  // The map mask and the function select stay as set above.
  vga::SetGraphics(vga::kGraphicsMode, vga::kWriteMode0);
  vga::SetGraphics(vga::kBitMask, 0xFF);
}
