/*
 * Detects a second copy of the program by a marker in an interrupt vector. ResidentCheck saves the
 * old vector before overwriting it, and RestoreResidentVector writes it back once, guarded by
 * markerPlaced.
 */
#include <cstdint>

#include "foundation/resident.h"
#include "foundation/services.h"
#include "pc/program_interface.h"

namespace {
pc::FarPtr savedResidentVector;
bool markerPlaced = false;
// A vector takes four bytes, offset word first, so 81h lies at 204h in segment 0.
constexpr std::uint16_t kVectorOffset = kResidentVector * 4;
}  // namespace

void ResidentCheck() {
  markerPlaced = false;
  if (pc::PeekWord(0, kVectorOffset) == kResidentMarkerWord &&
      pc::PeekWord(0, kVectorOffset + 2) == kResidentMarkerWord) {
    WriteLine();
    WriteLine("Ondascope is already installed.");
    WriteLine("Type EXIT to go back to Ondascope.");
    WriteLine();
    // No restore step is registered yet, so ending here leaves the running copy's mark in place.
    EndProgram(0);
  }
  savedResidentVector = GetInterruptVector(kResidentVector);
  pc::PokeWord(0, kVectorOffset, kResidentMarkerWord);
  pc::PokeWord(0, kVectorOffset + 2, kResidentMarkerWord);
  markerPlaced = true;
  AddExitStep(RestoreResidentVector);
}

void RestoreResidentVector() {
  if (!markerPlaced) return;
  pc::PokeWord(0, kVectorOffset, savedResidentVector.offset);
  pc::PokeWord(0, kVectorOffset + 2, savedResidentVector.segment);
  // Given back once: the exit steps come after the program's own give-back at its end.
  markerPlaced = false;
}
