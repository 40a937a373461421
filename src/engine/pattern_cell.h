#pragma once

#include <cstdint>

// One channel's entry in one pattern row, decoded.
struct PatternCell {
  std::uint8_t sample = 0;   // 0 = none, 1..31
  std::uint16_t period = 0;  // 0 = no note
  std::uint8_t command = 0;  // 0..15
  std::uint8_t parameter = 0;
};

// The cell at a byte offset of the pattern data (see CellOffset). A cell that lies beyond the
// loaded pattern data (none were loaded, or a damaged file ended early) reads as empty.
PatternCell ReadCell(std::uint16_t offset);
