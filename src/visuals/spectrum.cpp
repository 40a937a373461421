#include "visuals/spectrum.h"

// Placeholders until the analyser itself is built: the static screen already calls them.
void ResetSpectrum() {}
void LayoutSpectrumPanel() {}
void ForgetSpectrumLayout() {}
