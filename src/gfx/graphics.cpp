/*
 * Draws filled, patterned, framed and bevelled boxes on the planar VGA screen. A box is sorted,
 * ProgramColourDrawing loads colour and write function into the registers, and Decompose splits
 * each row into masked edge bytes and whole bytes. The drawing then sets a bit mask and touches
 * the display bytes, so the colour comes from the registers and the mask picks the pixels. The
 * screen width in bytes and the write function live in `graphicsState`, which SetVideoMode and
 * SetWriteOp change for later drawing.
 */
#include "gfx/graphics.h"

#include <utility>

#include "foundation/services.h"
#include "gfx/vga_registers.h"

GraphicsState graphicsState;

namespace {

// A run of pixels x1..x2 on one row as byte columns: a masked left byte, full bytes, and a
// masked right byte (mask 0 when x2 ends a byte); or a single byte holding the whole run.
struct Run {
  std::uint16_t leftByte = 0;
  std::uint8_t leftMask = 0;
  int fullBytes = 0;
  std::uint8_t rightMask = 0;
  bool single = false;
};

// Needs x1 <= x2. For 5..20 the left byte is 0 with mask 0x07 (pixels 5 to 7), one full byte
// covers 8 to 15, and the right mask 0xF8 covers 16 to 20. For 2..5 everything fits in one byte:
// 0x3F and 0xFC give the mask 0x3C.
Run Decompose(std::int16_t x1, std::int16_t x2) {
  Run run;
  const int s = static_cast<std::uint16_t>(x1) & 7;
  const int w = x2 - x1 + 1;
  const int end = static_cast<std::uint16_t>(x2 + 1) & 7;
  run.leftByte = static_cast<std::uint16_t>(static_cast<std::uint16_t>(x1) >> 3);
  if (w <= 8 - s) {
    // Here `end` 0 means that the run reaches the byte's last pixel, so nothing is cut off on the
    // right. Further down the same 0 means that there is no right byte.
    const std::uint8_t right = end != 0 ? static_cast<std::uint8_t>(~(0xFF >> end)) : 0xFF;
    run.single = true;
    run.leftMask = static_cast<std::uint8_t>((0xFF >> s) & right);
    return run;
  }
  run.leftMask = static_cast<std::uint8_t>(0xFF >> s);
  run.fullBytes = (w - (8 - s)) / 8;
  run.rightMask = end != 0 ? static_cast<std::uint8_t>(~(0xFF >> end)) : 0;
  return run;
}

// Wraps at 16 bits, without clipping: at 80 bytes per line, row -1 gives 65456, which is 80 bytes
// below 0.
std::uint16_t RowOffset(std::int16_t y) {
  return static_cast<std::uint16_t>(graphicsState.bytesPerLine * static_cast<std::uint16_t>(y));
}

std::uint8_t RotateRight(std::uint8_t value, int count) {
  count &= 7;
  if (count == 0) return value;
  return static_cast<std::uint8_t>((value >> count) | (value << (8 - count)));
}

// One mask down a column of rows (inclusive), top to bottom or bottom to top.
void Column(std::uint16_t byte, std::uint8_t mask, std::int16_t from, std::int16_t to) {
  if (mask == 0) return;
  vga::SetBitMask(mask);
  const int step = from <= to ? 1 : -1;
  for (int y = from;; y += step) {
    vga::Touch(static_cast<std::uint16_t>(RowOffset(static_cast<std::int16_t>(y)) + byte));
    if (y == to) break;
  }
}

// The full bytes of a run on one row, left to right or right to left.
void FullBytes(const Run& run, std::int16_t y, bool leftwards) {
  if (run.fullBytes <= 0) return;
  vga::SetBitMask(0xFF);
  const std::uint16_t row = RowOffset(y);
  for (int i = 0; i < run.fullBytes; ++i) {
    // Whole bytes start one past `leftByte`, which holds the masked left edge.
    const int column = leftwards ? run.fullBytes - i : i + 1;
    vga::Touch(static_cast<std::uint16_t>(row + run.leftByte + column));
  }
}

// A box whose corners are sorted so that x1 <= x2 and y1 <= y2 (signed).
void Sort(std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}

// The leftmost pixel is the high bit: x = 10 gives 0x20.
std::uint8_t PixelBit(std::int16_t x) {
  return static_cast<std::uint8_t>(0x80 >> (static_cast<std::uint16_t>(x) & 7));
}

// The outline of a sorted box, each pixel once, in one colour already programmed.
void Outline(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  const Run run = Decompose(x1, x2);
  // With two rows or fewer, `inner1` lies below `inner2` and Column would run upwards over rows
  // already drawn.
  const bool sides = y2 - y1 >= 2;
  const auto inner1 = static_cast<std::int16_t>(y1 + 1);
  const auto inner2 = static_cast<std::int16_t>(y2 - 1);
  if (run.single) {
    Column(run.leftByte, run.leftMask, y1, y1);
    if (sides) {
      // Both sides share this byte, so one mask draws them together; for a box one pixel wide the
      // two bits are the same.
      Column(run.leftByte, static_cast<std::uint8_t>(PixelBit(x1) | PixelBit(x2)), inner1, inner2);
    }
    if (y2 != y1) Column(run.leftByte, run.leftMask, y2, y2);
    return;
  }
  const std::uint16_t rightByte = static_cast<std::uint16_t>(run.leftByte + run.fullBytes + 1);
  // Taken from x2 and not from `rightByte`: when x2 ends a byte, it lies in the last full byte.
  // For 5..15 `rightByte` is 2 but the right side is in byte 1.
  const std::uint16_t rightColumnByte =
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(x2) >> 3);
  const bool twoRows = y2 != y1;
  Column(run.leftByte, run.leftMask, y1, y1);
  if (sides) Column(run.leftByte, PixelBit(x1), inner1, inner2);
  if (twoRows) {
    Column(run.leftByte, run.leftMask, y2, y2);
    FullBytes(run, y2, false);
    Column(rightByte, run.rightMask, y2, y2);
  }
  if (sides) Column(rightColumnByte, PixelBit(x2), inner2, inner1);
  Column(rightByte, run.rightMask, y1, y1);
  FullBytes(run, y1, true);
}

}  // namespace

// Replaces the whole state, so it must run before fonts are registered or the video mode is set.
// The editor then accepts every code but 13 (Enter) and 27 (Esc), and 27 cancels.
void InitGraphics() {
  graphicsState = GraphicsState{};
  graphicsState.editAccepted.set();
  graphicsState.editAccepted.reset(13);
  graphicsState.editAccepted.reset(27);
  graphicsState.editCancel.set(27);
}

void SetVideoMode(std::uint8_t mode) {
  BiosSetVideoMode(mode);
  // A text column is 8 pixels wide, one byte in each plane, so the column count is also the bytes
  // per line.
  graphicsState.bytesPerLine = BiosColumns();
  graphicsState.writeOp = kWriteReplace;
}

// Switches set/reset off so that the planes take the bytes the CPU writes. `writeOp` is not
// changed, and the next ProgramColourDrawing programs it again.
void ResetGraphicsRegisters() {
  vga::SetSequencer(vga::kMapMask, vga::kAllPlanes);
  vga::SetGraphics(vga::kSetReset, 0);
  vga::SetGraphics(vga::kEnableSetReset, 0);
  vga::SetGraphics(vga::kGraphicsMode, vga::kWriteMode0);
  // Plain writes also need the function at replace: an XOR left by a caret would otherwise
  // turn the next full-screen fill into noise.
  vga::SetGraphics(vga::kDataRotate, 0);
  vga::SetGraphics(vga::kBitMask, 0xFF);
}

// Only stores the function; it reaches the card with the next ProgramColourDrawing.
void SetWriteOp(std::uint8_t op) {
  graphicsState.writeOp = op & 3;
}

std::uint16_t PixelOffset(std::int16_t x, std::int16_t y) {
  return static_cast<std::uint16_t>(RowOffset(y) + (static_cast<std::uint16_t>(x) >> 3));
}

void ProgramColourDrawing(std::uint8_t colour) {
  vga::SetSequencer(vga::kMapMask, vga::kAllPlanes);
  vga::SetGraphics(vga::kGraphicsMode, vga::kWriteMode0);
  // The function select sits in bits 3 and 4 of this register: XOR, 3, becomes 0x18.
  vga::SetGraphics(vga::kDataRotate, static_cast<std::uint8_t>((graphicsState.writeOp & 3) << 3));
  vga::SetGraphics(vga::kSetReset, colour & 0x0F);
  vga::SetGraphics(vga::kEnableSetReset, vga::kAllPlanes);
  pc::Out(vga::kGraphicsIndex, vga::kBitMask);
}

// Does not sort its ends: the caller passes x1 <= x2. When the right mask is 0 the byte after the
// span is still touched, but no pixel in it is selected.
void FillSpan(std::int16_t x1, std::int16_t x2, std::int16_t row) {
  const Run run = Decompose(x1, x2);
  const std::uint16_t offset = RowOffset(row);
  vga::SetBitMask(run.leftMask);
  vga::Touch(static_cast<std::uint16_t>(offset + run.leftByte));
  if (run.single) return;
  FullBytes(run, row, false);
  vga::SetBitMask(run.rightMask);
  vga::Touch(static_cast<std::uint16_t>(offset + run.leftByte + run.fullBytes + 1));
}

void FillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             std::uint8_t colour) {
  Sort(x1, y1, x2, y2);
  ProgramColourDrawing(colour);
  const Run run = Decompose(x1, x2);
  vga::SetBitMask(run.leftMask);
  // `y` is an int so that it can pass a bottom row of 32767 and end the loop.
  for (int y = y1; y <= y2; ++y) {
    vga::Touch(static_cast<std::uint16_t>(RowOffset(static_cast<std::int16_t>(y)) + run.leftByte));
  }
  if (run.single) return;
  for (int y = y1; y <= y2; ++y) FullBytes(run, static_cast<std::int16_t>(y), false);
  vga::SetBitMask(run.rightMask);
  const auto rightByte = static_cast<std::uint16_t>(run.leftByte + run.fullBytes + 1);
  for (int y = y1; y <= y2; ++y) {
    vga::Touch(static_cast<std::uint16_t>(RowOffset(static_cast<std::int16_t>(y)) + rightByte));
  }
}

void FillBoxPattern(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::uint8_t colour, std::uint8_t pattern, std::uint8_t step) {
  Sort(x1, y1, x2, y2);
  ProgramColourDrawing(colour);
  const Run run = Decompose(x1, x2);
  // Counted from the sorted top row, so the order of the corners does not matter. Pattern 0x11
  // with step 1 gives 0x11, 0x88, 0x44 on the first three rows. Pixels whose bit is clear keep
  // what was on the screen.
  auto rowPattern = [&](int y) { return RotateRight(pattern, ((y - y1) * step) & 7); };
  auto column = [&](std::uint16_t byte, std::uint8_t mask) {
    for (int y = y1; y <= y2; ++y) {
      vga::SetBitMask(static_cast<std::uint8_t>(mask & rowPattern(y)));
      vga::Touch(static_cast<std::uint16_t>(RowOffset(static_cast<std::int16_t>(y)) + byte));
    }
  };
  column(run.leftByte, run.leftMask);
  if (run.single) return;
  for (int y = y1; y <= y2; ++y) {
    vga::SetBitMask(rowPattern(y));
    const std::uint16_t row = RowOffset(static_cast<std::int16_t>(y));
    for (int i = 1; i <= run.fullBytes; ++i) {
      vga::Touch(static_cast<std::uint16_t>(row + run.leftByte + i));
    }
  }
  column(static_cast<std::uint16_t>(run.leftByte + run.fullBytes + 1), run.rightMask);
}

void FrameBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t colour) {
  Sort(x1, y1, x2, y2);
  ProgramColourDrawing(colour);
  Outline(x1, y1, x2, y2);
}

// The top row with both its corners takes the first colour, the bottom row with both its corners
// the second. A box of one row shows only the first colour, and in a box one pixel wide the side
// keeps the first colour too.
void BevelBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t topLeftColour, std::uint8_t bottomRightColour) {
  Sort(x1, y1, x2, y2);
  const auto inner1 = static_cast<std::int16_t>(y1 + 1);
  const auto inner2 = static_cast<std::int16_t>(y2 - 1);
  const auto leftByte = static_cast<std::uint16_t>(static_cast<std::uint16_t>(x1) >> 3);
  const auto rightByte = static_cast<std::uint16_t>(static_cast<std::uint16_t>(x2) >> 3);
  ProgramColourDrawing(topLeftColour);
  FillSpan(x1, x2, y1);
  if (y2 - y1 >= 2) Column(leftByte, PixelBit(x1), inner1, inner2);
  vga::SetGraphics(vga::kSetReset, bottomRightColour & 0x0F);
  // Setting the colour moved the index to the set/reset register; this puts it back on the bit
  // mask, as ProgramColourDrawing leaves it.
  pc::Out(vga::kGraphicsIndex, vga::kBitMask);
  if (y2 != y1) FillSpan(x1, x2, y2);
  if (y2 - y1 >= 2 && x2 != x1) Column(rightByte, PixelBit(x2), inner2, inner1);
}

// Nests one-pixel frames inwards: 10..20 with thickness 2 draws 10..20 and 11..19. Past the middle
// the corners cross and FrameBox sorts them back, so earlier frames are drawn again, which shows
// under XOR. Thickness 0 draws nothing.
void FrameBoxThick(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::uint8_t colour, std::uint8_t thickness) {
  for (int i = 0; i < thickness; ++i) {
    FrameBox(static_cast<std::int16_t>(x1 + i), static_cast<std::int16_t>(y1 + i),
             static_cast<std::int16_t>(x2 - i), static_cast<std::int16_t>(y2 - i), colour);
  }
}

void BevelBoxThick(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::uint8_t topLeftColour, std::uint8_t bottomRightColour,
                   std::uint8_t thickness) {
  // Each ring is a full bevel, so the two colours meet along a diagonal at the top right and
  // bottom left corners.
  for (int i = 0; i < thickness; ++i) {
    BevelBox(static_cast<std::int16_t>(x1 + i), static_cast<std::int16_t>(y1 + i),
             static_cast<std::int16_t>(x2 - i), static_cast<std::int16_t>(y2 - i), topLeftColour,
             bottomRightColour);
  }
}
