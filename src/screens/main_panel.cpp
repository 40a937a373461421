/*
 * Defines the main panel's button objects and builds, moves, enables and disables them.
 * PanelStartup has to run first, because the CreateButton calls name no font or colours and lean
 * on the defaults it sets. CreateQuitAndHelpButtons then places its pair by the current spectrum
 * method and leaves a hook for moving them later; CreateOtherPanelButtons adds the rest.
 * ShowVoiceLeds touches no button and draws straight from the sequencer's flags.
 */
#include "screens/main_panel.h"

#include <cstdint>

#include "engine/sequencer.h"
#include "engine/sound_card.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "gfx/virtual_screen.h"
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
// B3h is a vertical bar and 11h a left-pointing triangle; the bar sets the file captions apart
// from the pattern ones.
constexpr char kPreviousFileGlyph[] = "\xB3\x11\x11";
constexpr char kPreviousPatternGlyph[] = "\x11\x11";
constexpr char kNextPatternGlyph[] = "\x10\x10";
constexpr char kNextFileGlyph[] = "\x10\x10\xB3";

// The 0 after the caption creates the button disabled; font and style are given here because the
// default is the panel font, not the ROM font that these codes need.
void CreateGlyphButton(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                       const char* glyphs, Button& button) {
  CreateStyledButton(x1, y1, x2, y2, glyphs, 0, kFontRom8x8, 1, 1, button);
}

}  // namespace

bool StereoSpectrumLayout() {
  return settings.fftMethod == 4 || settings.fftMethod == 5;
}

namespace {
// The layout comes as an argument instead of being read from the settings, so the caller decides
// which places apply. Both buttons must already exist.
void MoveQuitAndHelp(bool stereoLayout) {
  const QuitHelpPlaces& places = QuitHelpPlacesFor(stereoLayout);
  MoveButton(places.quit.x1, places.quit.y1, places.quit.x2, places.quit.y2, quitButton);
  MoveButton(places.help.x1, places.help.y1, places.help.x2, places.help.y2, helpButton);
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
  // Names the font registered above as the default, so the registration has to stay ahead of the
  // first button created.
  SetDefaultButtonStyle(1, 1, kFontPanel);
}

void CreateQuitAndHelpButtons() {
  const QuitHelpPlaces& places = QuitHelpPlacesFor(StereoSpectrumLayout());
  CreateButton(places.quit.x1, places.quit.y1, places.quit.x2, places.quit.y2, "Quit", 1,
               quitButton);
  CreateButton(places.help.x1, places.help.y1, places.help.x2, places.help.y2, "Help", 1,
               helpButton);
  // Installed last, so that a call through the hook finds both buttons created.
  moveQuitAndHelp = MoveQuitAndHelp;
}

void CreateOtherPanelButtons() {
  CreateButton(53, 140, 113, 156, "Voice 1", 1, voiceButtons[0]);
  CreateButton(213, 140, 273, 156, "Voice 2", 1, voiceButtons[1]);
  CreateButton(373, 140, 433, 156, "Voice 3", 1, voiceButtons[2]);
  CreateButton(533, 140, 593, 156, "Voice 4", 1, voiceButtons[3]);
  CreateButton(435, 652, 525, 677, "Load MoD", 1, loadModButton);
  CreateButton(540, 652, 625, 677, "Load FLi", 1, loadFliButton);
  CreateButton(435, 687, 525, 712, "SB MiXeR", 1, mixerButton);
  // The argument after the caption is the enabled state: 0 without a card leaves the button
  // visible but disabled.
  CreateButton(540, 687, 625, 712, "ADC Mode", soundCard.present ? 1 : 0, adcButton);
  CreateButton(435, 722, 525, 747, "Play Device", 1, playDeviceButton);
  CreateButton(540, 722, 625, 747, "Config", 1, configButton);
  CreateButton(435, 757, 525, 782, "Big Psyco", 1, bigPsycoButton);
  CreateButton(540, 757, 625, 782, "OS Shell", 1, shellButton);
  // Neighbours share their edges and both rows span x 430 to 630: three buttons of 67, 67 and 66
  // pixels above, four of 50 below.
  CreateGlyphButton(430, 535, 497, 575, kPlayGlyph, playButton);
  CreateGlyphButton(497, 535, 564, 575, kPauseGlyph, pauseButton);
  CreateGlyphButton(564, 535, 630, 575, kStopGlyph, stopButton);
  CreateGlyphButton(430, 575, 480, 615, kPreviousFileGlyph, previousFileButton);
  CreateGlyphButton(480, 575, 530, 615, kPreviousPatternGlyph, previousPatternButton);
  CreateGlyphButton(530, 575, 580, 615, kNextPatternGlyph, nextPatternButton);
  CreateGlyphButton(580, 575, 630, 615, kNextFileGlyph, nextFileButton);
}

// The two file buttons are not included here or in DisableTransport, so their state does not
// follow the transport's.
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

void ShowVoiceLeds() {
  for (std::uint8_t voice = 1; voice <= 4; ++voice) {
    DrawLed(VoiceLedColumn(voice), kVoiceLedRow,
            sequencer.voiceEnabled[voiceChannel[voice] - 1] != 0);
  }
}
