#pragma once

#include <array>
#include <cstdint>

// Three octaves of 12 semitones for each finetune 0..15 (8..15 meaning -8..-1), as one contiguous
// array: entry 36 of a row is entry 0 of the next.
constexpr int kPeriodRowLength = 36;
constexpr int kFinetuneRows = 16;
extern const std::array<std::uint16_t, kFinetuneRows * kPeriodRowLength> PeriodTable;

struct PeriodLookup {
  std::uint8_t index = 0;  // 0..35 within the row
  bool found = false;      // false: no entry was <= the period, index is 35
};

// The first entry of the row that is <= `period`, scanning from the lowest note up.
PeriodLookup LookUpPeriod(std::uint8_t finetune, std::uint16_t period);

inline std::uint16_t PeriodAt(std::uint8_t finetune, int index) {
  return PeriodTable[(finetune & 0x0F) * kPeriodRowLength + index];
}
