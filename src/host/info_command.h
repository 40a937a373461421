#pragma once

#include <ostream>

#include "host/machine_setup.h"

namespace host {

// Loads the file through the program's loader on a fresh machine and prints what it found as
// one JSON object. Answers the process exit code.
int RunInfo(const MachineSetup& setup, std::ostream& out);

}  // namespace host
