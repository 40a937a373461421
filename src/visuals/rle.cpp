/*
 * Unpacks run-length packets through a caller's pixel writer, checking input and output bounds as
 * it goes.
 */
#include "visuals/rle.h"

std::uint32_t DecodeRle(const std::uint8_t* source, std::uint16_t length, PixelWriter write,
                        bool transparent) {
  std::uint32_t in = 0;
  std::uint32_t out = 0;
  while (in < length && out < kPicturePixels) {
    const std::uint8_t c = source[in++];
    if (c >= 128) {
      for (std::uint32_t n = c - 128u; n > 0 && in < length && out < kPicturePixels; --n) {
        write(static_cast<std::uint16_t>(out++), source[in++]);
      }
      continue;
    }
    if (in >= length) break;  // a run without its value
    const std::uint8_t value = source[in++];
    // A run is clipped at the screen's end: 100 pixels from 63990 stop at 64000.
    const std::uint32_t end = out + c < kPicturePixels ? out + c : kPicturePixels;
    if (transparent && value == 0) {
      // Skipped pixels still advance the position and count in the result.
      out = end;
      continue;
    }
    while (out < end) write(static_cast<std::uint16_t>(out++), value);
  }
  return out;
}
