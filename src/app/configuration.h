#pragma once

// The configuration file beside the program file, and the settings' start.

// Start-up: every default, the program base and the configuration file's name; then the
// Sound Blaster detection (which may stop the program: engine/card_detect.h).
void InitConfiguration();
// Takes the palette from the configuration file when its header is right; silent otherwise.
void ReadConfiguration();
