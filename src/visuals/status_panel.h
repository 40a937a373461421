#pragma once

// Start-up defaults of the status panel, the default palette among them.
void InitStatusPanel();
// Loads the default panel colours into the settings.
void SetDefaultPalette();
