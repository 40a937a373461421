#pragma once

// What the panel's clicks and the picture-mode switch ask of the live displays.

// Erases the five trace areas (plane 0 only); the enabled scopes come back at the next pass.
void ClearScopeTraces();
// Flips `levelLightsOn`; switched off, the bars are put out.
void ToggleLevelLights();
// Switches to the 320 × 200 picture with a black palette and draws it.
void LoadPicture();
