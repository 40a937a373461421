#pragma once

#include <array>
#include <cstdint>

#include "pc/board/virtual_time.h"

namespace pc {

// The CRT controller: where the picture starts in display memory, how rows are laid out, and
// the beam's timing, from which input status 1 (3DAh) is computed whenever it is read.
class VgaCrtc {
 public:
  static constexpr std::uint8_t kHorizontalTotal = 0x00;
  static constexpr std::uint8_t kHorizontalDisplayEnd = 0x01;
  static constexpr std::uint8_t kVerticalTotal = 0x06;
  static constexpr std::uint8_t kOverflow = 0x07;
  static constexpr std::uint8_t kMaxScanLine = 0x09;
  static constexpr std::uint8_t kStartAddressHigh = 0x0C;
  static constexpr std::uint8_t kStartAddressLow = 0x0D;
  static constexpr std::uint8_t kVerticalRetraceStart = 0x10;
  static constexpr std::uint8_t kVerticalRetraceEnd = 0x11;
  static constexpr std::uint8_t kVerticalDisplayEnd = 0x12;
  static constexpr std::uint8_t kOffset = 0x13;
  static constexpr std::uint8_t kRegisters = 0x19;

  // Input status 1 bits.
  static constexpr std::uint8_t kDisplayDisabled = 0x01;
  static constexpr std::uint8_t kVerticalRetrace = 0x08;

  struct Timing {
    int totalLines = 449;
    int displayLines = 400;
    int retraceStart = 412;
    int retraceEnd = 414;  // first line after the retrace
    int totalCharacters = 100;
    int displayCharacters = 80;
    int refreshHz = 70;
  };

  std::uint8_t Register(std::uint8_t index) const {
    return index < kRegisters ? regs_[index] : 0xFF;
  }
  void SetRegister(std::uint8_t index, std::uint8_t value);
  // Loads a whole register set, as the BIOS does at a mode set (the write protection aside).
  void Load(const std::array<std::uint8_t, kRegisters>& regs) { regs_ = regs; }

  std::uint16_t StartAddress() const {
    return static_cast<std::uint16_t>(regs_[kStartAddressHigh] << 8 | regs_[kStartAddressLow]);
  }
  // Scan lines per row of characters or pixels (double scan included).
  int ScanLinesPerRow() const;
  Timing CurrentTiming() const;
  std::uint8_t InputStatus1(TimeNs now) const;

 private:
  std::array<std::uint8_t, kRegisters> regs_{};
};

}  // namespace pc
