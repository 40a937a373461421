#pragma once

#include <cstdint>

namespace pc::bda {

// Linear addresses of the BIOS data area fields (segment 0040h).
constexpr std::uint32_t kBase = 0x400;
constexpr std::uint32_t kLpt1Port = 0x408;
constexpr std::uint32_t kLpt2Port = 0x40A;
constexpr std::uint32_t kEquipment = 0x410;
constexpr std::uint32_t kMemoryKib = 0x413;
constexpr std::uint32_t kKeyboardFlags = 0x417;
constexpr std::uint32_t kKeyboardHead = 0x41A;
constexpr std::uint32_t kKeyboardTail = 0x41C;
constexpr std::uint32_t kKeyboardBuffer = 0x41E;  // 16 words, as offsets 1Eh..3Dh of segment 40h
constexpr std::uint32_t kVideoMode = 0x449;
constexpr std::uint32_t kColumns = 0x44A;
constexpr std::uint32_t kPageSize = 0x44C;
constexpr std::uint32_t kPageStart = 0x44E;
constexpr std::uint32_t kCursorPosition = 0x450;  // 8 pages × (column, row)
constexpr std::uint32_t kCursorShape = 0x460;     // end line, start line
constexpr std::uint32_t kActivePage = 0x462;
constexpr std::uint32_t kCrtcBase = 0x463;
constexpr std::uint32_t kTimerTicks = 0x46C;
constexpr std::uint32_t kMidnightFlag = 0x470;
constexpr std::uint32_t kKeyboardBufferStart = 0x480;
constexpr std::uint32_t kKeyboardBufferEnd = 0x482;
constexpr std::uint32_t kRows = 0x484;  // rows on screen minus one
constexpr std::uint32_t kCharacterHeight = 0x485;

// Ticks of the 18.2 Hz timer in one day, where the BIOS wraps the count and flags midnight.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;

}  // namespace pc::bda
