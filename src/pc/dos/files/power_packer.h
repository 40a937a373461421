#pragma once

// Files crunched with PowerPacker ("PP20"), as Amiga modules were often kept. The crunched data
// is read backwards from the file's end and the output is written backwards from its end:
// literal runs and copies of earlier output, whose offset widths the four-byte table after the
// mark gives. Every count, offset and bit is checked against the buffers, so a damaged file is
// refused with a reason and never read or written out of bounds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc {

// The file starts with a PowerPacker mark: crunched ("PP20"), or crunched with a password
// ("PX20"), which cannot be undone without it.
bool IsPowerPacked(std::span<const std::uint8_t> file);

struct Decrunched {
  std::vector<std::uint8_t> bytes;
  std::string problem;  // empty when the bytes are whole
};

// The original bytes of a PowerPacker file; none larger than `limit`.
Decrunched DecrunchPowerPacker(std::span<const std::uint8_t> file, std::size_t limit);

}  // namespace pc
