#include "pc/video/vga_render.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "pc/video/vga_pixels.h"

namespace pc {
namespace {

// One pixel through the card, in write mode 2.
void SetPixel(Vga& vga, int x, int y, int colour) {
  const auto offset = static_cast<std::uint16_t>(80 * y + x / 8);
  VgaMemory& memory = vga.planes();
  memory.SetGraphics(VgaMemory::kGcMode, 0x02);
  memory.SetGraphics(VgaMemory::kGcBitMask, static_cast<std::uint8_t>(0x80 >> (x & 7)));
  vga.ReadMemory(offset);
  vga.WriteMemory(offset, static_cast<std::uint8_t>(colour));
  memory.SetGraphics(VgaMemory::kGcMode, 0x00);
  memory.SetGraphics(VgaMemory::kGcBitMask, 0xFF);
}

class Picture : public ::testing::Test {
 protected:
  Machine machine;
  Vga& vga = machine.vga();
  VgaRenderer renderer;
};

TEST_F(Picture, PlanarPixelsGoThroughTheAttributeRegistersAndTheDac) {
  machine.video().SetMode(0x12);
  SetPixel(vga, 10, 3, 5);
  vga.attribute().SetRegister(5, 0x3F);
  vga.dac().SetEntry(0x3F, DacColour{63, 0, 32});
  const RgbImage& image = renderer.Render(vga);
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(image.At(10, 3), 0xFF0082u);
  EXPECT_EQ(image.At(11, 3), 0x000000u);
  // Changes show in the next picture: a pixel, then the DAC.
  SetPixel(vga, 600, 470, 5);
  EXPECT_EQ(renderer.Render(vga).At(600, 470), 0xFF0082u);
  vga.dac().SetEntry(0x3F, DacColour{0, 63, 0});
  EXPECT_EQ(renderer.Render(vga).At(10, 3), 0x00FF00u);
  EXPECT_EQ(renderer.Render(vga).At(600, 470), 0x00FF00u);
}

// What the last Render changed, as "row:first-end" for each row with a span.
std::string Spans(const VgaRenderer& renderer, int rows) {
  std::string out;
  for (int y = 0; y < rows; ++y) {
    if (!renderer.RowRedrawn(y)) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(y) + ':' + std::to_string(renderer.RowFirstX(y)) + '-' +
           std::to_string(renderer.RowEndX(y));
  }
  return out;
}

// The same as runs: "row:first-end,first-end".
std::string Runs(const VgaRenderer& renderer, int rows) {
  std::string out;
  for (int y = 0; y < rows; ++y) {
    std::string row;
    for (const PixelRun& run : renderer.RowRuns(y)) {
      row += (row.empty() ? "" : ",") + std::to_string(run.first) + '-' + std::to_string(run.end);
    }
    if (row.empty()) continue;
    out += (out.empty() ? "" : " ") + std::to_string(y) + ':' + row;
  }
  return out;
}

TEST_F(Picture, APaletteChangeRedrawsOnlyTheColumnsShowingTheColour) {
  machine.video().SetMode(0x12);
  for (std::uint8_t i = 0; i < 16; ++i) vga.attribute().SetRegister(i, i);  // as the panel has it
  SetPixel(vga, 100, 20, 6);
  SetPixel(vga, 7, 300, 6);
  SetPixel(vga, 50, 40, 3);
  renderer.Render(vga);
  renderer.Render(vga);
  EXPECT_EQ(Spans(renderer, 480), "") << "nothing changed";
  vga.dac().SetEntry(6, DacColour{63, 0, 0});
  const RgbImage& image = renderer.Render(vga);
  EXPECT_EQ(Spans(renderer, 480), "20:96-104 300:0-8");
  EXPECT_EQ(image.At(100, 20), 0xFF0000u);
  EXPECT_EQ(image.At(7, 300), 0xFF0000u);
  // The attribute register of colour 3 now names DAC entry 6: only its column shows it.
  vga.attribute().SetRegister(3, 6);
  EXPECT_EQ(renderer.Render(vga).At(50, 40), 0xFF0000u);
  EXPECT_EQ(Spans(renderer, 480), "40:48-56");
  // Colour 0 is everywhere; a column drawn over loses the colours it no longer shows.
  vga.dac().SetEntry(0, DacColour{0, 0, 63});
  renderer.Render(vga);
  EXPECT_EQ(renderer.RowFirstX(479), 0);
  EXPECT_EQ(renderer.RowEndX(479), 640);
  SetPixel(vga, 100, 20, 0);
  renderer.Render(vga);
  vga.dac().SetEntry(6, DacColour{0, 63, 0});
  EXPECT_EQ(renderer.Render(vga).At(7, 300), 0x00FF00u);
  EXPECT_EQ(Spans(renderer, 480), "40:48-56 300:0-8") << "colour 3 shows entry 6 too";
}

TEST_F(Picture, WrittenMemoryRedrawsOnlyTheBytesThatChanged) {
  machine.video().SetMode(0x12);
  renderer.Render(vga);
  SetPixel(vga, 100, 20, 9);
  SetPixel(vga, 5, 21, 9);
  SetPixel(vga, 630, 21, 9);
  SetPixel(vga, 21, 21, 9);   // two byte columns on: the same run
  SetPixel(vga, 620, 21, 9);  // the byte column before the last: the same run
  const RgbImage& image = renderer.Render(vga);
  EXPECT_EQ(Spans(renderer, 480), "20:96-104 21:0-632");
  EXPECT_EQ(Runs(renderer, 480), "20:96-104 21:0-24,616-632") << "far apart, apart";
  EXPECT_EQ(image.At(100, 20), DacToRgb(vga.dac().Entry(vga.attribute().DacIndex(9))));
  EXPECT_EQ(image.At(101, 20), 0u);
  // A pixel cleared and set again, as a trace redrawn where it was, changes nothing.
  SetPixel(vga, 100, 20, 0);
  SetPixel(vga, 100, 20, 9);
  renderer.Render(vga);
  EXPECT_EQ(Spans(renderer, 480), "");
  // From the start address 65520 on, the first row runs past the end of memory into offset 0.
  vga.crtc().SetRegister(VgaCrtc::kStartAddressHigh, 0xFF);
  vga.crtc().SetRegister(VgaCrtc::kStartAddressLow, 0xF0);
  renderer.Render(vga);
  SetPixel(vga, 100, 0, 12);  // offset 12: byte column 28 of the first row
  const RgbImage& wrapped = renderer.Render(vga);
  EXPECT_EQ(Spans(renderer, 480), "0:224-232");
  EXPECT_EQ(wrapped.At(228, 0), DacToRgb(vga.dac().Entry(vga.attribute().DacIndex(12))));
}

TEST_F(Picture, StartAddressChoosesTheFirstRow) {
  machine.video().SetMode(0x12);
  SetPixel(vga, 0, 330, 15);
  renderer.Render(vga);
  vga.crtc().SetRegister(VgaCrtc::kStartAddressHigh, 26400 >> 8);
  vga.crtc().SetRegister(VgaCrtc::kStartAddressLow, 26400 & 0xFF);
  const RgbImage& image = renderer.Render(vga);
  EXPECT_EQ(image.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(image.At(0, 1), 0u);
  RgbImage all;
  VgaRenderer::RenderPlanes(vga, 810, all);
  EXPECT_EQ(all.height, 810);
  EXPECT_EQ(all.At(0, 330), 0xFFFFFFu);
}

TEST_F(Picture, ChainedModeShowsBytesThroughTheDac) {
  machine.video().SetMode(0x13);
  vga.WriteMemory(320 * 2 + 5, 4);  // red in the default palette
  vga.WriteMemory(320 * 199 + 319, 40);
  const RgbImage& image = renderer.Render(vga);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
  EXPECT_EQ(image.At(5, 2), 0xAA0000u);
  EXPECT_EQ(image.At(4, 2), 0u);
  EXPECT_EQ(image.At(319, 199), DacToRgb(vga.dac().Entry(40)));
}

TEST_F(Picture, TextModeDrawsTheCharactersInTheRomFont) {
  machine.video().SetMode(3);
  machine.memory().Write8(0xB8000, 0xDB);  // a full block, white on blue
  machine.memory().Write8(0xB8001, 0x1F);
  machine.memory().Write8(0xB8002, ' ');
  machine.memory().Write8(0xB8003, 0x1F);
  const RgbImage& image = renderer.Render(vga);
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 400);
  EXPECT_EQ(image.At(3, 7), 0xFFFFFFu);
  EXPECT_EQ(image.At(11, 7), 0x0000AAu);
  // A new character redraws its own pixels only.
  renderer.Render(vga);
  EXPECT_EQ(Spans(renderer, 400), "");
  machine.memory().Write8(0xB8002, 0xDB);
  const RgbImage& after = renderer.Render(vga);
  std::string cell;
  for (int y = 0; y < 16; ++y) cell += (y == 0 ? "" : " ") + std::to_string(y) + ":8-16";
  EXPECT_EQ(Spans(renderer, 400), cell);
  EXPECT_EQ(after.At(11, 7), 0xFFFFFFu);
}

TEST_F(Picture, BorderColourIsTheOverscanRegister) {
  machine.video().SetMode(0x12);
  machine.video().SetOverscan(4);
  EXPECT_EQ(VgaRenderer::BorderColour(vga), 0xAA0000u);
}

}  // namespace
}  // namespace pc
