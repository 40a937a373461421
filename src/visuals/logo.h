#pragma once

// The title graphic under the master oscilloscope.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int kLogoRows = 23;
constexpr int kLogoBytesPerRow = 27;  // 216 pixels
constexpr std::size_t kLogoPlaneBytes = kLogoRows * kLogoBytesPerRow;
constexpr std::size_t kLogoBytes = 3 * kLogoPlaneBytes;
// Where it goes: rows 307..329, bytes 26..52 (x 208..423).
constexpr int kLogoTop = 307;
constexpr int kLogoFirstByte = 26;

// Planes 0, 1 and 3 in this order, row after row (built from data/logo.txt). Plane 2 is not
// stored: the background's bit shows through, so the picture has colours 4..7 and 12..15.
extern const std::array<std::uint8_t, kLogoBytes> TitleLogo;

void DrawLogo();
