#pragma once

// The analyser's radix-2 transform in 16-bit fixed point: decimation in time, in place, Q14
// twiddles, no scaling between stages (8-bit inputs keep every stage within 16 bits).

#include <cstdint>

#include "visuals/spectrum.h"
#include "visuals/spectrum_tables.h"

// n with its `bits` low bits reversed.
constexpr unsigned BitReverse(unsigned n, int bits) {
  unsigned out = 0;
  for (int b = 0; b < bits; ++b) out |= ((n >> b) & 1u) << (bits - 1 - b);
  return out;
}

// The butterflies over work[0 .. 2^stages − 1], whose inputs already stand in bit-reversed
// order; `twiddles` holds 2^s factors for each stage s in turn.
void Butterflies(FftValue* work, int stages, const TwiddleFactor* twiddles);
