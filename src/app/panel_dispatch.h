#pragma once

// What a click on the main panel does: its buttons run the commands, its display areas switch
// displays. The panel itself only draws and owns its buttons (screens/main_panel.h).

// One clicked button's action per call, tested in a fixed order; no click feeds the open dialog.
void PanelDispatch();
// A click released over a display area switches that display; answers whether it took the
// click. Any click leaves the picture mode.
bool DisplayAreaClick();
