#pragma once

#include <filesystem>

#include "host/machine_setup.h"

namespace host {

// Runs the whole program on a machine in offline time until it ends; answers its exit code.
// Without a window to take keys from, Esc is pressed as soon as the program waits for input.
// With a `screenshot` path, what the card shows at the end is saved there as a PNG.
int RunHeadless(const MachineSetup& setup, const std::filesystem::path& screenshot = {});

}  // namespace host
