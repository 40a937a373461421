/*
 * Turns a mouse click into a command or a display switch. PanelDispatch tries the buttons in a
 * fixed order and, when none of them returns, hands over to the open dialog's handler;
 * DisplayAreaClick tests the click against fixed rectangles and flips the matching setting. The
 * main loop runs PanelDispatch alone while the mouse button is held; at the release it asks
 * DisplayAreaClick first and runs PanelDispatch only if that answers false.
 */
#include "app/panel_dispatch.h"

#include <cstdint>

#include "app/configuration.h"
#include "app/line_in_command.h"
#include "app/program.h"
#include "app/selector_loading.h"
#include "app/shell.h"
#include "app/transport_commands.h"
#include "engine/line_in.h"
#include "engine/mixer.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "screens/configuration_dialog.h"
#include "screens/dialog_parts.h"
#include "screens/help_viewer.h"
#include "screens/main_panel.h"
#include "screens/message_boxes.h"
#include "screens/mixer_dialog.h"
#include "screens/play_device_dialog.h"
#include "visuals/lights.h"
#include "visuals/scopes.h"
#include "visuals/spectrum.h"
#include "visuals/status_fields.h"

namespace {

// A display area; a click counts only strictly inside its bounds.
struct Area {
  std::uint16_t x1, y1, x2, y2;
};
// The index is also the one into `settings.scopeOn`. The boxes repeat every 160 pixels, and the
// gaps between them, such as x 156 to 164, belong to none.
constexpr Area kScopeAreas[4] = {
    {4, 0, 156, 136}, {164, 0, 316, 136}, {324, 0, 476, 136}, {484, 0, 636, 136}};
constexpr Area kMasterScopeArea{188, 166, 451, 302};
constexpr Area kMonoSpectrumArea{61, 336, 579, 479};
// Tested instead of the mono box while StereoSpectrumLayout() holds: x = 320 hits the mono box but
// falls between these two (267 to 373).
constexpr Area kStereoSpectrumAreas[2] = {{5, 334, 267, 479}, {373, 334, 635, 479}};
constexpr Area kLevelLightAreas[2] = {{144, 226, 183, 302}, {456, 226, 495, 302}};
// Overlaps none of the areas above, so a click here leaves `taken` false and goes on to
// PanelDispatch.
constexpr Area kLightsArea{522, 183, 629, 304};

bool Inside(const Area& area) {
  return MouseInside(area.x1, area.y1, area.x2, area.y2);
}

// Any non-zero value counts as on and becomes 0, so the flag is 0 or 1 afterwards.
void Flip(std::uint8_t& flag) {
  flag = flag == 0 ? 1 : 0;
}

// Flips the setting only; the caller clears the traces. False lets it go on to the spectrum and
// the level lights.
bool SwitchScope() {
  for (std::size_t i = 0; i < 4; ++i) {
    if (!Inside(kScopeAreas[i])) continue;
    Flip(settings.scopeOn[i]);
    return true;
  }
  if (!Inside(kMasterScopeArea)) return false;
  Flip(settings.masterScopeOn);
  return true;
}

// The song's times follow the tempo commands: counted anew, the total shown anew.
void RecountSongTimes() {
  if (!coreState.moduleLoaded) return;
  ScanSong();
  // The new times are counted even over the picture; only the drawing is left out.
  if (coreState.pictureMode) return;
  MouseHide();
  DrawSongInfo();
  MouseShow();
}

void ConfigurationRequest(ConfigRequest request) {
  switch (request) {
    case ConfigRequest::kSave:
      return SaveConfiguration();
    case ConfigRequest::kSongTiming:
      return RecountSongTimes();
    default:
      return;
  }
}

bool InsideSpectrum() {
  if (!StereoSpectrumLayout()) return Inside(kMonoSpectrumArea);
  return Inside(kStereoSpectrumAreas[0]) || Inside(kStereoSpectrumAreas[1]);
}

}  // namespace

void PanelDispatch() {
  if (ButtonClicked(stopButton)) return Stop();
  // A click on Play while the song plays is taken and changes nothing; the tests go on.
  if (ButtonClicked(playButton) && !playing) return Play();
  if (ButtonClicked(pauseButton)) return Pause();
  if (ButtonClicked(nextPatternButton)) return NextPattern();
  if (ButtonClicked(previousPatternButton)) return PreviousPattern();
  if (ButtonClicked(nextFileButton)) return NextFile();
  if (ButtonClicked(previousFileButton)) return PreviousFile();
  // Voices count from 1, the button array from 0: voice 3 tests voiceButtons[2] and calls
  // ToggleVoice(3).
  for (std::uint8_t voice = 1; voice <= 4; ++voice) {
    if (ButtonClicked(voiceButtons[voice - 1])) return ToggleVoice(voice);
  }
  if (ButtonClicked(loadModButton)) return LoadFromSelector();
  if (ButtonClicked(loadFliButton)) return MessageBox(kNoFunctionText);
  if (ButtonClicked(quitButton)) return Quit();
  if (ButtonClicked(shellButton)) return OpenShell();
  if (ButtonClicked(playDeviceButton)) {
    // `openDialog` names one dialog at a time, so the old one is closed before the next opens.
    CloseDialog();
    return OpenPlayDevice();
  }
  if (ButtonClicked(mixerButton)) {
    CloseDialog();
    return OpenMixer();
  }
  if (ButtonClicked(helpButton)) return OpenHelp();
  if (ButtonClicked(configButton)) {
    CloseDialog();
    return OpenConfiguration();
  }
  if (ButtonClicked(adcButton)) return ToggleLineIn();
  if (ButtonClicked(bigPsycoButton)) return TogglePictureMode();
  // No panel button: the open dialog's own controls.
  switch (coreState.openDialog) {
    case kHelpDialog:
      return HelpHandler();
    case kMixerDialog:
      return MixerHandler();
    case kPlayDeviceDialog:
      return PlayDeviceHandler();
    case kConfigDialog:
      return ConfigurationRequest(ConfigurationHandler());
    default:
      return;
  }
}

bool DisplayAreaClick() {
  bool taken = false;
  if (SwitchScope()) {
    MouseHide();
    ClearScopeTraces();
    MouseShow();
    taken = true;
  } else if (InsideSpectrum()) {
    Flip(settings.spectrumOn);
    ResetSpectrum();
    MouseHide();
    LayoutSpectrumPanel();
    MouseShow();
    taken = true;
  } else if (Inside(kLevelLightAreas[0]) || Inside(kLevelLightAreas[1])) {
    MouseHide();
    ToggleLevelLights();
    MouseShow();
    taken = true;
  }
  // The lights share the click with the panel.
  if (Inside(kLightsArea)) {
    Flip(settings.lightsOn);
    // These three entries get the same values whether the lights were just switched on or off.
    SetDacEntry(6, 15, 0, 0);
    SetDacEntry(2, 15, 15, 0);
    SetDacEntry(3, 0, 15, 0);
  }
  // Any click leaves the picture; the areas above were tested where the hidden cursor rests.
  if (coreState.pictureMode) TogglePictureMode();
  return taken;
}
