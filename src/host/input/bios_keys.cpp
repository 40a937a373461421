/*
 * Turns characters and key names into BIOS keystrokes for a US keyboard. A single character is
 * looked up in the layout rows, where its position gives the scan code; a longer name is compared
 * with a fixed table, ignoring case. What neither lookup finds is answered with nullopt.
 */
#include "host/input/bios_keys.h"

#include <array>
#include <cctype>

#include "pc/chips/keyboard.h"

namespace host {

namespace {

// Rows of the US layout, unshifted and shifted, with the scan code of their first key.
struct KeyRow {
  std::string_view plain;
  std::string_view shifted;
  std::uint8_t firstScanCode;
};
// Both strings of a row must line up key by key, and the scan codes in a row must have no gap. The
// third row ends at 0x1E + 11 = 0x29, so backslash at 0x2B cannot join it.
constexpr std::array<KeyRow, 5> kRows{{
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\", "|", 0x2B},
    {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C},
}};

struct NamedKey {
  std::string_view name;
  BiosKey key;
};
constexpr std::array<NamedKey, 16> kNamedKeys{{
    {"Esc", {0x1B, pc::scan::kEsc}},
    {"Enter", {0x0D, pc::scan::kEnter}},
    {"Space", {0x20, pc::scan::kSpace}},
    {"Backspace", {0x08, pc::scan::kBackspace}},
    {"F1", {0, pc::scan::kF1}},
    {"F3", {0, pc::scan::kF3}},
    {"PgUp", {0, pc::scan::kPageUp}},
    {"PgDn", {0, pc::scan::kPageDown}},
    {"Up", {0, pc::scan::kUp}},
    {"Down", {0, pc::scan::kDown}},
    {"Left", {0, pc::scan::kLeft}},
    {"Right", {0, pc::scan::kRight}},
    {"Home", {0, pc::scan::kHome}},
    {"End", {0, pc::scan::kEnd}},
    {"Ins", {0, pc::scan::kInsert}},
    {"Del", {0, pc::scan::kDelete}},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<BiosKey> KeyForCharacter(char c) {
  for (const KeyRow& row : kRows) {
    for (std::string_view keys : {row.plain, row.shifted}) {
      const std::size_t at = keys.find(c);
      if (at != std::string_view::npos) {
        // 'e' and 'E' are both at position 2 of their strings, so both get 0x10 + 2 = 0x12.
        return BiosKey{static_cast<std::uint8_t>(c),
                       static_cast<std::uint8_t>(row.firstScanCode + at)};
      }
    }
  }
  return std::nullopt;
}

std::optional<BiosKey> KeyByName(std::string_view name) {
  // A space is in no row, so it is found only by its name, Space.
  if (name.size() == 1) return KeyForCharacter(name[0]);
  for (const NamedKey& named : kNamedKeys) {
    if (SameIgnoringCase(name, named.name)) return named.key;
  }
  return std::nullopt;
}

}  // namespace host
