#pragma once

// What a click on the main panel does: its buttons run the commands, its display areas switch
// displays. The panel itself only draws and owns its buttons (screens/main_panel.h).

// One clicked button's action per call, tested in a fixed order; no click feeds the open dialog.
void PanelDispatch();
// A click released over a display area switches that display; answers whether it took the
// click. Any click leaves the picture mode.
bool DisplayAreaClick();
// Previous and next file as the file list's position allows; Play unlatched when nothing plays.
void RefreshFileButtons();
// Over the picture, loads and file steps leave the buttons alone: their drawing would land on
// the picture, and a button disabled there would come back enabled with EnableAllButtons. On
// the way back the transport, the file buttons and the latches are set to what holds (no
// drawing: RedrawAllButtons follows), so that Play cannot start a module that is not there.
void MatchTransportToState();
