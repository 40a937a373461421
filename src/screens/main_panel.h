#pragma once

// The main panel: its buttons, the dispatch of their clicks, the display areas that switch
// displays on a click, and the dialog area that the dialogs share.

#include <array>
#include <cstdint>

#include "widgets/buttons.h"

extern Button quitButton;
extern Button helpButton;
extern std::array<Button, 4> voiceButtons;  // voice 1..4
extern Button loadModButton;
extern Button loadFliButton;
extern Button mixerButton;
extern Button adcButton;
extern Button playDeviceButton;
extern Button configButton;
extern Button bigPsycoButton;
extern Button shellButton;
// The transport.
extern Button playButton;
extern Button pauseButton;
extern Button stopButton;
extern Button previousFileButton;
extern Button previousPatternButton;
extern Button nextPatternButton;
extern Button nextFileButton;

// The message of "Load FLi" (and of the configuration's "Save"): neither has a function.
inline constexpr char kNoFunctionText[] = "    Geez, I can't help with this one, sorry buddy!     ";

// Each voice button has an LED to its left, lit while the voice's channel is enabled.
constexpr std::int16_t kVoiceLedRow = 145;
constexpr std::uint8_t VoiceLedColumn(std::uint8_t voice) {
  return static_cast<std::uint8_t>(4 + 20 * (voice - 1));
}

// When the panel is built, before any button exists: the button toolkit, the panel font, and
// the panel's button colours and style.
void PanelStartup();
// "Quit" and "Help" exist before the screen is first drawn; the spectrum panel's layout moves
// them between the panel's edges and its middle gap.
void CreateQuitAndHelpButtons();
// Every other panel button, once the screen is drawn: the transport starts disabled, "ADC
// Mode" enabled only when a Sound Blaster was found.
void CreateOtherPanelButtons();

// One clicked button's action per call, tested in a fixed order; no click feeds the open dialog.
void PanelDispatch();
// A click released over a display area switches that display; answers whether it took the
// click. Any click leaves the picture mode.
bool DisplayAreaClick();

// Scrolls the view down to the dialog area, in step with the music while it plays.
void ScrollToDialogArea();
// Gives the open dialog's panel button back and removes the dialog's own buttons; the caller
// sets `openDialog`.
void CloseDialog();
// Previous and next file as the file list's position allows; Play unlatched when nothing plays.
void RefreshFileButtons();
// Play, Pause, Stop and the two pattern buttons.
void EnableTransport();
void DisableTransport();
// Over the picture, loads and file steps leave the buttons alone: their drawing would land on
// the picture, and a button disabled there would come back enabled with EnableAllButtons. On
// the way back the transport, the file buttons and the latches are set to what holds (no
// drawing: RedrawAllButtons follows), so that Play cannot start a module that is not there.
void MatchTransportToState();
// The four voice LEDs from the engine's enable flags.
void ShowVoiceLeds();
