/*
 * Locates one of the two data blocks behind the program image through the trailer in the file's
 * last eight bytes. OpenAppendedPart holds the handle while FindPart checks the trailer and
 * positions the file, then either closes it or passes it on.
 */
#include "foundation/appended_data.h"

#include "foundation/services.h"

namespace {

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// In a 1000-byte file the trailer starts at 992, so an offset of 991 is accepted and 992 is
// refused.
bool FindPart(std::uint16_t file, AppendedPart part) {
  std::uint32_t size = 0;
  if (!FileSize(file, size) || size < kAppendedTrailerBytes) return false;
  const std::uint32_t trailerStart = size - kAppendedTrailerBytes;
  std::uint8_t bytes[kAppendedTrailerBytes] = {};
  if (!SeekFile(file, trailerStart) || !ReadBlock(file, bytes, sizeof bytes)) return false;
  const AppendedTrailer trailer{LittleEndian32(bytes), LittleEndian32(bytes + 4)};
  const std::uint32_t offset =
      part == AppendedPart::kHelp ? trailer.helpOffset : trailer.pictureOffset;
  // A trailer pointing at itself or past the file belongs to some other file's ending.
  if (offset >= trailerStart) return false;
  return SeekFile(file, offset);
}

}  // namespace

bool OpenAppendedPart(std::string_view programFile, AppendedPart part, std::uint16_t& handle) {
  std::uint16_t file = 0;
  if (!OpenFile(programFile, kOpenRead, file)) return false;
  if (!FindPart(file, part)) {
    CloseFile(file);
    return false;
  }
  // Written only on success; from here the caller must close the file.
  handle = file;
  return true;
}
