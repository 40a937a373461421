// The card's BIOS: the standard register sets of the modes the program uses, the default
// palettes a VGA BIOS loads, the overscan service and the font pointers.
#include <array>

#include "pc/video/vga.h"

namespace pc {

namespace {

struct ModeTable {
  std::uint8_t mode;
  std::uint8_t misc;
  std::array<std::uint8_t, VgaMemory::kSeqRegisters> sequencer;
  std::array<std::uint8_t, VgaCrtc::kRegisters> crtc;
  std::array<std::uint8_t, VgaMemory::kGcRegisters> graphics;
  std::array<std::uint8_t, VgaAttribute::kRegisters> attribute;
};

// The IBM VGA's parameter tables for these modes.
constexpr ModeTable kModes[] = {
    {0x03,
     0x67,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}},
    {0x12,
     0xE3,
     {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00}},
    {0x13,
     0x63,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x0E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
      0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}},
};

// The 64 colours of the EGA, which 16-colour modes load: bits 2, 1, 0 add two thirds of red,
// green, blue; bits 5, 4, 3 one third.
DacColour EgaColour(int i) {
  auto component = [i](int twoThirds, int oneThird) {
    return static_cast<std::uint8_t>(((i >> twoThirds) & 1) * 42 + ((i >> oneThird) & 1) * 21);
  };
  return DacColour{component(2, 5), component(1, 4), component(0, 3)};
}

// The 256-colour default: the 16 CGA colours, 16 greys, then nine runs of 24 hues (three
// brightnesses, each in three saturations), then 8 blacks.
DacColour Default256Colour(int i) {
  constexpr std::uint8_t kCga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                        {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  constexpr std::uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  constexpr std::uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  if (i < 16) return DacColour{kCga[i][0], kCga[i][1], kCga[i][2]};
  if (i < 32) return DacColour{kGrey[i - 16], kGrey[i - 16], kGrey[i - 16]};
  if (i >= 248) return DacColour{};
  const std::uint8_t* level = kLevels[(i - 32) / 24];
  const int hue = (i - 32) % 24;
  // Around the colour wheel from blue: one component climbs or falls a step at a time.
  const int step = hue % 4;
  std::uint8_t r = 0, g = 0, b = 0;
  switch (hue / 4) {
    case 0:
      r = level[step], g = level[0], b = level[4];
      break;  // blue to magenta
    case 1:
      r = level[4], g = level[0], b = level[4 - step];
      break;  // magenta to red
    case 2:
      r = level[4], g = level[step], b = level[0];
      break;  // red to yellow
    case 3:
      r = level[4 - step], g = level[4], b = level[0];
      break;  // yellow to green
    case 4:
      r = level[0], g = level[4], b = level[step];
      break;  // green to cyan
    default:
      r = level[0], g = level[4 - step], b = level[4];
      break;  // cyan to blue
  }
  return DacColour{r, g, b};
}

}  // namespace

void Vga::BiosSetMode(std::uint8_t mode) {
  const ModeTable* table = nullptr;
  for (const ModeTable& candidate : kModes) {
    if (candidate.mode == (mode & 0x7F)) table = &candidate;
  }
  if (table == nullptr) return;  // a mode this card's BIOS does not offer changes nothing
  misc_ = table->misc;
  for (std::uint8_t i = 0; i < VgaMemory::kSeqRegisters; ++i) {
    memory_.SetSequencer(i, table->sequencer[i]);
  }
  crtc_.Load(table->crtc);
  for (std::uint8_t i = 0; i < VgaMemory::kGcRegisters; ++i) {
    memory_.SetGraphics(i, table->graphics[i]);
  }
  for (std::uint8_t i = 0; i < VgaAttribute::kRegisters; ++i) {
    attribute_.SetRegister(i, table->attribute[i]);
  }
  attribute_.ResetFlipFlop();
  attribute_.SetDisplayEnabled(true);
  dac_.SetPelMask(0xFF);
  if (table->mode == 0x13) {
    for (int i = 0; i < 256; ++i) dac_.SetEntry(i, Default256Colour(i));
  } else {
    for (int i = 0; i < 64; ++i) dac_.SetEntry(i, EgaColour(i));
  }
  // Bit 7 of the mode number keeps display memory as it is.
  if ((mode & 0x80) == 0 && table->mode != 0x03) memory_.Clear();
}

void Vga::BiosSetOverscan(std::uint8_t colour) {
  attribute_.SetRegister(VgaAttribute::kOverscan, colour);
  // As the BIOS leaves it: flip-flop at the index, palette back to the display.
  attribute_.ResetFlipFlop();
  attribute_.SetDisplayEnabled(true);
}

FarPtr Vga::BiosFont(std::uint8_t selector) const {
  switch (selector) {
    case 0:
      return FarPtr::FromRaw(system_.Read32(0x1F * 4));
    case 1:
      return FarPtr::FromRaw(system_.Read32(0x43 * 4));
    case 2:
      return FarPtr{kFont8x14Offset, kRomSegment};
    case 3:
      return FarPtr{kFont8x8Offset, kRomSegment};
    case 4:
      return FarPtr{static_cast<std::uint16_t>(kFont8x8Offset + 128 * 8), kRomSegment};
    case 6:
      return FarPtr{kFont8x16Offset, kRomSegment};
    default:  // the 9-dot replacement tables: none needed by these fonts
      return FarPtr{kNoAlternateFontOffset, kRomSegment};
  }
}

}  // namespace pc
