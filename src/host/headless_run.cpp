#include "host/headless_run.h"

#include <iostream>

#include "core/program.h"
#include "pc/keyboard.h"

namespace host {

int RunHeadless(const MachineSetup& setup) {
  auto machine = MakeMachine(setup);
  machine->keyboard().Push(0x1B, pc::scan::kEsc);
  try {
    return machine->Run(ProgramMain);
  } catch (const pc::MachineStuck& stuck) {
    std::cerr << "ondascope: the machine stopped: " << stuck.reason << '\n';
    return 1;
  }
}

}  // namespace host
