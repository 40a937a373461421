#pragma once

// The spectrum analyser's panel below the master oscilloscope.

// Zeroes the bar targets and levels, the peaks and their timers, and the first 64 bins.
void ResetSpectrum();
// Draws the panel's frames and unlit grid for the current method and clears the lit bars; the
// stereo layout moves the "Quit" and "Help" buttons into its middle gap.
void LayoutSpectrumPanel();
// After a full redraw no layout is on the screen any more: the next layout draws everything.
void ForgetSpectrumLayout();
