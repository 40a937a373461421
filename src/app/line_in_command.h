#pragma once

// "ADC Mode": line-in sampling on or off from the panel.

// Stops the sampling, or pauses the music and starts it; "ADC Mode" latched while it runs.
void ToggleLineIn();
