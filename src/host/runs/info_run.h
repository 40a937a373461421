#pragma once

#include <ostream>

#include "app/program.h"
#include "host/machine/machine_setup.h"

namespace host {

// Loads each file argument in turn through the program's loader on a fresh machine and prints
// what it found as one JSON object a line, in the order given (the JSON holds the loader's
// `loadError`; a file that was no whole module is also told on `errors`). Answers the process
// exit code: that of the worst file (a file that cannot be opened, one that holds no module, a
// module that loaded with an error), 0 when every file loaded whole. The timing is each song's
// as it plays with `options`.
int RunInfo(const MachineSetup& setup, const OptionRequest& options, std::ostream& out,
            std::ostream& errors);

}  // namespace host
