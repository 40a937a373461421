#pragma once

// The spectrum analyser's constant tables (generated at build time by
// tools/make_spectrum_tables.cpp).

#include <array>
#include <cstdint>

// One Q14 factor: 16384 · cos and −16384 · sin of the butterfly's angle, truncated.
struct TwiddleFactor {
  std::int16_t cos = 0;
  std::int16_t sin = 0;
};

// Stage after stage, 2^s factors for stage s, in the order the butterflies take them.
extern const std::array<TwiddleFactor, 63> twiddle64;
extern const std::array<TwiddleFactor, 127> twiddle128;

// ⌊8.5007 · log2(x / 256) + 0.5⌋, 0 below 256: the coarse table for x = (h + 1) · 256, the fine
// one for x = 0..1023. Start-up copies them into the analyser's working tables.
extern const std::array<std::uint8_t, 256> LogCoarseTable;
extern const std::array<std::uint8_t, 1024> LogFineTable;
