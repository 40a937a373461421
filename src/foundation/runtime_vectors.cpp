#include "foundation/runtime_vectors.h"

#include "foundation/services.h"
#include "pc/program_interface.h"

bool checkBreak = true;
bool breakPressed = false;

namespace {

constexpr std::size_t kCount = std::size(kRuntimeVectors);
pc::FarPtr saved[kCount];
bool taken[kCount] = {};

void DivideError() {
  WriteLine("Runtime error 200: division by zero.");
  EndProgram(200);
}
// The console layer looks at the flag when Ctrl-Break may end the program.
void CtrlBreak() {
  breakPressed = true;
}
// DOS's Ctrl-C check is answered by the Ctrl-Break flag alone.
void CtrlC() {}
// A critical error fails the call; the caller sees the error code.
void CriticalError() {}

void Take(std::size_t index, pc::InterruptHandler handler) {
  saved[index] = GetInterruptVector(kRuntimeVectors[index]);
  SetInterruptHandler(kRuntimeVectors[index], handler);
  taken[index] = true;
  AddExitStep(RestoreRuntimeVectors);
}

}  // namespace

void TakeOverRuntimeVectors() {
  Take(0, DivideError);
  Take(2, CtrlC);
  Take(3, CriticalError);
}

void InstallBreakHandler() {
  checkBreak = true;
  breakPressed = false;
  Take(1, CtrlBreak);
}

void SwapVectors() {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (!taken[i]) continue;
    const pc::FarPtr installed = GetInterruptVector(kRuntimeVectors[i]);
    SetInterruptVector(kRuntimeVectors[i], saved[i]);
    saved[i] = installed;
  }
}

void RestoreRuntimeVectors() {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (!taken[i]) continue;
    SetInterruptVector(kRuntimeVectors[i], saved[i]);
    taken[i] = false;
  }
}
