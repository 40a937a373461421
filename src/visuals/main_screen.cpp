/*
 * Paints the main screen's fixed parts and keeps the table of drawers through which an open dialog
 * is redrawn. RedrawScreen sets mode, view and palette registers, blackens the DAC and calls
 * DrawStaticScreen, which fills the background first and paints the rest over it. The result stays
 * dark until ShowPanelPalette fades the colours in. The lower area goes to the sample list or, by
 * coreState.openDialog, to a registered drawer.
 */
#include "visuals/main_screen.h"

#include <array>

#include <cstdint>

#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/lcd.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "gfx/vga_registers.h"
#include "gfx/virtual_screen.h"
#include "visuals/lights.h"
#include "visuals/logo.h"
#include "visuals/panel_parts.h"
#include "visuals/spectrum.h"
#include "visuals/status_fields.h"
#include "visuals/status_panel.h"


namespace {

constexpr std::uint8_t kPanelMode = 0x12;
constexpr std::uint8_t kBackground = 4;
constexpr std::uint8_t kLabel = 7;
constexpr std::uint8_t kTitleLabel = 12;
constexpr std::uint8_t kLowLight = 6;
constexpr std::uint8_t kHighLight = 2;
constexpr std::uint8_t kMidLight = 3;
constexpr std::uint8_t kPlane0 = 0x01;
constexpr std::uint8_t kPlane3 = 0x08;
constexpr std::uint8_t kPlanes03 = 0x09;
constexpr std::uint8_t kPlanes13 = 0x0A;

// The whole VirtualScreen in the background colour, through set/reset.
void FillBackground() {
  ResetGraphicsRegisters();
  // With set/reset enabled on all planes the VGA stores this colour whatever byte is written, so
  // one write paints eight pixels.
  vga::SetGraphics(vga::kSetReset, kBackground);
  vga::SetGraphics(vga::kEnableSetReset, vga::kAllPlanes);
  for (std::uint32_t offset = 0; offset < 0xFFFF; ++offset) {
    vga::Write(static_cast<std::uint16_t>(offset), 0xFF);
  }
}

// Unlit level-light columns: red zone (colour 10) on top, colour 8 below.
void DrawLevelLightColumns() {
  constexpr std::uint8_t kColumns[] = {19, 21, 58, 60};
  for (int row = 233; row <= 296; ++row) {
    // The 64 rows match levels 0 to 63, the red zone being levels 43 and up (296 - 43 = 253).
    // Plane 0 stays clear here because DrawLevelBar lights a row by setting that plane alone,
    // turning 10 into 11 and 8 into 9.
    SelectPlanes(row <= 253 ? kPlanes13 : kPlane3);
    for (std::uint8_t column : kColumns) {
      vga::Write(static_cast<std::uint16_t>(VirtualScreen::kBytesPerRow * row + column), 0xFF);
    }
  }
  SelectPlanes(vga::kAllPlanes);
}

std::array<DialogDrawer, 8> dialogDrawers{};

void DrawDialogArea() {
  const std::uint8_t dialog = coreState.openDialog;
  if (dialog == kNoDialog) {
    // With no dialog open the area belongs to the sample list; an open dialog without a registered
    // drawer leaves it in the background colour.
    DrawSampleList();
  } else if (dialog < dialogDrawers.size() && dialogDrawers[dialog] != nullptr) {
    dialogDrawers[dialog]();
  }
}

}  // namespace

void DrawStaticScreen() {
  FillBackground();

  for (int i = 0; i < 4; ++i) {
    DisplayWindow(static_cast<std::int16_t>(4 + 160 * i), 0,
                  static_cast<std::int16_t>(156 + 160 * i), 136, 3);
  }
  for (int voice = 1; voice <= 4; ++voice) {
    // voiceChannel is indexed from voice 1 and gives channels from 1, while voiceEnabled counts
    // from 0.
    const bool on = sequencer.voiceEnabled[voiceChannel[voice] - 1] != 0;
    VoiceLed(static_cast<std::uint8_t>(4 + 20 * (voice - 1)), 145, on);
  }

  DisplayWindow(188, 166, 451, 302, 3);  // master scope
  DisplayWindow(144, 226, 183, 302, 3);  // level lights
  DisplayWindow(456, 226, 495, 302, 3);
  DisplayWindow(522, 183, 629, 304, 3);  // psychedelic lights
  DisplayWindow(10, 183, 117, 304, 3);   // status

  RaisedFrame(0, 490, 404, 515, 2);  // song title
  RaisedFrame(420, 490, 639, 515, 2);
  RaisedFrame(420, 525, 639, 626, 3);  // transport
  RaisedFrame(420, 636, 639, 800, 3);  // button grid

  SelectFont(kFontPanel);
  DrawText(16, 206, "Freq:", kLabel);
  DrawText(16, 238, "Seq:", kLabel);
  DrawText(16, 254, "Pattern:", kLabel);
  DrawText(16, 270, "Note:", kLabel);

  // Plane 3 alone gives the unlit segments, colour 8 on the black interior. Adding plane 0 makes
  // colour 9, so the colons and the 63 over the last two digits appear lit.
  DrawLcdText(9, 204, "88888", kPlane3);
  DrawLcdText(9, 252, "88;88", kPlane3);
  DrawLcdText(11, 252, ":", kPlanes03);
  DrawLcdText(9, 268, "88;88", kPlane3);
  DrawLcdText(11, 268, ":", kPlanes03);
  DrawLcdText(12, 268, "63", kPlane0);

  SelectFont(kFontPanel);
  DrawText(8, 497, "MoD Title:", kTitleLabel);

  DrawLogo();

  SelectFont(kFontRom8x8);
  FillDisc(552, 223, 20, kLowLight);
  FillDisc(598, 223, 20, kHighLight);
  FillDisc(575, 263, 20, kMidLight);

  ForgetSpectrumLayout();
  ResetSpectrum();
  LayoutSpectrumPanel();

  // Has to follow the DisplayWindow calls, whose interior fill would erase the columns.
  DrawLevelLightColumns();

  // Step one erased the running colours; this keeps the field's colour state as it was.
  if (statusPanel.freqRunningShown) {
    statusPanel.freqRunningShown = false;
    ShowFreqRunning();
  }

  MouseSetRange(0, 0, 630, 800);
  MouseSetMickeys(8, 8);

  DrawDialogArea();
}

void RedrawScreen() {
  if (BiosVideoMode() != kPanelMode) SetVideoMode(kPanelMode);
  SetDisplayStart(static_cast<std::uint16_t>(scrollTop));
  // Maps each colour straight to the DAC entry of the same number; the BIOS default does not, and
  // SetDacEntry(6, ...) would then miss the disc drawn in colour 6.
  for (std::uint8_t i = 0; i < 16; ++i) SetPaletteRegister(i, i);
  for (std::uint8_t i = 0; i < 16; ++i) SetDacEntry(i, 0, 0, 0);
  DrawStaticScreen();
  if (!coreState.pictureMode) {
    // The redraw wiped the lit rows, and DrawLevelBar paints only the difference from the level
    // last shown, so the shown levels must return to 0.
    ClearLevelLights();
    DrawSongInfo();
    DrawDeviceName();
  }
  statusPanel.lastRateShown = 0;
  // Decay steps are derived from this credit; what gathered during the redraw would make the
  // displays drop in one jump.
  playback.tickCredit = 0;
}

void ShowPanelPalette() {
  SetBorderColour(kBackground);
  FadeIn(settings.GuiPalette);
}

void SetDialogDrawer(std::uint8_t dialog, DialogDrawer draw) {
  // Numbers beyond the table's eight slots are ignored.
  if (dialog < dialogDrawers.size()) dialogDrawers[dialog] = draw;
}

void ClearDialogArea() {
  FillBox(0, 518, 414, 805, kBackground);
}

void DrawSampleList() {
  ClearDialogArea();
  // Each turn draws one frame on the left and one on the right, 17 rows apart from the next pair:
  // the first spans rows 525 to 540 with its LEDs from row 530.
  for (int i = 1; i <= 16; ++i) {
    const auto top = static_cast<std::int16_t>(17 * i + 508);
    const auto bottom = static_cast<std::int16_t>(17 * i + 523);
    const auto led = static_cast<std::int16_t>(17 * i + 513);
    RaisedFrame(4, top, 200, bottom, 1);
    DrawLed(1, led, false);
    RaisedFrame(204, top, 400, bottom, 1);
    DrawLed(26, led, false);
  }
}
