#pragma once

// The program's own mouse cursor: a 16 × 16 arrow drawn into planes 1 to 3 only, so that the
// live displays, which write plane 0 alone, can run underneath it while it is shown.

#include <array>
#include <cstdint>

// Outline mask (a 0 bit is an outline pixel) and body mask (a 1 bit is a body pixel); bit 15
// of a row is its leftmost pixel. The two never overlap.
struct CursorShape {
  std::array<std::uint16_t, 16> outline{};
  std::array<std::uint16_t, 16> body{};
};

// An arrow pointing up and to the left, its tip at the cell's top-left pixel.
inline constexpr CursorShape kArrowShape{
    {0x3FFF, 0x5FFF, 0x6FFF, 0x77FF, 0x7BFF, 0x7DFF, 0x7EFF, 0x7F7F, 0x7FBF, 0x7C7F, 0x6DFF, 0x56FF,
     0x36FF, 0xFB7F, 0xFB7F, 0xFCFF},
    {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
     0x0600, 0x0300, 0x0300, 0x0000}};

struct SoftCursor {
  static constexpr int kRows = 16;
  static constexpr int kBytesPerRow = 3;
  static constexpr int kPlaneBytes = kRows * kBytesPerRow;  // 48

  std::int8_t cursorLevel = 0;  // shown while above 0
  std::int16_t cursorX = 430;   // the arrow's tip in VirtualScreen pixels
  std::int16_t cursorY = 310;
  std::int16_t previousX = 430;
  std::int16_t previousY = 310;
  CursorShape shape{};
  std::array<std::uint8_t, 3 * kPlaneBytes> saveUnder{};  // planes 1, 2, 3
  std::uint8_t savedMapMask = 0;
  std::uint8_t savedReadMap = 0;
};

extern SoftCursor softCursor;

// Detects the driver and installs the cursor; without a driver it says so on the text screen,
// waits for Return and goes on without a mouse.
void SetupMouse();

// The handlers SetupMouse installs.
void CursorMoveHandler(std::int16_t x, std::int16_t y);
void CursorShowHandler();
void CursorHideHandler();

// The cursor's memory operations on planes 1..3 of the 16 × 16 cell at (x, y).
void SaveUnderCursor(std::int16_t x, std::int16_t y);
void RestoreUnderCursor(std::int16_t x, std::int16_t y);
void DrawCursor(std::int16_t x, std::int16_t y);
