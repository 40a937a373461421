/*
 * Keeps the keystroke ring entirely in emulated memory, so these methods and program code that
 * moves the head and tail words share one state. Push stores at the tail and Pop takes from the
 * head, both stepping with Next.
 */
#include "pc/chips/keyboard.h"

#include "pc/program_types.h"

namespace pc {

Keyboard::Keyboard(Memory& memory) : memory_(memory) {
  const auto start = static_cast<std::uint16_t>(bda::kKeyboardBuffer - bda::kBase);
  memory_.Write16(bda::kKeyboardBufferStart, start);
  memory_.Write16(bda::kKeyboardBufferEnd, static_cast<std::uint16_t>(start + 32));
  memory_.Write16(bda::kKeyboardHead, start);
  memory_.Write16(bda::kKeyboardTail, start);
}

// Offsets count from bda::kBase and the end word is exclusive: with the constructor's bounds,
// start + 30 steps to start + 32 and wraps to start.
std::uint16_t Keyboard::Next(std::uint16_t offset) const {
  offset = static_cast<std::uint16_t>(offset + 2);
  if (offset >= memory_.Read16(bda::kKeyboardBufferEnd)) {
    offset = memory_.Read16(bda::kKeyboardBufferStart);
  }
  return offset;
}

bool Keyboard::Push(std::uint8_t character, std::uint8_t scanCode) {
  const std::uint16_t tail = memory_.Read16(bda::kKeyboardTail);
  const std::uint16_t next = Next(tail);
  // Equal head and tail mean empty, so one slot stays unused and the 16 words hold at most 15
  // keys.
  if (next == memory_.Read16(bda::kKeyboardHead)) return false;  // full: the BIOS beeps
  memory_.Write16(bda::kBase + tail, static_cast<std::uint16_t>(scanCode << 8 | character));
  memory_.Write16(bda::kKeyboardTail, next);
  return true;
}

bool Keyboard::HasKey() const {
  return memory_.Read16(bda::kKeyboardHead) != memory_.Read16(bda::kKeyboardTail);
}

std::optional<std::uint16_t> Keyboard::Peek() const {
  if (!HasKey()) return std::nullopt;
  return memory_.Read16(bda::kBase + memory_.Read16(bda::kKeyboardHead));
}

std::optional<std::uint16_t> Keyboard::Pop() {
  auto key = Peek();
  if (key) memory_.Write16(bda::kKeyboardHead, Next(memory_.Read16(bda::kKeyboardHead)));
  return key;
}

}  // namespace pc
