#pragma once

// The picture's run-length packets: c ≥ 128 is followed by c − 128 bytes taken as they are;
// c < 128 by one value repeated c times.

#include <cstdint>

// The 320 × 200 screen of one byte a pixel.
constexpr std::uint32_t kPicturePixels = 64000;

// Where decoded pixels go: display memory, or a plain buffer.
using PixelWriter = void (*)(std::uint16_t offset, std::uint8_t value);

// Decodes the packets of `length` input bytes from the screen's first pixel on. A transparent
// decoding leaves the pixels of a run of value 0 untouched. Nothing is read past `length` (a
// packet cut short by it gives what it holds) and nothing written past the screen's last pixel.
// Answers how many pixels the packets covered, at most the screen's.
std::uint32_t DecodeRle(const std::uint8_t* source, std::uint16_t length, PixelWriter write,
                        bool transparent);
