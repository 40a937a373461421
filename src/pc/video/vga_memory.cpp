/*
 * Carries CPU bytes to and from four 64 KiB planes, steered by the sequencer and graphics
 * controller registers. A decoded read fills all four latches, and a later write may combine them
 * with the CPU's byte, so the read that comes before a write matters. When chained, both
 * directions turn the low two offset bits into a plane number. A decoded write stamps its 64-byte
 * block with a new generation, by which a reader can tell what changed.
 */
#include "pc/video/vga_memory.h"

#include <algorithm>

namespace pc {

namespace {
std::uint8_t RotateRight(std::uint8_t value, int count) {
  count &= 7;
  if (count == 0) return value;
  return static_cast<std::uint8_t>((value >> count) | (value << (8 - count)));
}
}  // namespace

VgaMemory::VgaMemory() : blockGeneration_(kPlaneBytes >> kBlockShift, 0) {
  for (auto& plane : planes_) plane.assign(kPlaneBytes, 0);
  sequencer_[kSeqMapMask] = 0x0F;
  graphics_[kGcBitMask] = 0xFF;
  graphics_[kGcColourDontCare] = 0x0F;
  graphics_[kGcMiscellaneous] = 0x05;  // graphics, A0000h..AFFFFh
}

void VgaMemory::Clear() {
  for (auto& plane : planes_) std::fill(plane.begin(), plane.end(), 0);
  // All blocks take the new generation, so a reader that remembers an older one sees the whole
  // memory as written.
  ++generation_;
  std::fill(blockGeneration_.begin(), blockGeneration_.end(), generation_);
}

std::uint8_t VgaMemory::Sequencer(std::uint8_t index) const {
  return index < kSeqRegisters ? sequencer_[index] : 0xFF;
}

void VgaMemory::SetSequencer(std::uint8_t index, std::uint8_t value) {
  if (index >= kSeqRegisters) return;
  if (index == kSeqMapMask) value &= 0x0F;
  sequencer_[index] = value;
}

std::uint8_t VgaMemory::Graphics(std::uint8_t index) const {
  return index < kGcRegisters ? graphics_[index] : 0xFF;
}

void VgaMemory::SetGraphics(std::uint8_t index, std::uint8_t value) {
  if (index >= kGcRegisters) return;
  switch (index) {
    case kGcSetReset:
    case kGcEnableSetReset:
    case kGcColourCompare:
    case kGcColourDontCare:
      value &= 0x0F;
      break;
    case kGcReadMapSelect:
      value &= 0x03;
      break;
    default:
      break;
  }
  graphics_[index] = value;
}

bool VgaMemory::Decoded(std::uint16_t) const {
  // Memory map select: 0 = A0000h..BFFFFh, 1 = A0000h..AFFFFh; 2 and 3 leave A000h alone.
  const int map = (graphics_[kGcMiscellaneous] >> 2) & 3;
  return map <= 1;
}

std::uint8_t VgaMemory::Read(std::uint16_t offset) {
  if (!Decoded(offset)) return 0xFF;
  int plane = graphics_[kGcReadMapSelect];
  if (ChainFour()) {
    plane = offset & 3;
    // The byte stays at its offset with the low two bits cleared: offset 7 is plane 3, byte 4.
    offset &= 0xFFFC;
  }
  for (int k = 0; k < kPlanes; ++k) latches_[k] = planes_[k][offset];
  if ((graphics_[kGcMode] & 0x08) == 0) return latches_[plane];
  // Read mode 1: a 1 where every plane that counts matches the compare colour.
  std::uint8_t result = 0xFF;
  for (int k = 0; k < kPlanes; ++k) {
    if ((graphics_[kGcColourDontCare] >> k & 1) == 0) continue;
    const std::uint8_t want = (graphics_[kGcColourCompare] >> k & 1) ? 0xFF : 0x00;
    // The XOR leaves 0 where a pixel's bit matches the wanted one. A plane that does not count
    // clears nothing, so with all four left out the result is 0xFF.
    result &= static_cast<std::uint8_t>(~(latches_[k] ^ want));
  }
  return result;
}

// One plane's new byte: the write mode's source, the function with the latch, the bit mask.
std::uint8_t VgaMemory::WritePlaneValue(int plane, std::uint8_t rotated, std::uint8_t data) const {
  const std::uint8_t latch = latches_[plane];
  const int writeMode = graphics_[kGcMode] & 3;
  std::uint8_t mask = graphics_[kGcBitMask];
  std::uint8_t source = 0;
  switch (writeMode) {
    case 0:
      source = (graphics_[kGcEnableSetReset] >> plane & 1)
                   ? ((graphics_[kGcSetReset] >> plane & 1) ? 0xFF : 0x00)
                   : rotated;
      break;
    case 1:
      // Mode 1 copies the latches whole: neither the function nor the bit mask applies.
      return latch;
    case 2:
      source = (data >> plane & 1) ? 0xFF : 0x00;
      break;
    default:  // 3: the rotated data masks the bit mask; set/reset gives the colour
      mask &= rotated;
      source = (graphics_[kGcSetReset] >> plane & 1) ? 0xFF : 0x00;
      break;
  }
  std::uint8_t combined = source;
  switch ((graphics_[kGcDataRotate] >> 3) & 3) {
    case 1:
      combined = source & latch;
      break;
    case 2:
      combined = source | latch;
      break;
    case 3:
      combined = source ^ latch;
      break;
    default:
      break;
  }
  // Masked-out bits come from the latch, not from the byte now in memory: mask 0x0F, combined 0xAB
  // and latch 0xCD give 0xCB.
  return static_cast<std::uint8_t>((combined & mask) | (latch & ~mask));
}

void VgaMemory::Write(std::uint16_t offset, std::uint8_t value) {
  if (!Decoded(offset)) return;
  const std::uint8_t rotated = RotateRight(value, graphics_[kGcDataRotate] & 7);
  std::uint8_t planes = sequencer_[kSeqMapMask];
  if (ChainFour()) {
    planes &= static_cast<std::uint8_t>(1u << (offset & 3));
    offset &= 0xFFFC;
  }
  for (int k = 0; k < kPlanes; ++k) {
    if (planes >> k & 1) planes_[k][offset] = WritePlaneValue(k, rotated, value);
  }
  // The block is stamped even when the map mask selects no plane.
  Touch(offset);
}

}  // namespace pc
