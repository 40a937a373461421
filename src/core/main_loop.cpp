#include "core/core_state.h"
#include "core/keyboard_commands.h"
#include "core/program.h"
#include "core/resident.h"
#include "core/services.h"
#include "pc/program_interface.h"

namespace {
// The display pass paces the loop by waiting for the engine's next block; until the displays
// exist the loop waits for the machine's next event instead.
void DisplayPass() {
  pc::Halt();
}
}  // namespace

void MainLoop() {
  do {
    DisplayPass();
    HandleKeyboard();
  } while (!coreState.quitRequested);
}

void LeaveProgram() {
  SetVideoMode(3);
  for (const char* line : kExitText) WriteLine(line);
  RestoreResidentVector();
}

void Quit() {
  coreState.quitRequested = true;
  LeaveProgram();
}
