// Decodes arbitrary bytes as the picture's run-length packets into a screen of exactly 64,000
// bytes, with and without transparent zeros: nothing may be written outside it, nor read past
// the input's length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "visuals/rle.h"

namespace {
std::vector<std::uint8_t>* screen = nullptr;
void Put(std::uint16_t offset, std::uint8_t value) {
  screen->at(offset) = value;  // out of range throws, and an uncaught throw is a finding
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> pixels(kPicturePixels);
  screen = &pixels;
  const auto length = static_cast<std::uint16_t>(size > 0xFFFF ? 0xFFFF : size);
  // The input as the program holds it: a block of exactly the length read from the file.
  std::vector<std::uint8_t> packed(data, data + length);
  for (const bool transparent : {false, true}) {
    if (DecodeRle(packed.data(), length, Put, transparent) > kPicturePixels) std::abort();
  }
  return 0;
}
