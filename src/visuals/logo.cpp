/*
 * Copies the title graphic's stored planes into display memory, one selected plane at a time.
 */
#include "visuals/logo.h"

#include "gfx/palette.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"

void DrawLogo() {
  constexpr std::uint8_t kStoredPlanes[3] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) {
    SelectPlanes(static_cast<std::uint8_t>(1 << kStoredPlanes[i]));
    // Each plane takes 23 * 27 = 621 bytes, so the last one, for plane 3, starts at 1242.
    const std::uint8_t* plane = TitleLogo.data() + i * kLogoPlaneBytes;
    for (int r = 0; r < kLogoRows; ++r) {
      const int rowStart = VirtualScreen::kBytesPerRow * (kLogoTop + r) + kLogoFirstByte;
      for (int b = 0; b < kLogoBytesPerRow; ++b) {
        vga::Write(static_cast<std::uint16_t>(rowStart + b), plane[r * kLogoBytesPerRow + b]);
      }
    }
  }
  SelectPlanes(vga::kAllPlanes);
}
