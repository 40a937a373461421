#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

// The VGA's display memory and the chips on its path from the CPU: the sequencer (map mask,
// memory mode) and the graphics controller (set/reset, function, read map, modes, bit mask)
// with the four latches every read loads. Offsets are relative to the A000h window.
class VgaMemory {
 public:
  static constexpr std::size_t kPlaneBytes = 1u << 16;
  static constexpr int kPlanes = 4;

  // Sequencer registers.
  static constexpr std::uint8_t kSeqReset = 0x00;
  static constexpr std::uint8_t kSeqClocking = 0x01;
  static constexpr std::uint8_t kSeqMapMask = 0x02;
  static constexpr std::uint8_t kSeqCharacterMap = 0x03;
  static constexpr std::uint8_t kSeqMemoryMode = 0x04;
  static constexpr std::uint8_t kSeqRegisters = 5;
  // Graphics controller registers.
  static constexpr std::uint8_t kGcSetReset = 0x00;
  static constexpr std::uint8_t kGcEnableSetReset = 0x01;
  static constexpr std::uint8_t kGcColourCompare = 0x02;
  static constexpr std::uint8_t kGcDataRotate = 0x03;
  static constexpr std::uint8_t kGcReadMapSelect = 0x04;
  static constexpr std::uint8_t kGcMode = 0x05;
  static constexpr std::uint8_t kGcMiscellaneous = 0x06;
  static constexpr std::uint8_t kGcColourDontCare = 0x07;
  static constexpr std::uint8_t kGcBitMask = 0x08;
  static constexpr std::uint8_t kGcRegisters = 9;

  VgaMemory();

  // CPU access through the window; false/0xFF where the memory map leaves A000h undecoded.
  std::uint8_t Read(std::uint16_t offset);
  void Write(std::uint16_t offset, std::uint8_t value);

  std::uint8_t Sequencer(std::uint8_t index) const;
  void SetSequencer(std::uint8_t index, std::uint8_t value);
  std::uint8_t Graphics(std::uint8_t index) const;
  void SetGraphics(std::uint8_t index, std::uint8_t value);

  std::uint8_t Latch(int plane) const { return latches_[plane]; }
  // Direct views of the planes for the picture and for tests (no latches, no registers).
  const std::uint8_t* Plane(int plane) const { return planes_[plane].data(); }
  std::uint8_t* Plane(int plane) { return planes_[plane].data(); }
  void Clear();

  // Counts writes into each 64-byte block of the planes, so a picture can skip what is unchanged.
  static constexpr int kBlockShift = 6;
  std::uint32_t BlockGeneration(std::uint16_t offset) const {
    return blockGeneration_[offset >> kBlockShift];
  }
  std::uint32_t Generation() const { return generation_; }

 private:
  bool ChainFour() const { return (sequencer_[kSeqMemoryMode] & 0x08) != 0; }
  bool Decoded(std::uint16_t offset) const;
  std::uint8_t WritePlaneValue(int plane, std::uint8_t rotated, std::uint8_t data) const;
  void Touch(std::uint16_t offset) { blockGeneration_[offset >> kBlockShift] = ++generation_; }

  std::array<std::vector<std::uint8_t>, kPlanes> planes_;
  std::array<std::uint8_t, kPlanes> latches_{};
  std::array<std::uint8_t, kSeqRegisters> sequencer_{};
  std::array<std::uint8_t, kGcRegisters> graphics_{};
  std::vector<std::uint32_t> blockGeneration_;
  std::uint32_t generation_ = 0;
};

}  // namespace pc
