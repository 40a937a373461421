#pragma once

// "ADC Mode": line-in sampling on or off from the panel, and its end when music starts.

// Stops the sampling, or pauses the music and starts it; "ADC Mode" latched while it runs.
void ToggleLineIn();
// The sampling stops and "ADC Mode" is given back.
void StopSampling();
// Before a start: a latched Pause is given back and line-in sampling ends (`paused` stays).
void EndPauseAndSampling();
