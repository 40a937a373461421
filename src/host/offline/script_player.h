#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "host/machine/machine_setup.h"
#include "host/offline/script_parser.h"

namespace host {

struct ScriptRunOptions {
  // The last screen the program showed before it began to leave (what shows at the end when it
  // never did), saved as a PNG.
  std::filesystem::path finalScreenshot;
  // For whatever records the machine's output over the whole run (the speakers): `prepare`
  // sees the machine before the program starts; `timeAdvanced` sees it each time the program
  // waits and time is about to jump on from `now`, and once more when the run is over.
  std::function<void(pc::Machine&)> prepare;
  std::function<void(pc::Machine&, pc::TimeNs now)> timeAdvanced;
  // Once the run is over, after the last `timeAdvanced` and while the machine still exists.
  std::function<void(pc::Machine&)> finished;
  // Asked each time the program waits; once it answers true the run quits as `quit` does.
  // With it, the run does not quit by itself after the last command.
  std::function<bool()> quitWhen;
};

// Runs the program in offline time with the commands as host input at their machine times:
// keys into the BIOS keyboard buffer, the mouse through its driver, screenshots. `quit` is Esc,
// as closing the window is; a script without it quits after its last command. Answers the
// program's exit code, or 1 when a screenshot failed or the program did not end.
int RunScript(const MachineSetup& setup, const std::vector<ScriptCommand>& commands,
              const ScriptRunOptions& options = {});

}  // namespace host
