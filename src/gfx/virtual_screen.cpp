/*
 * Scrolls the display by moving the CRT start address: FollowCursor derives a new scrollTop from
 * the pointer's movement and passes it to SetDisplayStart, which writes it to the controller as
 * two bytes.
 */
#include "gfx/virtual_screen.h"

#include <algorithm>

#include "gfx/vga_registers.h"

std::int16_t scrollTop = 0;

namespace {
constexpr int kFollowBottom = 460;
constexpr int kFollowTop = 20;
}  // namespace

void WaitVerticalRetrace() {
  while ((pc::In(vga::kInputStatus1) & vga::kVerticalRetrace) == 0) {
  }
}

void SetDisplayStart(std::uint16_t row) {
  const auto address = static_cast<std::uint16_t>(VirtualScreen::kBytesPerRow * row);
  pc::Cli();
  pc::Out(vga::kCrtcIndex, vga::kStartAddressHigh);
  pc::Out(vga::kCrtcData, static_cast<std::uint8_t>(address >> 8));
  pc::Out(vga::kCrtcIndex, vga::kStartAddressLow);
  pc::Out(vga::kCrtcData, static_cast<std::uint8_t>(address));
  pc::Sti();
}

void FollowCursor(std::int16_t y, std::int16_t previousY) {
  const bool down = y > previousY && y - scrollTop > kFollowBottom;
  const bool up = y < previousY && y - scrollTop < kFollowTop;
  if (!down && !up) return;
  // The view moves by the pointer's own step: with scrollTop 0, going from row 455 to 465 gives
  // 10. The clamp stops it at either end of the surface.
  const int moved = scrollTop + (y - previousY);
  scrollTop = static_cast<std::int16_t>(std::clamp(moved, 0, VirtualScreen::kMaxScrollTop));
  SetDisplayStart(static_cast<std::uint16_t>(scrollTop));
}
