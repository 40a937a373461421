#pragma once

// The program file carries data after its own image: the help pages, then the full-screen
// picture, then an eight-byte trailer with the offset of each from the start of the file.

#include <cstdint>
#include <string_view>

// The trailer's two offsets, as stored (32-bit little-endian each).
struct AppendedTrailer {
  std::uint32_t helpOffset = 0;
  std::uint32_t pictureOffset = 0;
};
constexpr std::uint32_t kAppendedTrailerBytes = 8;

enum class AppendedPart : std::uint8_t { kHelp, kPicture };

// Opens the program file for reading and moves to the start of one part. False, with nothing
// left open, when the file cannot be opened, is shorter than the trailer, any seek or read
// fails, or the offset does not lie before the trailer.
bool OpenAppendedPart(std::string_view programFile, AppendedPart part, std::uint16_t& handle);
