#pragma once

// The Configuration dialog: the panel palette, the spectrum analyser, the psychedelic lights
// and the engine's options on four tabs, every change live at once. "Save" and a change of the
// song's timing are asked of the program, which knows the file and the song.

#include <array>
#include <cstdint>

#include "widgets/buttons.h"
#include "widgets/choice_lists.h"
#include "widgets/slider.h"

enum ConfigTab : std::uint8_t { kPaletteTab = 0, kSpectrumTab = 1, kPsycoTab = 2, kMiscTab = 3 };

struct ConfigurationDialog {
  std::uint8_t configTab = kPaletteTab;  // kept between openings
  std::uint8_t paletteEntry = 1;         // likewise
  Button ok;
  Button save;
  std::array<Button, 4> tabs;
  // Palette.
  std::array<Slider, 3> colour;  // red, green, blue
  ColourGrid cells;
  // Spectrum.
  ChoiceList methods;
  Slider slow;  // peak hold
  Slider bar;   // bar speed
  CheckList logScale;
  // Psyco.
  std::array<Slider, 3> gains;  // low, middle, high
  // Misc.
  CheckList options;
  ChoiceList policy;
};

extern ConfigurationDialog configurationDialog;

constexpr ButtonPlace kConfigOkPlace{25, 770, 100, 790};
constexpr ButtonPlace kConfigSavePlace{303, 770, 378, 790};
constexpr std::array<ButtonPlace, 4> kConfigTabPlaces{
    {{25, 565, 100, 585}, {25, 620, 100, 640}, {25, 675, 100, 695}, {25, 730, 100, 750}}};

// The grid cell of a palette entry: entries 2, 3, 6, 13 and 15 have none of their own.
std::uint8_t PaletteCell(std::uint8_t entry);

// Start-up: first tab, entry 1, the grid's colours, the dialog's redraw.
void InitConfigurationDialog();
void OpenConfiguration();
// What a click asks of the program beyond the settings it has changed.
enum class ConfigRequest : std::uint8_t {
  kNone,
  kSave,        // "Save"
  kSongTiming,  // tempo commands on or off: the song's times are counted anew
};

// One action per call: "Ok", "Save", a tab, or the shown tab's controls.
ConfigRequest ConfigurationHandler();
void DrawConfigTab();
// Its buttons out of the list, for CloseDialog.
void RemoveConfigurationButtons();
