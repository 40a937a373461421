#pragma once

// The VGA ports and registers the graphics library programs, and the index/data pairs it
// writes them with.

#include <cstdint>

#include "pc/program_interface.h"

namespace vga {

constexpr std::uint16_t kAttributePort = 0x3C0;
constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kGraphicsIndex = 0x3CE;
constexpr std::uint16_t kGraphicsData = 0x3CF;
constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint16_t kCrtcData = 0x3D5;
constexpr std::uint16_t kInputStatus1 = 0x3DA;

// Sequencer.
constexpr std::uint8_t kMapMask = 0x02;
// Graphics controller.
constexpr std::uint8_t kSetReset = 0x00;
constexpr std::uint8_t kEnableSetReset = 0x01;
constexpr std::uint8_t kDataRotate = 0x03;
constexpr std::uint8_t kReadMapSelect = 0x04;
constexpr std::uint8_t kGraphicsMode = 0x05;
constexpr std::uint8_t kBitMask = 0x08;
// CRT controller.
constexpr std::uint8_t kStartAddressHigh = 0x0C;
constexpr std::uint8_t kStartAddressLow = 0x0D;
// Input status 1.
constexpr std::uint8_t kVerticalRetrace = 0x08;

constexpr std::uint8_t kAllPlanes = 0x0F;
constexpr std::uint8_t kWriteMode0 = 0x00;
constexpr std::uint8_t kWriteMode2 = 0x02;

inline void SetSequencer(std::uint8_t index, std::uint8_t value) {
  pc::Out(kSequencerIndex, index);
  pc::Out(kSequencerData, value);
}
inline void SetGraphics(std::uint8_t index, std::uint8_t value) {
  pc::Out(kGraphicsIndex, index);
  pc::Out(kGraphicsData, value);
}
// With the graphics index left at the bit mask, each new mask is one port write.
inline void SetBitMask(std::uint8_t mask) {
  pc::Out(kGraphicsData, mask);
}

// Display memory through the window: a read loads the latches, a write goes through the
// graphics controller.
inline std::uint8_t Read(std::uint16_t offset) {
  return pc::ReadVideo(offset);
}
inline void Write(std::uint16_t offset, std::uint8_t value) {
  pc::WriteVideo(offset, value);
}
// The latched byte update every colour primitive uses: read, then write anything.
inline void Touch(std::uint16_t offset) {
  Write(offset, Read(offset));
}

}  // namespace vga
