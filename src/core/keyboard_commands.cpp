#include "core/keyboard_commands.h"

#include <cstdint>

#include "core/program.h"
#include "core/services.h"

namespace {
constexpr std::uint8_t kEsc = 0x1B;
}  // namespace

void HandleKeyboard() {
  if (KeyBufferEmpty()) return;
  std::uint8_t key = ReadConsoleKey();
  if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 'a' + 'A');
  if (key == 0) {
    ReadConsoleKey();  // the scan code of an extended key; none is bound yet
    return;
  }
  switch (key) {
    case kEsc:
      Quit();
      break;
    default:
      break;
  }
}
