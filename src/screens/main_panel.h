#pragma once

// The main panel: its buttons and the dispatch of their clicks.

#include "widgets/buttons.h"

extern Button quitButton;
extern Button helpButton;

// When the panel is built, before any button exists: the button toolkit, the panel font, and
// the panel's button colours and style.
void PanelStartup();
// "Quit" and "Help" exist before the screen is first drawn; the spectrum panel's layout moves
// them between the panel's edges and its middle gap.
void CreateQuitAndHelpButtons();
// One clicked button's action per call.
void PanelDispatch();
