/*
 * Programs the VGA's colour registers and, for code that writes display bytes itself, the plane
 * mask. The fades scale a palette in memory and send each step through SetDacBlock, whose wait for
 * the vertical retrace also sets their pace.
 */
#include "gfx/palette.h"

#include <array>

#include "foundation/services.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"

namespace {

// One fade step: every component scaled by factor / 256.
void WriteScaled(const Palette& palette, int factor) {
  std::array<std::uint8_t, 48> scaled{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Factor 256 gives the component back unchanged and 0 gives black; 63 at factor 128 becomes
    // 8064 >> 8 = 31.
    scaled[3 * i] = static_cast<std::uint8_t>((palette[i].red * factor) >> 8);
    scaled[3 * i + 1] = static_cast<std::uint8_t>((palette[i].green * factor) >> 8);
    scaled[3 * i + 2] = static_cast<std::uint8_t>((palette[i].blue * factor) >> 8);
  }
  SetDacBlock(scaled.data(), 0, 16);
}

}  // namespace

void FadeIn(const Palette& palette) {
  for (int factor = 0; factor <= 256; factor += 16) WriteScaled(palette, factor);
}

void FadeOut(const Palette& palette) {
  for (int factor = 256; factor >= 0; factor -= 16) WriteScaled(palette, factor);
}

void SetDacBlock(const std::uint8_t* data, std::uint8_t first, int count) {
  WaitVerticalRetrace();
  // The DAC steps to the next component by itself after each write, so an interrupt handler
  // touching it midway would shift the rest.
  pc::Cli();
  pc::Out(vga::kDacWriteIndex, first);
  for (int i = 0; i < 3 * count; ++i) pc::Out(vga::kDacData, data[i]);
  pc::Sti();
}

void SetDacEntry(std::uint8_t entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  pc::Out(vga::kDacWriteIndex, entry);
  pc::Out(vga::kDacData, red);
  pc::Out(vga::kDacData, green);
  pc::Out(vga::kDacData, blue);
}

void SetPaletteRegister(std::uint8_t index, std::uint8_t value) {
  pc::In(vga::kInputStatus1);  // the attribute flip-flop back to the index
  // The mask keeps bit 5 clear, which cuts the display off from the palette registers.
  pc::Out(vga::kAttributePort, index & 0x1F);
  pc::Out(vga::kAttributePort, value);
}

void SetBorderColour(std::uint8_t colour) {
  SetOverscanColour(colour);
}

void SelectPlanes(std::uint8_t planes) {
  // Resets what could alter a byte on its way, so it reaches the chosen planes as written.
  vga::SetGraphics(vga::kGraphicsMode, vga::kWriteMode0);
  vga::SetGraphics(vga::kDataRotate, 0);
  vga::SetGraphics(vga::kEnableSetReset, 0);
  vga::SetGraphics(vga::kBitMask, 0xFF);
  vga::SetSequencer(vga::kMapMask, planes);
}
