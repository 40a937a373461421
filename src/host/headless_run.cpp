/*
 * Runs the program without a user at the keyboard, then saves the machine's screen if a path is
 * given.
 */
#include "host/headless_run.h"

#include <iostream>

#include "core/program.h"
#include "host/png_writer.h"
#include "pc/keyboard.h"

namespace host {

int RunHeadless(const MachineSetup& setup, const std::filesystem::path& screenshot) {
  auto machine = MakeMachine(setup);
  // Queued before Run, so the key is already waiting when the program starts.
  machine->keyboard().Push(0x1B, pc::scan::kEsc);
  // Stays 1 if the machine gets stuck; the screenshot is still tried then.
  int exitCode = 1;
  try {
    exitCode = machine->Run(ProgramMain);
  } catch (const pc::MachineStuck& stuck) {
    std::cerr << "ondascope: the machine stopped: " << stuck.reason << '\n';
  }
  std::string error;
  if (!screenshot.empty() && !SaveScreenPng(*machine, screenshot, &error)) {
    std::cerr << "ondascope: no screenshot: " << error << '\n';
    return 1;
  }
  return exitCode;
}

}  // namespace host
