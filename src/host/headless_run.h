#pragma once

#include "host/machine_setup.h"

namespace host {

// Runs the whole program on a machine in offline time until it ends; answers its exit code.
// Without a window to take keys from, Esc is pressed as soon as the program waits for input.
int RunHeadless(const MachineSetup& setup);

}  // namespace host
