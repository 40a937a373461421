/*
 * Holds the command line's names for play devices and for taps, and replaces a chosen device that
 * the machine's card cannot serve. The two name lists are separate: one gives the device a program
 * starts on, the other the streams a render can record, and a name such as "sb" stands in both.
 * Lookups are exact and mind upper and lower case.
 */
#include "host/command_line/play_options.h"

#include <algorithm>
#include <iterator>

#include "engine/device_table.h"
#include "foundation/settings.h"

namespace host {

namespace {

// Parsing and the list of names in help and errors both read this table, so a new row shows up in
// each, in this order.
constexpr std::pair<std::string_view, std::uint8_t> kDeviceNames[] = {
    {"sb", SoundBlaster},        {"sb20", SoundBlaster20},
    {"sbpro", SoundBlasterPro},  {"sb16mono", Sb16Mono},
    {"sb16stereo", Sb16Stereo},  {"lpt", LptDac},
    {"lptstereo", LptStereoDac}, {"stereoinone", StereoInOne},
    {"speaker", PcSpeaker},      {"adlib", Adlib},
    {"sblpt", SbPlusLptDac},
};

// As the machine's devices name their taps (a test holds the two together).
constexpr std::string_view kTapNames[] = {"lpt1", "lpt2", "stereoinone", "speaker", "fm", "sb"};

}  // namespace

std::string TapNames() {
  std::string names;
  for (const std::string_view name : kTapNames) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

bool IsTapName(std::string_view name) {
  return std::find(std::begin(kTapNames), std::end(kTapNames), name) != std::end(kTapNames);
}

std::optional<std::uint8_t> ParsePlayDevice(std::string_view name) {
  for (const auto& [known, device] : kDeviceNames) {
    if (known == name) return device;
  }
  return std::nullopt;
}

std::string PlayDeviceNames() {
  std::string names;
  for (const auto& [known, device] : kDeviceNames) {
    if (!names.empty()) names += ", ";
    names += known;
  }
  return names;
}

void RefuseUnavailableDevice(SoundOptions& options, std::ostream& errors) {
  // Without a choice there is nothing to refuse, and the device stays unset.
  if (!options.device || DeviceAllowed(*options.device)) return;
  SayDeviceRefused(*options.device, errors);
  // Replaces the choice itself, so later readers of the options see the speaker; rate and taps are
  // kept.
  options.device = PcSpeaker;
}

// Only writes the message; the caller has to make the switch to the speaker that it announces.
void SayDeviceRefused(std::uint8_t device, std::ostream& errors) {
  errors << "ondascope: the machine's card cannot serve \"" << DeviceEntry(device).dialogText
         << "\" (see --card); playing on the PC speaker instead\n";
}

}  // namespace host
