#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

// What a program started from this machine inherits when it runs as a host process of its own
// (a second machine): the marks in vectors that hold no code, the environment, the current
// drive and each drive's folder, and its command line's words. Passed as one line of text.
struct ChildHandoff {
  std::vector<std::pair<std::uint8_t, std::uint32_t>> vectors;
  std::vector<std::string> environment;
  std::uint8_t currentDrive = 2;
  std::vector<std::string> directories;  // from A: on, without the drive and the leading "\"
  std::vector<std::string> arguments;

  std::string Encode() const;
  // Null when the text is not one that Encode wrote.
  static std::optional<ChildHandoff> Decode(std::string_view text);
};

}  // namespace pc
