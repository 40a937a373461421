// Stand-ins until the displays that own these operations are in: the switches themselves are
// kept so that the panel behaves as it will.
#include "core/settings.h"
#include "screens/display_switches.h"
#include "visuals/lights.h"

void ClearScopeTraces() {}

void ToggleLevelLights() {
  settings.levelLightsOn = settings.levelLightsOn == 0 ? 1 : 0;
  if (settings.levelLightsOn == 0) ClearLevelLights();
}

void LoadPicture() {}
