#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/child_handoff.h"
#include "pc/machine.h"
#include "pc/sound/blaster/line_input.h"

namespace host {

struct MachineSetup {
  std::filesystem::path executable;  // the program file
  // What the machine's DOS reads as the program file (a stand-in image, the help pages, the
  // picture and their trailer); empty: the executable as it lies on the host.
  std::span<const std::uint8_t> programFile;
  std::vector<std::string> fileArguments;  // host paths, as the user typed them
  std::size_t poolBytes = 16u << 20;
  bool quiet = false;  // keep the text screen off standard output
  // What sits on LPT1: a plain DAC, the Stereo-In-One, or whichever the program drives.
  pc::Lpt1Attachment lpt1 = pc::Lpt1Attachment::kAuto;
  bool mouse = true;            // a mouse driver is loaded
  pc::SoundBlasterConfig card;  // `--card`: the Sound Blaster in a slot, or none
  // The CPU cost model on, with a processor's costs, and this cost for mixing one frame of one
  // channel (over the processor's).
  std::optional<pc::CpuCosts> cpuCosts;
  std::optional<pc::TimeNs> mixFrameCost;
  // `--line-in`: a file plugged into the card's line input, or the host's recording device
  // (the window plugs that in; its name, empty for the default).
  std::shared_ptr<pc::LineInput> lineIn;
  std::optional<std::string> captureDevice;
  // A second copy started by another run's DOS: what it inherits from there (its vectors'
  // marks, environment, current drive and folders, arguments) replaces the defaults.
  std::optional<pc::ChildHandoff> handoff;
  // NAME=VALUE changes to the DOS environment (an empty value removes the name).
  std::vector<std::string> environment;
};

// A machine as the program expects to find it: drives A: and B: without disks, C: the host's
// root, D: the home folder, the current directory the host's, the program file presented as
// ONDASCOP.EXE beside its configuration file (its folder on the PATH, and run by the machine's
// DOS as a second copy of the program), and file arguments turned into DOS paths.
std::unique_ptr<pc::Machine> MakeMachine(const MachineSetup& setup);

// Where the configuration file of a program in `programFolder` is kept when the user cannot
// write that folder: $XDG_CONFIG_HOME/ondascope/ondascope.cfg (~/.config without it). Nothing
// when the folder is writable, or when there is no home to keep it in.
std::optional<std::filesystem::path> ConfigurationElsewhere(
    const std::filesystem::path& programFolder);

// What a second copy inherits, put into its machine.
void ApplyHandoff(pc::Machine& machine, const pc::ChildHandoff& handoff);

// "dac", "stereoinone" or "auto", as an option names what sits on LPT1.
std::optional<pc::Lpt1Attachment> ParseLpt1Attachment(std::string_view name);

// The program file's DOS name, whatever the executable is called on the host.
inline constexpr char kProgramDosStem[] = "ONDASCOP";

}  // namespace host
