#pragma once

#include <optional>
#include <string_view>

#include "host/input/bios_keys.h"

namespace web {

// A key the page saw (a KeyboardEvent's `key`) as the BIOS gives it, as the window maps its
// keys: Esc, Enter, Backspace, Tab, F1..F10, the arrows, Home, End, Page Up, Page Down, Insert,
// Delete (the keypad's too, which the browser names so with Num Lock off), and printable ASCII
// characters. Nothing for the keys the browser keeps (F11) or that type nothing the BIOS has.
std::optional<host::BiosKey> KeyForPageKey(std::string_view key);

}  // namespace web
