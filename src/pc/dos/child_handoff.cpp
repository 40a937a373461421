/*
 * Turns a handoff into one line of text and back, so that it can cross from one process to
 * another. Encoding writes the drive first, then each list in its own order. Decoding cuts the
 * text at the dots, appends each field to the list its key names, and answers null at the first
 * field it can't read. The position of an entry is carried by field order alone, so both
 * directions must keep to it.
 */
#include "pc/dos/child_handoff.h"

#include <charconv>

namespace pc {

namespace {

// Fields are "KEY:HEX" joined by '.', each text as hexadecimal bytes, so that no character of a
// path or a value can end a field early.
std::string Hex(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// Null for an odd length or a pair that isn't two hex digits. The pointer test catches "4G", where
// from_chars stops after one digit without an error.
std::optional<std::string> Unhex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (ec != std::errc{} || ptr != hex.data() + i + 2) return std::nullopt;
    out += static_cast<char>(value);
  }
  return out;
}

std::optional<std::uint32_t> Number(std::string_view hex) {
  std::uint32_t value = 0;
  // A value over 32 bits is an error for from_chars, so FFFFFFFF is the largest accepted.
  const auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (ec != std::errc{} || ptr != hex.data() + hex.size() || hex.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::string ChildHandoff::Encode() const {
  std::string out = "drive:" + Hex(std::string(1, static_cast<char>(currentDrive)));
  char buffer[16];
  for (const auto& [vector, value] : vectors) {
    // Vector 60h holding 1234h becomes ".v60:1234". to_chars writes no terminator, so the text is
    // bounded by the returned pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    out += ".v" + Hex(std::string(1, static_cast<char>(vector))) + ":" + std::string(buffer, end);
  }
  for (const std::string& entry : environment) out += ".env:" + Hex(entry);
  for (const std::string& directory : directories) out += ".dir:" + Hex(directory);
  for (const std::string& argument : arguments) out += ".arg:" + Hex(argument);
  return out;
}

std::optional<ChildHandoff> ChildHandoff::Decode(std::string_view text) {
  ChildHandoff handoff;
  bool sawDrive = false;
  while (!text.empty()) {
    const std::size_t end = text.find('.');
    const std::string_view field = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = field.substr(0, colon);
    const std::string_view value = field.substr(colon + 1);
    // Two digits after the "v" make Unhex yield exactly one byte, so index 0 below exists.
    if (key.size() == 3 && key[0] == 'v') {
      const auto vector = Unhex(key.substr(1));
      const auto raw = Number(value);
      if (!vector || !raw) return std::nullopt;
      handoff.vectors.emplace_back(static_cast<std::uint8_t>((*vector)[0]), *raw);
      continue;
    }
    const auto decoded = Unhex(value);
    if (!decoded) return std::nullopt;
    if (key == "drive" && decoded->size() == 1) {
      handoff.currentDrive = static_cast<std::uint8_t>((*decoded)[0]);
      sawDrive = true;
    } else if (key == "env") {
      handoff.environment.push_back(*decoded);
    } else if (key == "dir") {
      handoff.directories.push_back(*decoded);
    } else if (key == "arg") {
      handoff.arguments.push_back(*decoded);
    } else {
      return std::nullopt;
    }
  }
  // An empty text has no fields and ends here too.
  if (!sawDrive) return std::nullopt;
  return handoff;
}

}  // namespace pc
