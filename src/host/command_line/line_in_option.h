#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/machine/machine_setup.h"

namespace host {

// `--line-in`: what is plugged into the card's line input.
struct LineInChoice {
  enum class Kind { kNone, kFile, kCapture };
  Kind kind = Kind::kNone;
  std::filesystem::path file;
  std::string device;  // capture: the recording device's name, empty for the default
};
// "none", "capture", "capture:NAME" or a sound file's path. Fails with the reason.
std::optional<LineInChoice> ParseLineIn(std::string_view text, std::string& error);

// Parses `--line-in` into the machine's setup, opening a file at once; false with a word on
// `errors` when the option or the file is bad.
bool ApplyLineIn(std::string_view text, MachineSetup& setup, std::ostream& errors);

}  // namespace host
