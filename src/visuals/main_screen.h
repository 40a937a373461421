#pragma once

// The fixed picture of the main screen: display windows, the status window's labels and unlit
// digits, the frames of the lower half, the voice LEDs, the title graphic and the sample list.

#include <cstdint>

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

// How an open dialog draws itself when the whole screen is drawn again: drawing only, its
// buttons come back with RedrawAllButtons. Each dialog registers its own at start-up.
using DialogDrawer = void (*)();
void SetDialogDrawer(std::uint8_t dialog, DialogDrawer draw);
