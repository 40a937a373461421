#pragma once

// The main panel: its buttons. The dialog area that the dialogs share is theirs
// (screens/dialog_parts.h); what a click does is the application's business
// (app/panel_dispatch.h).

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

// The message of "Load FLi", which has no function.
inline constexpr char kNoFunctionText[] = "    Geez, I can't help with this one, sorry buddy!     ";

// Each voice button has an LED to its left, lit while the voice's channel is enabled.
constexpr std::int16_t kVoiceLedRow = 145;
constexpr std::uint8_t VoiceLedColumn(std::uint8_t voice) {
  return static_cast<std::uint8_t>(4 + 20 * (voice - 1));
}

// Where "Quit" and "Help" stand: at the panel's edges beside a mono spectrum, in the middle
// gap of a stereo one.
struct QuitHelpPlaces {
  ButtonPlace quit, help;
};
constexpr QuitHelpPlaces kMonoQuitHelp{{1, 390, 51, 410}, {589, 390, 639, 410}};
constexpr QuitHelpPlaces kStereoQuitHelp{{295, 380, 345, 400}, {295, 410, 345, 430}};
constexpr const QuitHelpPlaces& QuitHelpPlacesFor(bool stereoLayout) {
  return stereoLayout ? kStereoQuitHelp : kMonoQuitHelp;
}
// Methods 4 and 5 lay the spectrum out as two panels.
bool StereoSpectrumLayout();

// When the panel is built, before any button exists: the button toolkit, the panel font, and
// the panel's button colours and style.
void PanelStartup();
// "Quit" and "Help" exist before the screen is first drawn; from then on the spectrum's layout
// asks the panel to move them.
void CreateQuitAndHelpButtons();
// Every other panel button, once the screen is drawn: the transport starts disabled, "ADC
// Mode" enabled only when a Sound Blaster was found.
void CreateOtherPanelButtons();

// Play, Pause, Stop and the two pattern buttons.
void EnableTransport();
void DisableTransport();
// The four voice LEDs from the engine's enable flags.
void ShowVoiceLeds();
