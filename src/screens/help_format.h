#pragma once

// How the help pages are stored in the program file; the build's data tool writes them so.

#include <cstdint>

// Each record: a 16-bit little-endian length, then that many bytes of one page. This length
// instead ends the help data.
constexpr std::uint16_t kHelpEndMarker = 0xFB3A;
// Lines end with a plain 0Dh; the last line's end is followed by a 0Ch.
constexpr std::uint8_t kHelpLineEnd = 0x0D;
constexpr std::uint8_t kHelpPageEnd = 0x0C;
// The n-th character of a line (from 0) is stored exclusive-or'ed with (helpKey + n) mod 256.
// With the key's top bit set, no plain-text character of the first 100 or so in a line can come
// out as a line or page end.
constexpr std::uint8_t helpKey = 0x86;
