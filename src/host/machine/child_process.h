#pragma once

#include <filesystem>

#include "pc/dos/host_program.h"

namespace host {

// The command-line option that makes a run a second copy of the program, started by the
// machine's DOS of another run; its word is the encoded handoff.
inline constexpr char kDosChildOption[] = "--dos-child";

// Starts the program file `executable` for a machine whose DOS runs it: a host process of the
// same executable, run offline without window or sound, its text screen read through a pipe.
// Other host files are no programs the machine can run (null).
pc::HostProgramLauncher ProgramLauncher(std::filesystem::path executable);

}  // namespace host
