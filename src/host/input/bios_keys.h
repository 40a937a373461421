#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// A keystroke as the BIOS keyboard buffer holds it: the character, and the key's scan code
// (extended keys have character 0).
struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
  bool operator==(const BiosKey&) const = default;
};

// A printable ASCII character typed on a US keyboard.
std::optional<BiosKey> KeyForCharacter(char c);
// One of Esc Enter Space Backspace F1 F3 PgUp PgDn Up Down Left Right Home End Ins Del (any
// case), or a single printable character.
std::optional<BiosKey> KeyByName(std::string_view name);

}  // namespace host
