#pragma once

// One refresh of every live display from the newest sound, once per main-loop pass.

#include <cstdint>

// Waits for the engine's next mixing pass (while a module plays), takes its frames into the
// ScopeBuffer and draws the oscilloscopes, level lights, spectrum, psychedelic lights and
// status fields from them.
void displayPass();

// The spectrum's step alone: this pass's frames, the transform, the bars. What keeps the
// spectrum moving while a modal window holds the main loop.
void SpectrumPass();
