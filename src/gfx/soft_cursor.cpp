/*
 * Draws the mouse arrow in software, saving planes 1 to 3 of its cell before drawing and putting
 * them back before it moves or hides. SetupMouse registers the show, hide and move handlers, which
 * the mouse functions and driver events then call. The handlers share softCursor: cursorLevel
 * decides whether they touch the screen, and the position tells which cell saveUnder belongs to. A
 * save has to come before its draw, and a restore before the next save.
 */
#include "gfx/soft_cursor.h"

#include "foundation/services.h"
#include "gfx/mouse.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"

SoftCursor softCursor;

namespace {

constexpr std::int16_t kStartX = 430;
constexpr std::int16_t kStartY = 310;
// The arrow's visible part stays on the screen: at x 630 the cell's last six columns would lie
// beyond x 639, and they are blank in both masks.
constexpr std::int16_t kRangeRight = 630;
constexpr std::int16_t kRangeBottom = 800;
// Equal to one mickey per pixel in both directions.
constexpr std::uint16_t kMickeysPer8Pixels = 8;
constexpr std::uint8_t kReturn = 13;
constexpr char kNoDriverText[] = "Mouse driver not found. Press Return to continue.";

constexpr std::uint8_t kPlane1 = 0x02;
constexpr std::uint8_t kPlanes23 = 0x0C;
constexpr std::uint8_t kPlanes123 = 0x0E;
// Function select values of the data rotate register.
constexpr std::uint8_t kFunctionReplace = 0x00;
constexpr std::uint8_t kFunctionAnd = 0x08;
constexpr std::uint8_t kFunctionOr = 0x10;

std::uint8_t ReadSequencer(std::uint8_t index) {
  pc::Out(vga::kSequencerIndex, index);
  return pc::In(vga::kSequencerData);
}

std::uint8_t ReadGraphics(std::uint8_t index) {
  pc::Out(vga::kGraphicsIndex, index);
  return pc::In(vga::kGraphicsData);
}

// The cell's first byte in a plane, and the pixel's place in it.
std::uint16_t CellOffset(std::int16_t x, std::int16_t y) {
  // The cell starts at a byte boundary; 16 pixels shifted by up to 7 span at most 23 bits, hence
  // three bytes a row.
  return static_cast<std::uint16_t>(VirtualScreen::kBytesPerRow * static_cast<std::uint16_t>(y) +
                                    (static_cast<std::uint16_t>(x) >> 3));
}

std::uint16_t RowOffset(std::uint16_t cell, int row, int byte) {
  return static_cast<std::uint16_t>(cell + VirtualScreen::kBytesPerRow * row + byte);
}

// One drawing pass: every row's three bytes read (latches) and written with `rowBits`, a
// 24-bit value whose top byte is the leftmost.
template <typename RowBits>
void DrawPass(std::uint16_t cell, std::uint8_t planes, std::uint8_t function, RowBits rowBits) {
  // Relies on write mode 0 and a full bit mask, which CursorShowHandler sets up.
  vga::SetSequencer(vga::kMapMask, planes);
  vga::SetGraphics(vga::kDataRotate, function);
  for (int r = 0; r < SoftCursor::kRows; ++r) {
    const std::uint32_t bits = rowBits(r);
    for (int b = 0; b < SoftCursor::kBytesPerRow; ++b) {
      const std::uint16_t offset = RowOffset(cell, r, b);
      // The value read is not used; the read loads the latches that OR and AND combine with the
      // written byte, plane by plane.
      vga::Read(offset);
      vga::Write(offset, static_cast<std::uint8_t>(bits >> (16 - 8 * b)));
    }
  }
}

}  // namespace

void SaveUnderCursor(std::int16_t x, std::int16_t y) {
  const std::uint16_t cell = CellOffset(x, y);
  for (int plane = 1; plane <= 3; ++plane) {
    vga::SetGraphics(vga::kReadMapSelect, static_cast<std::uint8_t>(plane));
    // The planes lie one after another: plane 2, row 1, byte 2 is at 48 + 3 + 2 = 53.
    std::uint8_t* saved = softCursor.saveUnder.data() + (plane - 1) * SoftCursor::kPlaneBytes;
    for (int r = 0; r < SoftCursor::kRows; ++r) {
      for (int b = 0; b < SoftCursor::kBytesPerRow; ++b) {
        saved[r * SoftCursor::kBytesPerRow + b] = vga::Read(RowOffset(cell, r, b));
      }
    }
  }
}

void RestoreUnderCursor(std::int16_t x, std::int16_t y) {
  const std::uint16_t cell = CellOffset(x, y);
  for (int plane = 1; plane <= 3; ++plane) {
    // One plane at a time, since each has its own saved bytes. Afterwards only plane 3 is left
    // enabled.
    vga::SetSequencer(vga::kMapMask, static_cast<std::uint8_t>(1 << plane));
    const std::uint8_t* saved = softCursor.saveUnder.data() + (plane - 1) * SoftCursor::kPlaneBytes;
    for (int r = 0; r < SoftCursor::kRows; ++r) {
      for (int b = 0; b < SoftCursor::kBytesPerRow; ++b) {
        vga::Write(RowOffset(cell, r, b), saved[r * SoftCursor::kBytesPerRow + b]);
      }
    }
  }
}

void DrawCursor(std::int16_t x, std::int16_t y) {
  // Plane 0 is not touched, so a body pixel ends up as colour 14 or 15 and an outline pixel as 12
  // or 13.
  const std::uint16_t cell = CellOffset(x, y);
  const int s = static_cast<std::uint16_t>(x) & 7;
  const CursorShape& shape = softCursor.shape;
  // Body pixels set planes 1 to 3.
  DrawPass(cell, kPlanes123, kFunctionOr,
           [&](int r) { return (static_cast<std::uint32_t>(shape.body[r]) << 8) >> s; });
  // Outline pixels set planes 2 and 3...
  DrawPass(cell, kPlanes23, kFunctionOr, [&](int r) {
    // The arrow's outline row 0 is 3FFFh, inverted C000h; at s = 2 the three bytes become 30h,
    // 00h, 00h.
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(~shape.outline[r])) << 8) >> s;
  });
  // ...and clear plane 1; ones come in at the left so that other pixels keep it.
  DrawPass(cell, kPlane1, kFunctionAnd, [&](int r) {
    // The same row at s = 2 shifts to 0FFFFFh, and C00000h filled in at the left makes it CFFFFFh,
    // so only pixels 2 and 3 lose plane 1.
    const std::uint32_t bits = (static_cast<std::uint32_t>(shape.outline[r]) << 8 | 0xFF) >> s;
    return bits | (0xFFFFFFu << (24 - s) & 0xFFFFFFu);
  });
}

void CursorShowHandler() {
  if (softCursor.cursorLevel == 0) {
    // Movement made while the cursor was hidden is dropped.
    MouseSetPosition(softCursor.cursorX, softCursor.cursorY);
    // Other drawing may have left different modes behind, and the save, restore and draw steps set
    // only plane selection and function themselves.
    vga::SetGraphics(vga::kEnableSetReset, 0);
    vga::SetGraphics(vga::kGraphicsMode, vga::kWriteMode0);
    vga::SetGraphics(vga::kDataRotate, kFunctionReplace);
    vga::SetGraphics(vga::kBitMask, 0xFF);
    SaveUnderCursor(softCursor.cursorX, softCursor.cursorY);
    DrawCursor(softCursor.cursorX, softCursor.cursorY);
    vga::SetGraphics(vga::kDataRotate, kFunctionReplace);
    vga::SetSequencer(vga::kMapMask, softCursor.savedMapMask);
  }
  // Raised last, so a move event during the drawing still finds level 0 and returns. From level 1,
  // two hides lead to -1, and of the two shows that follow only the second draws.
  ++softCursor.cursorLevel;
}

void CursorHideHandler() {
  // Lowered first: once the level is 0, a move event arriving during the restore is ignored.
  --softCursor.cursorLevel;
  if (softCursor.cursorLevel >= 0) {
    // Kept for the next show to put back, not restored here; drawing done in between has to set
    // its own map mask.
    softCursor.savedMapMask = ReadSequencer(vga::kMapMask);
    RestoreUnderCursor(softCursor.cursorX, softCursor.cursorY);
  }
}

void CursorMoveHandler(std::int16_t x, std::int16_t y) {
  if ((x == softCursor.cursorX && y == softCursor.cursorY) || softCursor.cursorLevel <= 0) return;
  softCursor.previousX = softCursor.cursorX;
  softCursor.previousY = softCursor.cursorY;
  softCursor.cursorX = x;
  softCursor.cursorY = y;
  FollowCursor(softCursor.cursorY, softCursor.previousY);
  // A move event can interrupt drawing that depends on these two registers, so both are put back
  // at the end.
  softCursor.savedMapMask = ReadSequencer(vga::kMapMask);
  softCursor.savedReadMap = ReadGraphics(vga::kReadMapSelect);
  // The old and new cells may overlap; saving first would store parts of the old arrow as
  // background.
  RestoreUnderCursor(softCursor.previousX, softCursor.previousY);
  SaveUnderCursor(softCursor.cursorX, softCursor.cursorY);
  DrawCursor(softCursor.cursorX, softCursor.cursorY);
  // The last drawing pass leaves the AND function selected.
  vga::SetGraphics(vga::kDataRotate, kFunctionReplace);
  vga::SetGraphics(vga::kReadMapSelect, softCursor.savedReadMap);
  vga::SetSequencer(vga::kMapMask, softCursor.savedMapMask);
}

void SetupMouse() {
  softCursor.cursorLevel = 0;
  if (MouseReset() == -1) {
    softCursor.shape = kArrowShape;
    softCursor.saveUnder.fill(0);
    // MouseReset clears the registered handlers, so these calls have to follow it.
    SetMoveHandler(CursorMoveHandler);
    SetShowHandler(CursorShowHandler);
    SetHideHandler(CursorHideHandler);
    scrollTop = 0;
    // Set before MouseSetPosition, so the move handler finds no change. The level is still 0, and
    // the arrow first appears with MouseShow.
    softCursor.cursorX = softCursor.previousX = kStartX;
    softCursor.cursorY = softCursor.previousY = kStartY;
    MouseSetPosition(kStartX, kStartY);
    MouseSetRange(0, 0, kRangeRight, kRangeBottom);
    MouseSetMickeys(kMickeysPer8Pixels, kMickeysPer8Pixels);
    return;
  }
  // No handlers are registered on this path, so MouseShow and MouseHide go straight to the driver
  // interface.
  BiosSetVideoMode(3);
  WriteLine(kNoDriverText);
  // A line from the keyboard: everything up to Return.
  for (;;) {
    const std::uint8_t key = ReadConsoleKey();
    if (key == kReturn) break;
    // Read and dropped, so that it cannot be taken for Return.
    if (key == 0) ReadConsoleKey();  // an extended key's scan code
  }
  BiosSetVideoMode(0x12);
}
