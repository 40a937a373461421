/*
 * Moves colours between the CPU's byte-wide data port and the 256-entry table. One component
 * counter serves both directions, so setting either index starts a new triplet, and a written
 * colour reaches the table only with its third byte.
 */
#include "pc/video/vga_dac.h"

namespace pc {

void VgaDac::SetWriteIndex(std::uint8_t index) {
  writeIndex_ = index;
  component_ = 0;
  reading_ = false;
}

void VgaDac::SetReadIndex(std::uint8_t index) {
  readIndex_ = index;
  component_ = 0;
  reading_ = true;
}

void VgaDac::WriteData(std::uint8_t value) {
  pending_[component_] = value & 0x3F;
  if (++component_ < 3) return;
  component_ = 0;
  SetEntry(writeIndex_, DacColour{pending_[0], pending_[1], pending_[2]});
  // The index is eight bits wide, so entry 255 is followed by 0.
  ++writeIndex_;
}

std::uint8_t VgaDac::ReadData() {
  const DacColour& colour = entries_[readIndex_];
  const std::uint8_t value = component_ == 0   ? colour.red
                             : component_ == 1 ? colour.green
                                               : colour.blue;
  if (++component_ == 3) {
    component_ = 0;
    ++readIndex_;
  }
  return value;
}

void VgaDac::SetEntry(int index, DacColour colour) {
  colour.red &= 0x3F;
  colour.green &= 0x3F;
  colour.blue &= 0x3F;
  entries_[index & 0xFF] = colour;
}

}  // namespace pc
