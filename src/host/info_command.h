#pragma once

#include <ostream>

#include "app/program.h"
#include "host/machine_setup.h"

namespace host {

// Loads the file through the program's loader on a fresh machine and prints what it found as
// one JSON object (a file that cannot be opened is also named on `errors`); its timing is the
// song's as it plays with `options`. Answers the process exit code: 0 whenever the JSON was
// printed.
int RunInfo(const MachineSetup& setup, const OptionRequest& options, std::ostream& out,
            std::ostream& errors);

}  // namespace host
