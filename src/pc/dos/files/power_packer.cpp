/*
 * Recognises PowerPacker files by their first four bytes and unpacks them in memory. The header's
 * width table and the trailer's length are checked first; then the bit stream is read from its end
 * while the output is filled from its end too, alternating literal runs and copies of bytes
 * already written. Every failure returns a problem text and no bytes, even when part of the output
 * was already written.
 */
#include "pc/dos/files/power_packer.h"

#include <array>
#include <string_view>

namespace pc {

namespace {

constexpr std::size_t kMarkBytes = 4;
constexpr std::size_t kWidthTableBytes = 4;
constexpr std::size_t kTrailerBytes = 4;  // 24-bit original length, then the bits to skip
constexpr std::uint32_t kLongestOffsetWidth = 15;
constexpr int kShortOffsetWidth = 7;

std::string_view MarkOf(std::span<const std::uint8_t> file) {
  if (file.size() < kMarkBytes) return {};
  return std::string_view(reinterpret_cast<const char*>(file.data()), kMarkBytes);
}

// The crunched stream's bits, from its last byte towards its first, lowest bit first.
class BackwardBits {
 public:
  explicit BackwardBits(std::span<const std::uint8_t> stream)
      : stream_(stream), next_(stream.size()) {}

  // False when the stream has fewer bits left than asked for.
  bool Take(int count, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (left_ == 0) {
        if (next_ == 0) return false;
        current_ = stream_[--next_];
        left_ = 8;
      }
      // The first bit taken ends up highest in the value: three bits from the byte 0x06 come out
      // as 0, 1, 1 and give 3.
      value = value << 1 | (current_ & 1u);
      current_ >>= 1;
      --left_;
    }
    return true;
  }

 private:
  std::span<const std::uint8_t> stream_;
  std::size_t next_;
  std::uint32_t current_ = 0;
  int left_ = 0;
};

Decrunched Refuse(std::string problem) {
  return Decrunched{{}, std::move(problem)};
}

}  // namespace

bool IsPowerPacked(std::span<const std::uint8_t> file) {
  const std::string_view mark = MarkOf(file);
  return mark == "PP20" || mark == "PX20";
}

Decrunched DecrunchPowerPacker(std::span<const std::uint8_t> file, std::size_t limit) {
  const std::string_view mark = MarkOf(file);
  if (mark == "PX20") return Refuse("crunched with PowerPacker and a password");
  if (mark != "PP20") return Refuse("not crunched with PowerPacker");
  // This also keeps the size subtraction for the bit stream below from wrapping.
  if (file.size() < kMarkBytes + kWidthTableBytes + kTrailerBytes) {
    return Refuse("a damaged PowerPacker file: cut short");
  }
  std::array<std::uint32_t, 4> widths{};
  for (std::size_t i = 0; i < widths.size(); ++i) {
    widths[i] = file[kMarkBytes + i];
    if (widths[i] == 0 || widths[i] > kLongestOffsetWidth) {
      return Refuse("a damaged PowerPacker file: its table of offset widths is wrong");
    }
  }
  const std::span<const std::uint8_t> trailer = file.last(kTrailerBytes);
  // The length is stored high byte first: 00 12 34 means 4660 bytes.
  const std::size_t length = static_cast<std::size_t>(trailer[0]) << 16 |
                             static_cast<std::size_t>(trailer[1]) << 8 | trailer[2];
  if (length == 0) return Refuse("a damaged PowerPacker file: it says it holds nothing");
  // Checked before the output is allocated, since the length is only the file's own claim.
  if (length > limit) {
    return Refuse("crunched with PowerPacker, and it says it holds " + std::to_string(length) +
                  " bytes: larger than the largest module (" + std::to_string(limit) + " bytes)");
  }

  BackwardBits bits(file.subspan(kMarkBytes + kWidthTableBytes,
                                 file.size() - kMarkBytes - kWidthTableBytes - kTrailerBytes));
  const Decrunched damaged = Refuse("a damaged PowerPacker file: its crunched data is wrong");
  std::uint32_t value = 0;
  // These bits are padding to be skipped; what lands in `value` is not used.
  if (!bits.Take(trailer[3], value)) return damaged;
  Decrunched result;
  result.bytes.resize(length);
  std::vector<std::uint8_t>& out = result.bytes;
  std::size_t position = length;  // the output fills from its end
  while (position > 0) {
    std::uint32_t copyFollows = 0;
    if (!bits.Take(1, copyFollows)) return damaged;
    if (copyFollows == 0) {
      // A run of literal bytes, its length in two-bit steps; a copy always follows one.
      std::size_t run = 1;
      std::uint32_t step = 0;
      do {
        if (!bits.Take(2, step)) return damaged;
        // A step of 3 means another follows: steps 3, 3, 1 give 1 + 3 + 3 + 1 = 8 bytes. The loop
        // also ends once the run exceeds the room left, which is then refused.
        run += step;
      } while (step == 3 && run <= position);
      if (run > position) return damaged;
      for (; run > 0; --run) {
        if (!bits.Take(8, value)) return damaged;
        out[--position] = static_cast<std::uint8_t>(value);
      }
      // Literals may complete the output, and then no copy follows them.
      if (position == 0) break;
    }
    std::uint32_t kind = 0;
    if (!bits.Take(2, kind)) return damaged;
    // Kinds 0 to 2 copy 2, 3 or 4 bytes; kind 3 starts at 5 and is lengthened below.
    std::size_t count = kind + 2;
    std::uint32_t offset = 0;
    if (kind == 3) {
      std::uint32_t wide = 0;
      if (!bits.Take(1, wide)) return damaged;
      // Only kind 3 has a choice of offset width: the flag bit picks between the table's last
      // entry and the short width.
      if (!bits.Take(wide != 0 ? static_cast<int>(widths[kind]) : kShortOffsetWidth, offset)) {
        return damaged;
      }
      std::uint32_t step = 0;
      do {
        if (!bits.Take(3, step)) return damaged;
        // A step of 7 means another follows: 7 then 2 gives 5 + 7 + 2 = 14 bytes.
        count += step;
      } while (step == 7 && count <= position);
    } else if (!bits.Take(static_cast<int>(widths[kind]), offset)) {
      return damaged;
    }
    // The copy reads what is already written, just above where it writes.
    if (count > position || position + offset >= length) return damaged;
    // The copy must go byte by byte, downwards, because source and target may overlap: offset 0
    // repeats the byte just written `count` times. The distance stays constant, so checking the
    // first source index, `position + offset`, covers the whole copy.
    for (; count > 0; --count) {
      --position;
      out[position] = out[position + 1 + offset];
    }
  }
  return result;
}

}  // namespace pc
