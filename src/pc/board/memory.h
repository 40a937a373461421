#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <vector>
#include "pc/program_types.h"

namespace pc {

// The machine's 1 MiB address space (A20 off: addresses wrap at 1 MiB). Everything a device or
// the BIOS reads by address lives here: vector table, BIOS data area, DMA buffers, text screen.
class Memory {
 public:
  static constexpr std::uint32_t kSize = 1u << 20;

  Memory() : bytes_(kSize, 0) {}

  std::uint8_t Read8(std::uint32_t linear) const { return bytes_[linear & (kSize - 1)]; }
  std::uint16_t Read16(std::uint32_t linear) const {
    return static_cast<std::uint16_t>(Read8(linear) | (Read8(linear + 1) << 8));
  }
  std::uint32_t Read32(std::uint32_t linear) const {
    // Every interrupt reads its vector: in one load unless it wraps at the top.
    if constexpr (std::endian::native == std::endian::little) {
      if (linear <= kSize - 4) {
        std::uint32_t value;
        std::memcpy(&value, bytes_.data() + linear, sizeof value);
        return value;
      }
    }
    return Read16(linear) | (static_cast<std::uint32_t>(Read16(linear + 2)) << 16);
  }
  void Write8(std::uint32_t linear, std::uint8_t value) { bytes_[linear & (kSize - 1)] = value; }
  void Write16(std::uint32_t linear, std::uint16_t value) {
    Write8(linear, static_cast<std::uint8_t>(value));
    Write8(linear + 1, static_cast<std::uint8_t>(value >> 8));
  }
  void Write32(std::uint32_t linear, std::uint32_t value) {
    Write16(linear, static_cast<std::uint16_t>(value));
    Write16(linear + 2, static_cast<std::uint16_t>(value >> 16));
  }

  // Host view of [linear, linear + length); null when the range leaves the address space.
  std::uint8_t* Pointer(std::uint32_t linear, std::size_t length) {
    if (linear >= kSize || length > kSize - linear) return nullptr;
    return bytes_.data() + linear;
  }
  const std::uint8_t* Pointer(std::uint32_t linear, std::size_t length) const {
    if (linear >= kSize || length > kSize - linear) return nullptr;
    return bytes_.data() + linear;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace pc
