#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/program_types.h"

namespace pc {

// A file DOS holds in memory instead of reading it from the host: one taken out of an archive,
// or one decrunched. A damaged one reads as a damaged disk does: the bytes before the damage,
// then a read fault.
class HeldFile {
 public:
  HeldFile(std::vector<std::uint8_t> bytes, std::size_t readable, bool damaged);

  // Answers the number of bytes moved; fewer than asked at the end or the damage.
  DosResult Read(std::uint8_t* buffer, std::uint16_t count);
  // Origin 0 start, 1 current position, 2 end; answers the new position.
  DosResult Seek(std::uint8_t origin, std::int32_t offset);

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t readable_;
  bool damaged_;
  std::uint32_t position_ = 0;
};

}  // namespace pc
