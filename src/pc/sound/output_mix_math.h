#pragma once

// The speakers' arithmetic on output samples, shared by their general and steady paths.

#include <algorithm>
#include <cstdint>

namespace pc {

// Rounds half away from zero, so that a level and its negative average alike. Without a
// branch: the sign of sound is a coin toss for the branch predictor.
inline std::int32_t AverageOver(std::int64_t area, std::int64_t period) {
  const std::int64_t sign = area >> 63;  // 0 or -1
  // Unsigned: a division by a constant is then a multiplication and a shift.
  const auto magnitude =
      static_cast<std::int64_t>(static_cast<std::uint64_t>((area ^ sign) - sign + period / 2) /
                                static_cast<std::uint64_t>(period));
  return static_cast<std::int32_t>((magnitude ^ sign) - sign);
}

inline std::int16_t Clip(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

}  // namespace pc
