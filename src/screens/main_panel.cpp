#include "screens/main_panel.h"

#include "core/program.h"
#include "core/settings.h"
#include "gfx/fonts.h"

Button quitButton;
Button helpButton;

namespace {

// Where "Quit" and "Help" sit beside the spectrum of a mono method, and in the middle gap of
// a stereo one (methods 4 and 5).
bool StereoSpectrumLayout() {
  return settings.fftMethod == 4 || settings.fftMethod == 5;
}

}  // namespace

void PanelStartup() {
  InitButtons();
  RegisterFont(kFontPanel, PanelFont.data());
  SetButtonFaceColour(4);
  SetButtonShadowColour(5);
  SetButtonHighlightColour(7);
  SetButtonBorderColour(5);
  SetButtonTextColour(12);
  SetButtonLatchedTextColour(11);
  SetDefaultButtonStyle(1, 1, kFontPanel);
}

void CreateQuitAndHelpButtons() {
  if (StereoSpectrumLayout()) {
    CreateButton(295, 380, 345, 400, "Quit", 1, quitButton);
    CreateButton(295, 410, 345, 430, "Help", 1, helpButton);
  } else {
    CreateButton(1, 390, 51, 410, "Quit", 1, quitButton);
    CreateButton(589, 390, 639, 410, "Help", 1, helpButton);
  }
}

void PanelDispatch() {
  // The transport, voice, loading and dialog buttons come before "Quit" with the rest of the
  // panel; "Help" opens its viewer after "Quit".
  if (ButtonClicked(quitButton)) Quit();
}
