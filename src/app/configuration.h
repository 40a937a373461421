#pragma once

// The configuration file beside the program file, and the settings' start.

#include <cstdint>

#include "foundation/short_string.h"

// Start-up: every default, the program base and the configuration file's name; then the
// Sound Blaster detection (which may stop the program: engine/card_detect.h).
void InitConfiguration();
// Takes the palette and the other saved settings from the configuration file, as far as it is
// sound; silent otherwise.
void ReadConfiguration();
// "Save": the settings into the configuration file; a message box says how it went.
void SaveConfiguration();
// That box's text for the DOS error of the write (0: saved).
ShortString SaveResultText(std::uint16_t dosError);
