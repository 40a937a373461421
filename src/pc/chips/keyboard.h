#pragma once

#include <cstdint>
#include <optional>

#include "pc/board/memory.h"

namespace pc {

// The BIOS keyboard buffer: a ring of 16 words (scan code high, character low) in the BIOS
// data area, filled by the keyboard interrupt and emptied by the keyboard services.
class Keyboard {
 public:
  explicit Keyboard(Memory& memory);

  // What the keyboard interrupt does with a keystroke; false when the buffer is full.
  bool Push(std::uint8_t character, std::uint8_t scanCode);
  bool HasKey() const;
  std::optional<std::uint16_t> Peek() const;
  std::optional<std::uint16_t> Pop();

 private:
  std::uint16_t Next(std::uint16_t offset) const;
  Memory& memory_;
};

// Scan codes of the keys the program's users press.
namespace scan {
constexpr std::uint8_t kEsc = 0x01;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kEnter = 0x1C;
constexpr std::uint8_t kSpace = 0x39;
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kF3 = 0x3D;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52;
constexpr std::uint8_t kDelete = 0x53;
}  // namespace scan

}  // namespace pc
