#pragma once

#include <filesystem>

#include "host/machine/machine_setup.h"

namespace host {

// The run of `--screenshot`, and of a second copy that another run's DOS started: the whole
// program on a machine in offline time until it ends; answers its exit code.
// Without a window to take keys from, Esc is pressed at once (after the Return that the
// missing-mouse message asks for, when there is no mouse). With a `screenshot` path, the last
// screen the program showed before it left is saved there as a PNG.
int RunHeadless(const MachineSetup& setup, const std::filesystem::path& screenshot = {});

}  // namespace host
