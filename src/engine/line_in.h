#pragma once

// The card's line-in sampling as the transport commands see it: whether it runs, and its stop.

extern bool lineInMode;
// Ends the sampling and gives the card back to playback.
void StopLineIn();
