/*
 * Keeps the attribute registers behind a single write port, where writes alternate between index
 * and data, and maps 4-bit colours to DAC indices.
 */
#include "pc/video/vga_attribute.h"

namespace pc {

void VgaAttribute::Write(std::uint8_t value) {
  if (expectIndex_) {
    index_ = value & 0x1F;
    displayEnabled_ = (value & kPaletteAddressSource) != 0;
  } else {
    SetRegister(index_, value);
  }
  expectIndex_ = !expectIndex_;
}

std::uint8_t VgaAttribute::ReadData() const {
  return Register(index_);
}

void VgaAttribute::SetRegister(std::uint8_t index, std::uint8_t value) {
  // The index has five bits and can name registers that do not exist; writes to those are dropped.
  if (index >= kRegisters) return;
  if (index < 16) value &= 0x3F;
  regs_[index] = value;
}

std::uint8_t VgaAttribute::DacIndex(std::uint8_t colour) const {
  const std::uint8_t entry = regs_[(colour & regs_[kColourPlaneEnable]) & 0x0F];
  const std::uint8_t select = regs_[kColourSelect];
  // Bits 7..6 always come from colour select; bits 5..4 too when the mode control asks for it.
  std::uint8_t high = static_cast<std::uint8_t>((select & 0x0C) << 4);
  std::uint8_t middle = (regs_[kModeControl] & 0x80)
                            ? static_cast<std::uint8_t>((select & 0x03) << 4)
                            : static_cast<std::uint8_t>(entry & 0x30);
  // With mode control bit 7 clear, entry 14h and colour select 04h give 40h | 10h | 04h = 54h.
  return static_cast<std::uint8_t>(high | middle | (entry & 0x0F));
}

}  // namespace pc
