#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The video ROM's fonts in code page 437, one byte per row, bit 7 the leftmost pixel. Built
// from the system's console fonts (generated at build time).
extern const std::array<std::uint8_t, 256 * 8> kRomFont8x8;
extern const std::array<std::uint8_t, 256 * 14> kRomFont8x14;
extern const std::array<std::uint8_t, 256 * 16> kRomFont8x16;

}  // namespace pc
