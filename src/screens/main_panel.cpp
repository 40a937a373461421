#include "screens/main_panel.h"

#include <cstdint>

#include "foundation/core_state.h"
#include "app/file_list.h"
#include "engine/line_in.h"
#include "app/program.h"
#include "foundation/settings.h"
#include "app/transport_commands.h"
#include "engine/mixer.h"
#include "engine/sequencer.h"
#include "engine/sound_card.h"
#include "gfx/fonts.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "gfx/virtual_screen.h"
#include "pc/program_interface.h"
#include "screens/message_boxes.h"
#include "visuals/lights.h"
#include "visuals/panel_parts.h"
#include "visuals/scopes.h"
#include "visuals/spectrum.h"

Button quitButton;
Button helpButton;
std::array<Button, 4> voiceButtons;
Button loadModButton;
Button loadFliButton;
Button mixerButton;
Button adcButton;
Button playDeviceButton;
Button configButton;
Button bigPsycoButton;
Button shellButton;
Button playButton;
Button pauseButton;
Button stopButton;
Button previousFileButton;
Button previousPatternButton;
Button nextPatternButton;
Button nextFileButton;

namespace {

// The glyph captions: code page 437 shapes of the 8-pixel ROM font.
constexpr char kPlayGlyph[] = "\x10";       // a right-pointing triangle
constexpr char kPauseGlyph[] = "\xB3\xB3";  // two bars
constexpr char kStopGlyph[] = "\xDB";       // a full block
constexpr char kPreviousFileGlyph[] = "\xB3\x11\x11";
constexpr char kPreviousPatternGlyph[] = "\x11\x11";
constexpr char kNextPatternGlyph[] = "\x10\x10";
constexpr char kNextFileGlyph[] = "\x10\x10\xB3";

constexpr std::uint16_t kDialogAreaTop = 330;
// A wait for the engine's next mixing pass that never ends means the engine stopped.
constexpr int kPassWaitLimit = 65'536;

// The five dialogs' numbers in `openDialog`.
constexpr std::uint8_t kHelpDialog = 1;
constexpr std::uint8_t kMixerDialog = 2;
constexpr std::uint8_t kConfigDialog = 4;
constexpr std::uint8_t kPlayDeviceDialog = 5;

// A display area; a click counts only strictly inside its bounds.
struct Area {
  std::uint16_t x1, y1, x2, y2;
};
constexpr Area kScopeAreas[4] = {
    {4, 0, 156, 136}, {164, 0, 316, 136}, {324, 0, 476, 136}, {484, 0, 636, 136}};
constexpr Area kMasterScopeArea{188, 166, 451, 302};
constexpr Area kMonoSpectrumArea{61, 336, 579, 479};
constexpr Area kStereoSpectrumAreas[2] = {{5, 334, 267, 479}, {373, 334, 635, 479}};
constexpr Area kLevelLightAreas[2] = {{144, 226, 183, 302}, {456, 226, 495, 302}};
constexpr Area kLightsArea{522, 183, 629, 304};

bool StereoSpectrumLayout() {
  return settings.fftMethod == 4 || settings.fftMethod == 5;
}

bool Inside(const Area& area) {
  return MouseInside(area.x1, area.y1, area.x2, area.y2);
}

void Flip(std::uint8_t& flag) {
  flag = flag == 0 ? 1 : 0;
}

void CreateGlyphButton(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                       const char* glyphs, Button& button) {
  CreateStyledButton(x1, y1, x2, y2, glyphs, 0, kFontRom8x8, 1, 1, button);
}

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

bool InsideSpectrum() {
  if (!StereoSpectrumLayout()) return Inside(kMonoSpectrumArea);
  return Inside(kStereoSpectrumAreas[0]) || Inside(kStereoSpectrumAreas[1]);
}

// Waits for the engine's next mixing pass after the one seen last.
void WaitForNextPass(std::uint8_t& seen) {
  for (int i = 0; i < kPassWaitLimit && passToggle == seen; ++i) pc::Halt();
  seen = passToggle;
}

void GiveBack(Button& panelButton) {
  EnableButton(panelButton);
  UnlatchButton(panelButton);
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

void CreateOtherPanelButtons() {
  CreateButton(53, 140, 113, 156, "Voice 1", 1, voiceButtons[0]);
  CreateButton(213, 140, 273, 156, "Voice 2", 1, voiceButtons[1]);
  CreateButton(373, 140, 433, 156, "Voice 3", 1, voiceButtons[2]);
  CreateButton(533, 140, 593, 156, "Voice 4", 1, voiceButtons[3]);
  CreateButton(435, 652, 525, 677, "Load MoD", 1, loadModButton);
  CreateButton(540, 652, 625, 677, "Load FLi", 1, loadFliButton);
  CreateButton(435, 687, 525, 712, "SB MiXeR", 1, mixerButton);
  CreateButton(540, 687, 625, 712, "ADC Mode", soundCard.present ? 1 : 0, adcButton);
  CreateButton(435, 722, 525, 747, "Play Device", 1, playDeviceButton);
  CreateButton(540, 722, 625, 747, "Config", 1, configButton);
  CreateButton(435, 757, 525, 782, "Big Psyco", 1, bigPsycoButton);
  CreateButton(540, 757, 625, 782, "OS Shell", 1, shellButton);
  CreateGlyphButton(430, 535, 497, 575, kPlayGlyph, playButton);
  CreateGlyphButton(497, 535, 564, 575, kPauseGlyph, pauseButton);
  CreateGlyphButton(564, 535, 630, 575, kStopGlyph, stopButton);
  CreateGlyphButton(430, 575, 480, 615, kPreviousFileGlyph, previousFileButton);
  CreateGlyphButton(480, 575, 530, 615, kPreviousPatternGlyph, previousPatternButton);
  CreateGlyphButton(530, 575, 580, 615, kNextPatternGlyph, nextPatternButton);
  CreateGlyphButton(580, 575, 630, 615, kNextFileGlyph, nextFileButton);
}

void PanelDispatch() {
  if (ButtonClicked(stopButton)) return Stop();
  // A click on Play while the song plays is taken and changes nothing; the tests go on.
  if (ButtonClicked(playButton) && !playing) return Play();
  if (ButtonClicked(pauseButton)) return Pause();
  if (ButtonClicked(nextPatternButton)) return NextPattern();
  if (ButtonClicked(previousPatternButton)) return PreviousPattern();
  if (ButtonClicked(nextFileButton)) return NextFile();
  if (ButtonClicked(previousFileButton)) return PreviousFile();
  for (std::uint8_t voice = 1; voice <= 4; ++voice) {
    if (ButtonClicked(voiceButtons[voice - 1])) return ToggleVoice(voice);
  }
  // The file selector, the shell, the dialogs, the line input and the picture answer their
  // buttons as they arrive; until then a click on one is taken and does nothing.
  if (ButtonClicked(loadModButton)) return;
  if (ButtonClicked(loadFliButton)) return MessageBox(kNoFunctionText);
  if (ButtonClicked(quitButton)) return Quit();
  if (ButtonClicked(shellButton)) return;
  if (ButtonClicked(playDeviceButton)) return;
  if (ButtonClicked(mixerButton)) return;
  if (ButtonClicked(helpButton)) return;
  if (ButtonClicked(configButton)) return;
  if (ButtonClicked(adcButton)) return;
  if (ButtonClicked(bigPsycoButton)) return;
  // No panel button: the open dialog's own controls are handled here once dialogs exist.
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
    SetDacEntry(6, 15, 0, 0);
    SetDacEntry(2, 15, 15, 0);
    SetDacEntry(3, 0, 15, 0);
  }
  // Any click leaves the picture; the areas above were tested where the hidden cursor rests.
  if (coreState.pictureMode) TogglePictureMode();
  return taken;
}

void ScrollToDialogArea() {
  if (scrollTop >= 320) return;
  MouseHide();
  WaitVerticalRetrace();
  std::uint8_t seen = passToggle;
  bool firstStep = true;
  for (int row = scrollTop + 1; row <= kDialogAreaTop;) {
    SetDisplayStart(static_cast<std::uint16_t>(row));
    if (playing) {
      // Five rows a mixing pass keep the scroll in step with the displays.
      if (!firstStep) WaitForNextPass(seen);
      seen = passToggle;
      row += 5;
    } else {
      WaitVerticalRetrace();
      row += 1;
    }
    firstStep = false;
  }
  SetDisplayStart(kDialogAreaTop);
  scrollTop = kDialogAreaTop;
  MouseShow();
}

void CloseDialog() {
  MouseHide();
  // Each dialog's own buttons are removed here as the dialogs arrive.
  switch (coreState.openDialog) {
    case kHelpDialog:
      GiveBack(helpButton);
      break;
    case kMixerDialog:
      GiveBack(mixerButton);
      break;
    case kConfigDialog:
      GiveBack(configButton);
      break;
    case kPlayDeviceDialog:
      GiveBack(playDeviceButton);
      break;
    default:
      break;
  }
  MouseShow();
}

void RefreshFileButtons() {
  if (coreState.pictureMode) return;
  if (fileList.count != 0 && fileList.current != 1) {
    EnableButton(previousFileButton);
  } else {
    DisableButton(previousFileButton);
  }
  if (fileList.current == fileList.count) {
    DisableButton(nextFileButton);
  } else {
    EnableButton(nextFileButton);
  }
  if (!playing) UnlatchButton(playButton);
}

void EnableTransport() {
  EnableButton(playButton);
  EnableButton(pauseButton);
  EnableButton(stopButton);
  EnableButton(previousPatternButton);
  EnableButton(nextPatternButton);
}

void DisableTransport() {
  DisableButton(playButton);
  DisableButton(pauseButton);
  DisableButton(stopButton);
  DisableButton(previousPatternButton);
  DisableButton(nextPatternButton);
}

void MatchTransportToState() {
  const std::int8_t transport = coreState.moduleLoaded ? 1 : 0;
  for (Button* button :
       {&playButton, &pauseButton, &stopButton, &previousPatternButton, &nextPatternButton}) {
    button->enabledLevel = transport;
  }
  previousFileButton.enabledLevel = fileList.count != 0 && fileList.current != 1 ? 1 : 0;
  nextFileButton.enabledLevel = fileList.current != fileList.count ? 1 : 0;
  playButton.latched = playing;
  pauseButton.latched = coreState.paused;
  adcButton.latched = lineInMode;
}

void ShowVoiceLeds() {
  for (std::uint8_t voice = 1; voice <= 4; ++voice) {
    DrawLed(VoiceLedColumn(voice), kVoiceLedRow,
            sequencer.voiceEnabled[voiceChannel[voice] - 1] != 0);
  }
}
