#pragma once

// The level lights beside the master oscilloscope.

// Puts every level light out (the columns show their unlit colours).
void ClearLevelLights();
