#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/video/vga.h"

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

// Pixels first .. end − 1 of a row.
struct PixelRun {
  int first = 0;
  int end = 0;
};

// Two neighbouring pixels' colours for each pair of 16-colour indices (the first pixel's
// index in the low nibble).
using PairPixels = std::array<std::array<std::uint32_t, 2>, 256>;

// Turns what the card shows into RGB: mode 12h's 640 × 480 from the start address, mode 13h's
// 320 × 200, the 80 × 25 text screen with the 8 × 16 font. In the 16-colour mode it keeps the
// last picture and, while the mode and start stay, redraws only the byte columns (eight
// pixels) whose display memory now holds other bytes than they show, or which show a colour
// whose DAC entry or attribute register changed.
class VgaRenderer {
 public:
  const RgbImage& Render(const Vga& vga);
  // The pixels x of row y that the last Render changed lie in [RowFirstX, RowEndX) (every
  // pixel after a change of mode or start); an unchanged row has an empty span.
  bool RowRedrawn(int y) const { return RowFirstX(y) < RowEndX(y); }
  int RowFirstX(int y) const { return spans_[static_cast<std::size_t>(y)].first; }
  int RowEndX(int y) const { return spans_[static_cast<std::size_t>(y)].end; }
  // The same pixels in runs, left to right: changes far apart on a row (the four channels'
  // traces) are runs of their own, the pixels between them not counted.
  std::span<const PixelRun> RowRuns(int y) const {
    const auto row = static_cast<std::size_t>(y);
    return std::span<const PixelRun>(runs_).subspan(rowRuns_[row],
                                                    rowRuns_[row + 1] - rowRuns_[row]);
  }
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
    bool operator==(const State&) const = default;
  };
  // `recoloured`: bit c set when colour c shows differently from the last picture.
  void RenderPlanar(const Vga& vga, bool full, std::uint16_t recoloured);
  void RenderChained(const Vga& vga);
  void RenderText(const Vga& vga);
  // Row y of the picture becomes `rowPixels_`; its span, the pixels that differ.
  void CommitRow(int y);
  // The runs of every row as their spans, for the modes drawn row by row.
  void RunsFromSpans();

  struct Span {
    int first = 0;
    int end = 0;
  };

  RgbImage image_;
  std::vector<Span> spans_;
  std::vector<PixelRun> runs_;        // every row's, row after row
  std::vector<std::size_t> rowRuns_;  // for each row (and one more), its first run
  // The 16-colour mode: what each colour index showed; per row the four planes' bytes it shows
  // (each plane's part padded to whole words); per byte column a bit for each colour index its
  // pixels hold, and per row those of its columns (and maybe some it held before), so that a
  // palette change redraws only what shows the colour (the psychedelic lights change three DAC
  // entries every pass).
  std::array<std::uint32_t, 16> palette_{};
  PairPixels pairPixels_{};
  std::vector<std::uint8_t> shownBytes_;
  std::vector<std::uint16_t> columnColours_;
  std::vector<std::uint16_t> rowColours_;
  std::vector<std::uint8_t> rowBytes_;    // one row's planes, where they cannot be read in place
  std::vector<std::uint32_t> rowPixels_;  // one row of the other modes before it is committed
  State state_;
  bool valid_ = false;
  std::uint32_t seenGeneration_ = 0;
};

}  // namespace pc
