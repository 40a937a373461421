#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// The `PlayDevice` a command-line name stands for: sb, sb20, sbpro, sb16mono, sb16stereo, lpt,
// lptstereo, stereoinone, speaker, adlib, sblpt.
std::optional<std::uint8_t> ParsePlayDevice(std::string_view name);
std::string PlayDeviceNames();

// The devices' own streams a render can tap (--tap), by name; "sb" is the card's, when there is
// one.
std::string TapNames();
bool IsTapName(std::string_view name);

// What the command line asks of the sound: the device and rate the program starts on, and the
// devices' own streams to record.
struct SoundOptions {
  std::optional<std::uint8_t> device;
  std::optional<std::uint16_t> rate;
  std::vector<std::pair<std::string, std::filesystem::path>> taps;  // tap name, WAV file
};

// A device that the card found by detection cannot serve is refused as the Play Device dialog
// refuses it, with a word on `errors`, and the program's start device (the PC speaker) plays
// instead. Call it once detection has run.
void RefuseUnavailableDevice(SoundOptions& options, std::ostream& errors);
void SayDeviceRefused(std::uint8_t device, std::ostream& errors);

}  // namespace host
