#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/vga.h"

namespace pc {

// A picture in 0x00RRGGBB pixels, row after row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// 6-bit DAC components as 8-bit RGB (the top bits repeat into the low ones, so 63 is 255).
constexpr std::uint32_t DacToRgb(const DacColour& c) {
  auto widen = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  return widen(c.red) << 16 | widen(c.green) << 8 | widen(c.blue);
}

// Turns what the card shows into RGB: mode 12h's 640 × 480 from the start address, mode 13h's
// 320 × 200, the 80 × 25 text screen with the 8 × 16 font. It keeps the last picture and redraws
// only the rows whose display memory changed while nothing else (palette, start, mode) did.
class VgaRenderer {
 public:
  const RgbImage& Render(const Vga& vga);
  // Whether the last Render redrew row y (every row after a change of mode, start or palette).
  bool RowRedrawn(int y) const { return redrawn_[static_cast<std::size_t>(y)] != 0; }
  // The colour a border pixel shows (overscan register through the DAC).
  static std::uint32_t BorderColour(const Vga& vga);
  // Every row of the planes from offset 0 in the 16-colour layout (`rows` × 640), through
  // the attribute registers and the DAC, whatever the start address: for tests.
  static void RenderPlanes(const Vga& vga, int rows, RgbImage& out);

 private:
  struct State {
    Vga::Kind kind = Vga::Kind::kText;
    std::uint16_t start = 0;
    int stride = 0;
    int width = 0;
    int height = 0;
    bool enabled = false;
    std::array<std::uint32_t, 256> palette{};
    bool operator==(const State&) const = default;
  };
  void RenderPlanar(const Vga& vga, bool full);
  void RenderChained(const Vga& vga);
  void RenderText(const Vga& vga);

  RgbImage image_;
  std::vector<std::uint8_t> redrawn_;
  State state_;
  bool valid_ = false;
  std::uint32_t seenGeneration_ = 0;
};

}  // namespace pc
