#pragma once

#include <ostream>

#include "host/machine_setup.h"

namespace host {

// Loads the file through the program's loader on a fresh machine and prints what it found as
// one JSON object (a file that cannot be opened is also named on `errors`). Answers the process
// exit code: 0 whenever the JSON was printed.
int RunInfo(const MachineSetup& setup, std::ostream& out, std::ostream& errors);

}  // namespace host
