#pragma once

// The fixed picture of the main screen: display windows, the status window's labels and unlit
// digits, the frames of the lower half, the voice LEDs, the title graphic and the sample list.

#include <array>
#include <cstdint>

// How a redraw of the whole screen shows the open dialog, by `openDialog`: the screen that owns
// a dialog sets its entry when the dialog opens (an empty entry leaves the area as it is).
using DialogFace = void (*)();
extern std::array<DialogFace, 6> dialogFaces;

// Rebuilds the whole screen (mode, view, palette registers) with every DAC colour black; the
// caller shows it with ShowPanelPalette.
void RedrawScreen();
// Everything that does not depend on the song.
void DrawStaticScreen();
// Border colour, then the panel palette faded in from black.
void ShowPanelPalette();
// The area below the panel buttons that the dialogs and the sample list share.
void ClearDialogArea();
// The 32 sample-name frames with unlit LEDs.
void DrawSampleList();
