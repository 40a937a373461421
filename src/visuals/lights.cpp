#include "visuals/lights.h"

// Placeholder until the lights themselves are built: the screen redraw already calls it.
void ClearLevelLights() {}
