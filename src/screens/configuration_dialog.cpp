/*
 * Draws the four-tab Configuration dialog and turns clicks on it into changes of the shared
 * settings. Opening draws the frame and the tab last shown, then creates the buttons; after that
 * each handler call deals with one button or passes control to the shown tab. Drawing turns
 * settings into widget positions and the controls turn them back, so the two formulas for a
 * setting must match, and list items must keep the same numbers in both. Saving and recounting the
 * song's times are only reported to the caller.
 */
#include "screens/configuration_dialog.h"

#include <algorithm>

#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "screens/dialog_parts.h"
#include "screens/main_panel.h"
#include "visuals/main_screen.h"
#include "visuals/spectrum.h"

ConfigurationDialog configurationDialog;

namespace {

using S = std::int16_t;

constexpr std::uint8_t kTextColour = 12;
constexpr std::uint8_t kListColour = 7;
constexpr std::uint8_t kContentBackground = 4;
constexpr std::array<const char*, 4> kTabCaptions{"Palette", "Spectrum", "Psyco", "Misc"};
// Entries 4..14 that the grid offers in its cells 2..10 (cells 0 and 1 show entries 0 and 1).
constexpr std::array<std::uint8_t, 9> kOfferedEntries{4, 5, 7, 8, 9, 10, 11, 12, 14};

void Text(S x, S y, const char* text) {
  SelectFont(kFontPanel);
  DrawText(x, y, text, kTextColour);
}

// A slider position from a formula that may leave the slider's range.
std::uint16_t Position(int value, std::uint16_t length) {
  return static_cast<std::uint16_t>(std::clamp(value, 0, static_cast<int>(length)));
}

void DrawPaletteTab(ConfigurationDialog& d) {
  const PaletteEntry& entry = settings.GuiPalette[d.paletteEntry % settings.GuiPalette.size()];
  LabelledSlider(d.colour[0], 140, 675, "Red", Position(entry.red, dialogSliderHeight));
  LabelledSlider(d.colour[1], 240, 675, "Grn.", Position(entry.green, dialogSliderHeight));
  LabelledSlider(d.colour[2], 340, 675, "Blue", Position(entry.blue, dialogSliderHeight));
  BevelBox(135, 575, 371, 624, 7, 5);
  // The grid works in cells, not palette entries: entry 7 is third in the offered list, so cell 4
  // is marked.
  CreateColourGrid(PaletteCell(d.paletteEntry), 143, 587, 11, 1, 20, 25, 0, 15, d.cells);
}

void DrawSpectrumTab(ConfigurationDialog& d) {
  Text(175, 562, "Spectrum Analyser options:");
  Text(150, 600, "FFT method:");
  CreateChoiceList(settings.fftMethod, 240, 585,
                   "Mono, 128-64\\Mono, 64-32\\Mono, 128-32\\Stereo, 64-32\\Stereo, 128-32",
                   kListColour, d.methods);
  Text(138, 655, "Bars speed:");
  // These two sliders use positions 0 to 31, one for each step of 8 in the setting. The height is
  // shared with the other sliders, so it is put back straight after.
  dialogSliderHeight = 31;
  // Runs against the setting: a peak hold of 248 gives (256 - 248) / 8 - 1 = 0 and a hold of 0
  // gives 31. SpectrumControls reverses this with 248 - 8 * position.
  LabelledSlider(d.slow, 135, 705, "Slw.",
                 Position((256 - settings.peakHold) / 8 - 1, dialogSliderHeight));
  LabelledSlider(d.bar, 195, 705, "Bar", Position(settings.barSpeed / 8 - 8, dialogSliderHeight));
  dialogSliderHeight = kDialogSliderHeight;
  CheckSet checked{};
  if (settings.logScale != 0) checked[0] |= 1 << 1;
  CreateCheckList(checked, 250, 690, "Log. scale", kListColour, d.logScale);
}

// A raised frame around a sunken one: the inner bevel swaps the two edge colours. For x from 135
// to 185 the fill covers 145 to 175.
void Patch(S x1, S y1, S x2, S y2, std::uint8_t colour) {
  BevelBox(x1, y1, x2, y2, 7, 5);
  BevelBox(static_cast<S>(x1 + 9), static_cast<S>(y1 + 9), static_cast<S>(x2 - 9),
           static_cast<S>(y2 - 9), 5, 7);
  FillBox(static_cast<S>(x1 + 10), static_cast<S>(y1 + 10), static_cast<S>(x2 - 10),
          static_cast<S>(y2 - 10), colour);
}

void DrawPsycoTab(ConfigurationDialog& d) {
  Text(165, 562, "Psichedelic lights calibration:");
  Patch(135, 590, 185, 630, 6);
  Patch(228, 590, 278, 630, 3);
  Patch(323, 590, 373, 630, 2);
  const std::array<std::uint16_t, 3> x{147, 240, 335};
  const std::array<const char*, 3> captions{"Low", "Mid", "High"};
  for (std::size_t i = 0; i < 3; ++i) {
    // One slider step is 1024 of gain: 20480 stands at position 20, and a remainder is dropped.
    LabelledSlider(d.gains[i], x[i], 675, captions[i],
                   Position(settings.lightGain[i] / 1024, dialogSliderHeight));
  }
}

// Both lists of the Misc tab.
constexpr std::uint8_t kMiscLineHeight = 16;

void DrawMiscTab(ConfigurationDialog& d) {
  Text(185, 562, "Miscellaneous options:");
  // The line height is shared drawing state, so the value found here is kept and restored at the
  // end.
  const std::uint8_t fontHeight = graphicsState.fontHeight;
  graphicsState.fontHeight = kMiscLineHeight;
  CheckSet checked{};
  if (settings.loopSong != 0) checked[0] |= 1 << 1;
  if (settings.backwardJumps != 0) checked[0] |= 1 << 2;
  if (settings.stereoMixing != 0) checked[0] |= 1 << 3;
  if (settings.tempoCommands != 0) checked[0] |= 1 << 4;
  // Four options: the lists sit a little closer to fit the tab.
  CreateCheckList(checked, 140, 587,
                  "Loop MoD\\Allow backward jumps\\Stereo mixing\\Tempo commands", kListColour,
                  d.options);
  Text(140, 672, "Defective MoD loading:");
  // Selecting the font for the caption set the line height back to the font's own.
  graphicsState.fontHeight = kMiscLineHeight;
  // Choices count from 1 and the policy from 0: policy 2 selects the third line, "Ask".
  CreateChoiceList(static_cast<std::uint8_t>(settings.defectivePolicy + 1), 140, 692,
                   "Skip always\\Load always\\Ask", kListColour, d.policy);
  graphicsState.fontHeight = fontHeight;
}

// Everything but the buttons: what a redraw of the screen repeats.
void DrawConfiguration() {
  DrawDialogFrame("Configuration", 170);
  BevelBox(15, 555, 110, 760, 5, 7);
  BevelBox(120, 555, 389, 760, 5, 7);
  DrawConfigTab();
}

void ShowPaletteEntry(std::uint8_t entry) {
  const PaletteEntry& colour = settings.GuiPalette[entry];
  SetDacEntry(entry, colour.red, colour.green, colour.blue);
}

void PaletteControls(ConfigurationDialog& d) {
  if (ColourGridClicked(d.cells) && ColourGridValue(d.cells) != d.paletteEntry) {
    d.paletteEntry = ColourGridValue(d.cells);
    const PaletteEntry& entry = settings.GuiPalette[d.paletteEntry % settings.GuiPalette.size()];
    MouseHide();
    SetSliderValue(entry.red, d.colour[0]);
    SetSliderValue(entry.green, d.colour[1]);
    SetSliderValue(entry.blue, d.colour[2]);
    MouseShow();
    // The sliders now hold the new entry's colour; they are read back only from the next call on.
    return;
  }
  for (Slider& slider : d.colour) DragSlider(slider);
  const std::uint8_t index = d.paletteEntry % settings.GuiPalette.size();
  PaletteEntry& entry = settings.GuiPalette[index];
  // Written on every call that gets here, dragged or not, so the sliders must already match the
  // chosen entry or its colour would be overwritten.
  entry.red = static_cast<std::uint8_t>(SliderValue(d.colour[0]));
  entry.green = static_cast<std::uint8_t>(SliderValue(d.colour[1]));
  entry.blue = static_cast<std::uint8_t>(SliderValue(d.colour[2]));
  ShowPaletteEntry(index);
  // The cursor's outline and body keep one colour whatever lies under them.
  if (index == 12 || index == 14) {
    // Entry 12 is copied to 13 and entry 14 to 15; the offered list holds neither copy, so they
    // change along with their partners.
    settings.GuiPalette[index + 1] = entry;
    ShowPaletteEntry(static_cast<std::uint8_t>(index + 1));
  }
}

void SpectrumControls(ConfigurationDialog& d) {
  if (ChoiceListClicked(d.methods)) {
    settings.fftMethod = GetChoice(d.methods);
    MouseHide();
    LayoutSpectrumPanel();
    ResetSpectrum();
    MouseShow();
    return;
  }
  if (CheckListClicked(d.logScale)) {
    CheckSet bits{};
    CheckListBits(bits, d.logScale);
    settings.logScale = Checked(bits, 1) ? 1 : 0;
    return;
  }
  DragSlider(d.slow);
  DragSlider(d.bar);
  settings.peakHold = static_cast<std::uint8_t>(248 - 8 * SliderValue(d.slow));
  // Position 24 would give 64 + 192 = 256, one more than a byte holds, so the sum is capped at
  // 255.
  settings.barSpeed = static_cast<std::uint8_t>(std::min(255, 64 + 8 * SliderValue(d.bar)));
}

void PsycoControls(ConfigurationDialog& d) {
  for (std::size_t i = 0; i < d.gains.size(); ++i) {
    DragSlider(d.gains[i]);
    // Position 63 gives 64512, which still fits 16 bits; 64 would wrap to 0, so the positions must
    // not pass 63.
    settings.lightGain[i] = static_cast<std::uint16_t>(SliderValue(d.gains[i]) * 1024);
  }
}

ConfigRequest MiscControls(ConfigurationDialog& d) {
  if (CheckListClicked(d.options)) {
    CheckSet bits{};
    CheckListBits(bits, d.options);
    settings.loopSong = Checked(bits, 1) ? 1 : 0;
    settings.backwardJumps = Checked(bits, 2) ? 1 : 0;
    settings.stereoMixing = Checked(bits, 3) ? 1 : 0;
    const std::uint8_t tempoCommands = Checked(bits, 4) ? 1 : 0;
    // Compared before it is stored: a click on another option must not make the program recount
    // the song's times.
    if (tempoCommands == settings.tempoCommands) return ConfigRequest::kNone;
    settings.tempoCommands = tempoCommands;
    return ConfigRequest::kSongTiming;
  }
  if (ChoiceListClicked(d.policy)) {
    settings.defectivePolicy = static_cast<std::uint8_t>(GetChoice(d.policy) - 1);
  }
  return ConfigRequest::kNone;
}

void SelectTab(ConfigurationDialog& d, std::uint8_t tab) {
  // The old tab's button is released while configTab still names it; the new number must be in
  // place before DrawConfigTab, which reads it.
  UnlatchButton(d.tabs[d.configTab % d.tabs.size()]);
  EnableButton(d.tabs[d.configTab % d.tabs.size()]);
  d.configTab = tab;
  LatchButton(d.tabs[tab]);
  DisableButton(d.tabs[tab]);
  DrawConfigTab();
}

}  // namespace

// The result is the place in the offered list plus 2: entry 14 is at index 8, so it has cell 10.
// Entries 0 and 1 fall through as their own cells. An entry without a cell also comes back as its
// own number, which need not be a cell of its colour: cell 2 shows entry 4.
std::uint8_t PaletteCell(std::uint8_t entry) {
  for (std::uint8_t i = 0; i < kOfferedEntries.size(); ++i) {
    if (kOfferedEntries[i] == entry) return static_cast<std::uint8_t>(i + 2);
  }
  return entry;
}

void InitConfigurationDialog() {
  configurationDialog = ConfigurationDialog{};
  RegisterDialog(kConfigDialog, configButton, RemoveConfigurationButtons);
  // Must agree with PaletteCell, which maps the other way, from entry to cell.
  for (std::uint8_t i = 0; i < kOfferedEntries.size(); ++i) cellColour[i + 2] = kOfferedEntries[i];
  SetDialogDrawer(kConfigDialog, DrawConfiguration);
}

void DrawConfigTab() {
  ConfigurationDialog& d = configurationDialog;
  MouseHide();
  FillBox(122, 557, 388, 759, kContentBackground);
  switch (d.configTab) {
    case kPaletteTab:
      DrawPaletteTab(d);
      break;
    case kSpectrumTab:
      DrawSpectrumTab(d);
      break;
    case kPsycoTab:
      DrawPsycoTab(d);
      break;
    default:
      DrawMiscTab(d);
      break;
  }
  MouseShow();
}

void OpenConfiguration() {
  ConfigurationDialog& d = configurationDialog;
  MouseHide();
  DrawConfiguration();
  MouseShow();
  coreState.openDialog = kConfigDialog;
  LatchButton(configButton);
  DisableButton(configButton);
  CreateButtonAt(kConfigOkPlace, "Ok", d.ok);
  CreateButtonAt(kConfigSavePlace, "Save", d.save);
  for (std::size_t i = 0; i < d.tabs.size(); ++i) {
    CreateButtonAt(kConfigTabPlaces[i], kTabCaptions[i], d.tabs[i]);
  }
  const std::uint8_t tab = d.configTab % d.tabs.size();
  LatchButton(d.tabs[tab]);
  DisableButton(d.tabs[tab]);
}

ConfigRequest ConfigurationHandler() {
  ConfigurationDialog& d = configurationDialog;
  if (ButtonClicked(d.ok)) {
    MouseHide();
    // FinishDialog releases the panel button but leaves the dialog's own buttons alone, so they
    // are removed here.
    RemoveConfigurationButtons();
    FinishDialog(configButton);
    MouseShow();
    return ConfigRequest::kNone;
  }
  // The dialog stays open; only the request goes back to the caller.
  if (ButtonClicked(d.save)) return ConfigRequest::kSave;
  for (std::uint8_t tab = 0; tab < d.tabs.size(); ++tab) {
    if (ButtonClicked(d.tabs[tab])) {
      SelectTab(d, tab);
      return ConfigRequest::kNone;
    }
  }
  switch (d.configTab) {
    case kPaletteTab:
      PaletteControls(d);
      break;
    case kSpectrumTab:
      SpectrumControls(d);
      break;
    case kPsycoTab:
      PsycoControls(d);
      break;
    default:
      return MiscControls(d);
  }
  return ConfigRequest::kNone;
}

// Serves both ways out: "Ok" calls it directly, and CloseDialog through the pointer registered at
// start-up.
void RemoveConfigurationButtons() {
  ConfigurationDialog& d = configurationDialog;
  RemoveButton(d.ok);
  RemoveButton(d.save);
  for (Button& tab : d.tabs) RemoveButton(tab);
}
