#pragma once

// Reads what the card holds, straight from its planes (no latches, no registers touched).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/video/vga.h"

namespace testing_support {

// The colour index of pixel (x, y) of the 640-wide planar screen.
inline int PixelIndex(const pc::Vga& vga, int x, int y) {
  const auto offset = static_cast<std::uint16_t>(80 * y + x / 8);
  const int bit = 7 - (x & 7);
  int colour = 0;
  for (int plane = 3; plane >= 0; --plane) {
    colour = colour << 1 | ((vga.planes().Plane(plane)[offset] >> bit) & 1);
  }
  return colour;
}

// Pixel indices of a rectangle, row after row, for comparing whole areas.
inline std::vector<int> Area(const pc::Vga& vga, int x1, int y1, int x2, int y2) {
  std::vector<int> out;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) out.push_back(PixelIndex(vga, x, y));
  }
  return out;
}

// Fills the planes with a deterministic colour pattern, so that untouched pixels can be told.
inline void Scribble(pc::Vga& vga) {
  for (int plane = 0; plane < 4; ++plane) {
    std::uint8_t* bytes = vga.planes().Plane(plane);
    std::uint32_t state = 0x1234567u + 977u * plane;
    for (int i = 0; i < 65536; ++i) {
      state = state * 1664525u + 1013904223u;
      bytes[i] = static_cast<std::uint8_t>(state >> 24);
    }
  }
}

}  // namespace testing_support

namespace testing_support {

// The planes as they were, to tell what a drawing changed.
class PlaneSnapshot {
 public:
  explicit PlaneSnapshot(const pc::Vga& vga) {
    for (int p = 0; p < 4; ++p) {
      planes_[p].assign(vga.planes().Plane(p), vga.planes().Plane(p) + 65536);
    }
  }
  int PixelIndex(int x, int y) const {
    const auto offset = static_cast<std::uint16_t>(80 * y + x / 8);
    const int bit = 7 - (x & 7);
    int colour = 0;
    for (int plane = 3; plane >= 0; --plane)
      colour = colour << 1 | ((planes_[plane][offset] >> bit) & 1);
    return colour;
  }
  bool SameAs(const pc::Vga& vga) const {
    for (int p = 0; p < 4; ++p) {
      if (!std::equal(planes_[p].begin(), planes_[p].end(), vga.planes().Plane(p))) return false;
    }
    return true;
  }

 private:
  std::vector<std::uint8_t> planes_[4];
};

// Every pixel of the screen against expected(x, y, old); returns a description of the first
// mismatches, empty when all agree.
template <typename Expected>
std::string Mismatches(const pc::Vga& vga, const PlaneSnapshot& before, int rows,
                       Expected expected) {
  std::string out;
  int count = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int old = before.PixelIndex(x, y);
      const int want = expected(x, y, old);
      const int got = PixelIndex(vga, x, y);
      if (want != got && ++count <= 8) {
        out += "(" + std::to_string(x) + "," + std::to_string(y) + ") want " +
               std::to_string(want) + " got " + std::to_string(got) + "; ";
      }
    }
  }
  if (count > 8) out += std::to_string(count) + " in all";
  return out;
}

}  // namespace testing_support
