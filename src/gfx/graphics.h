#pragma once

// The drawing library for the 16-colour planar screen: one global state, no clipping; every
// operation programs the VGA registers it needs, so none depends on what another left behind.

#include <array>
#include <bitset>
#include <cstdint>

// Slots 1..3 the ROM fonts, 4 the panel font; 0, 5 and 6 stay empty.
using FontTable = std::array<const std::uint8_t*, 7>;

// How drawn pixels combine with the screen (the graphics controller's function select).
enum WriteOp : std::uint8_t { kWriteReplace = 0, kWriteAnd = 1, kWriteOr = 2, kWriteXor = 3 };

struct GraphicsState {
  std::uint16_t bytesPerLine = 80;
  std::uint8_t writeOp = kWriteReplace;
  // Fonts.
  FontTable fontTable{};
  std::uint8_t currentSlot = 0;
  const std::uint8_t* currentFont = nullptr;
  std::uint8_t glyphHeight = 0;  // the current font's own height, which drawing uses
  std::uint8_t fontHeight = 0;   // the line height layout reads; callers may change it a while
  // The one-line text editor.
  std::int16_t editMaxWidth = 639;
  std::int16_t editStartOffset = 0;
  bool editInsert = true;
  bool editCancelled = false;
  std::bitset<256> editAccepted;
  std::bitset<256> editCancel;
};

extern GraphicsState graphicsState;

// Start-up state: empty font table, no current font, editor defaults.
void InitGraphics();
// BIOS mode set; `bytesPerLine` from the BIOS column count; `writeOp` replace.
void SetVideoMode(std::uint8_t mode);
// Plain CPU writes to all four planes.
void ResetGraphicsRegisters();
void SetWriteOp(std::uint8_t op);

void FillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             std::uint8_t colour);
// Only the pixels whose bit is set in the row's pattern byte (aligned to byte columns); the
// pattern turns right by `step` after each row.
void FillBoxPattern(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::uint8_t colour, std::uint8_t pattern, std::uint8_t step);
// Each outline pixel exactly once, so drawing it twice with XOR restores the screen.
void FrameBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t colour);
void BevelBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t topLeftColour, std::uint8_t bottomRightColour);
void FrameBoxThick(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::uint8_t colour, std::uint8_t thickness);
void BevelBoxThick(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::uint8_t topLeftColour, std::uint8_t bottomRightColour,
                   std::uint8_t thickness);
void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t colour);
void DrawCircle(std::int16_t cx, std::int16_t cy, std::int16_t radius, std::uint8_t colour);
void FillDisc(std::int16_t cx, std::int16_t cy, std::int16_t radius, std::uint8_t colour);
std::uint8_t ReadPixel(std::int16_t x, std::int16_t y);
void WritePixel(std::int16_t x, std::int16_t y, std::uint8_t colour);

// --- Shared by the primitives ---
// Colour drawing through set/reset with `writeOp`; the graphics index is left at the bit mask.
void ProgramColourDrawing(std::uint8_t colour);
// Pixels x1..x2 of one row, with the registers as ProgramColourDrawing left them.
void FillSpan(std::int16_t x1, std::int16_t x2, std::int16_t row);
// The byte offset of (x, y) in display memory, in 16 bits.
std::uint16_t PixelOffset(std::int16_t x, std::int16_t y);
