#include "host/runs/headless_run.h"

#include "host/offline/script_player.h"

namespace host {

int RunHeadless(const MachineSetup& setup, const std::filesystem::path& screenshot) {
  // A script that is only its implicit quit.
  std::vector<ScriptCommand> commands;
  if (!setup.mouse) {
    ScriptCommand enter;
    enter.kind = ScriptCommand::Kind::kKey;
    enter.key = *KeyByName("Enter");
    commands.push_back(enter);
  }
  ScriptRunOptions options;
  options.finalScreenshot = screenshot;
  return RunScript(setup, commands, options);
}

}  // namespace host
