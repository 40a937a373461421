#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "host/machine/machine_setup.h"
#include "host/offline/recorded_run.h"
#include "host/offline/script_parser.h"
#include "host/offline/script_player.h"

namespace host {

// `--script`: the program in offline time driven by a script file (script_player.h). A file
// that cannot be read or a malformed line is reported on standard error before anything runs,
// with exit code 2.
int RunScriptFile(const MachineSetup& setup, const std::filesystem::path& script,
                  const ScriptRunOptions& options = {});

// The same with the speakers recorded into `recordings.wav` from the program's start to the end
// of the run, the taps beside them, and the screen with the speakers into `recordings.video`.
// The duration is the script's. Answers the run's exit code, or 1 when a file cannot be written.
int RunScriptRecording(const MachineSetup& setup, const std::filesystem::path& script,
                       ScriptRunOptions options, const Recordings& recordings);

// A script file's commands, read once (it may be a pipe); a file that cannot be read or a
// malformed line is reported on standard error, and the answer is empty.
std::optional<std::vector<ScriptCommand>> LoadScript(const std::filesystem::path& script);
// The machine time of the last command, or 0.
pc::TimeNs ScriptLength(const std::vector<ScriptCommand>& commands);

}  // namespace host
