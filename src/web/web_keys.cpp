/*
 * Translates a browser key name into a BIOS key. Named keys come from a table of character and
 * scan code, where character 0 marks keys without an ASCII code; other names go through the host's
 * text mapping.
 */
#include "web/web_keys.h"

#include <array>

#include "host/input/input_mapping.h"
#include "pc/chips/keyboard.h"

namespace web {

namespace {

struct KeyEntry {
  std::string_view key;
  host::BiosKey bios;
};
constexpr std::array<KeyEntry, 24> kKeys{{
    {"Escape", {0x1B, pc::scan::kEsc}},
    {"Enter", {0x0D, pc::scan::kEnter}},
    {"Backspace", {0x08, pc::scan::kBackspace}},
    {"Tab", {0x09, 0x0F}},
    {"F1", {0, pc::scan::kF1}},
    {"F2", {0, 0x3C}},
    {"F3", {0, pc::scan::kF3}},
    {"F4", {0, 0x3E}},
    {"F5", {0, 0x3F}},
    {"F6", {0, 0x40}},
    {"F7", {0, 0x41}},
    {"F8", {0, 0x42}},
    {"F9", {0, 0x43}},
    {"F10", {0, 0x44}},
    {"ArrowUp", {0, pc::scan::kUp}},
    {"ArrowDown", {0, pc::scan::kDown}},
    {"ArrowLeft", {0, pc::scan::kLeft}},
    {"ArrowRight", {0, pc::scan::kRight}},
    {"Home", {0, pc::scan::kHome}},
    {"End", {0, pc::scan::kEnd}},
    {"PageUp", {0, pc::scan::kPageUp}},
    {"PageDown", {0, pc::scan::kPageDown}},
    {"Insert", {0, pc::scan::kInsert}},
    {"Delete", {0, pc::scan::kDelete}},
}};

}  // namespace

std::optional<host::BiosKey> KeyForPageKey(std::string_view key) {
  for (const KeyEntry& entry : kKeys) {
    if (entry.key == key) return entry.bios;
  }
  const std::vector<host::BiosKey> typed = host::KeysForText(key);
  // The length test rejects longer names such as "F11" and characters outside ASCII, which take
  // several bytes in UTF-8, whatever the mapping makes of them.
  if (typed.size() == 1 && key.size() == 1) return typed.front();
  return std::nullopt;
}

}  // namespace web
