/*
 * Serves reads and seeks from a byte buffer in memory, both working on one shared position.
 */
#include "pc/dos/files/held_file.h"

#include <algorithm>
#include <cstring>

namespace pc {

// Capping `readable_` at the buffer's size keeps Read inside the buffer.
HeldFile::HeldFile(std::vector<std::uint8_t> bytes, std::size_t readable, bool damaged)
    : bytes_(std::move(bytes)), readable_(std::min(readable, bytes_.size())), damaged_(damaged) {}

DosResult HeldFile::Read(std::uint8_t* buffer, std::uint16_t count) {
  // A seek may have gone beyond the readable bytes; testing this first keeps the subtraction below
  // from wrapping.
  if (position_ >= readable_) {
    return damaged_ ? DosResult::Fail(dos_error::kReadFault) : DosResult::Ok(0);
  }
  const std::size_t moved = std::min<std::size_t>(count, readable_ - position_);
  std::memcpy(buffer, bytes_.data() + position_, moved);
  position_ += static_cast<std::uint32_t>(moved);
  return DosResult::Ok(static_cast<std::uint32_t>(moved));
}

DosResult HeldFile::Seek(std::uint8_t origin, std::int32_t offset) {
  if (origin > 2) return DosResult::Fail(dos_error::kInvalidFunction);
  // The end is that of the whole buffer, even when fewer bytes are readable.
  const std::int64_t base = origin == 0   ? 0
                            : origin == 1 ? static_cast<std::int64_t>(position_)
                                          : static_cast<std::int64_t>(bytes_.size());
  // The 64-bit sum cannot overflow before the range check.
  const std::int64_t target = base + offset;
  if (target < 0 || target > 0xFFFFFFFFLL) return DosResult::Fail(dos_error::kInvalidFunction);
  position_ = static_cast<std::uint32_t>(target);
  return DosResult::Ok(position_);
}

}  // namespace pc
