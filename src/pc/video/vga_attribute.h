#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The attribute controller: sixteen palette registers from colour index to DAC entry, the mode
// control, overscan, colour plane enable and colour select. Port 3C0h takes an index and then
// a value, alternately; reading input status 1 puts the flip-flop back to the index.
class VgaAttribute {
 public:
  static constexpr std::uint8_t kModeControl = 0x10;
  static constexpr std::uint8_t kOverscan = 0x11;
  static constexpr std::uint8_t kColourPlaneEnable = 0x12;
  static constexpr std::uint8_t kPelPanning = 0x13;
  static constexpr std::uint8_t kColourSelect = 0x14;
  static constexpr std::uint8_t kRegisters = 0x15;
  // Bit 5 of the index: the palette is the display's (set) or the CPU's (clear: screen blank).
  static constexpr std::uint8_t kPaletteAddressSource = 0x20;

  void Write(std::uint8_t value);  // port 3C0h
  std::uint8_t ReadIndex() const { return index_ | (displayEnabled_ ? kPaletteAddressSource : 0); }
  std::uint8_t ReadData() const;  // port 3C1h
  void ResetFlipFlop() { expectIndex_ = true; }

  std::uint8_t Register(std::uint8_t index) const { return index < kRegisters ? regs_[index] : 0; }
  void SetRegister(std::uint8_t index, std::uint8_t value);
  void SetDisplayEnabled(bool on) { displayEnabled_ = on; }
  bool DisplayEnabled() const { return displayEnabled_; }
  bool ExpectsIndex() const { return expectIndex_; }

  // The DAC entry a 4-bit colour index shows (planes enabled, palette register, colour select).
  std::uint8_t DacIndex(std::uint8_t colour) const;

 private:
  std::array<std::uint8_t, kRegisters> regs_{};
  std::uint8_t index_ = 0;
  bool expectIndex_ = true;
  bool displayEnabled_ = true;
};

}  // namespace pc
