/*
 * Shows the mixer settings as sliders and lists and carries the user's changes back. OpenMixer
 * refreshes the settings through ReadMixer, and DrawMixer builds the controls from them.
 * MixerHandler, called repeatedly while the dialog is open, copies control values into the
 * settings and passes them on with WriteMixer. The settings hold the lasting values, so a redraw
 * can rebuild the controls from them.
 */
#include "screens/mixer_dialog.h"

#include "engine/pro_mixer.h"
#include "engine/sound_card.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "screens/dialog_parts.h"
#include "screens/main_panel.h"
#include "visuals/main_screen.h"

MixerDialog mixerDialog;

namespace {

constexpr std::uint8_t kListColour = 7;
constexpr std::uint8_t kLabelColour = 12;
constexpr std::uint16_t kSliderRow = 655;

// Everything but the latch and the "Ok": what a redraw of the screen repeats.
void DrawMixer() {
  MixerDialog& d = mixerDialog;
  const auto& levels = settings.mixerLevels;
  DrawDialogFrame("SB Pro Mixer", 160);
  DrawDialogPanel();
  StereoSliderPair(d.levels[0], d.levels[1], 35, kSliderRow, "Main", levels[0], levels[1]);
  StereoSliderPair(d.levels[2], d.levels[3], 135, kSliderRow, "Voice", levels[2], levels[3]);
  StereoSliderPair(d.levels[4], d.levels[5], 235, kSliderRow, "Line in", levels[4], levels[5]);
  LabelledSlider(d.mic, 345, kSliderRow, "Mic", settings.micLevel);
  // Item 1 of the list is bit 1 of the set, so a filter that is on gives checked[0] = 2;
  // MixerHandler reads the same item back with Checked(bits, 1).
  CheckSet checked{};
  if (settings.outFilter != 0) checked[0] |= 1 << 1;
  CreateCheckList(checked, 35, 580, "Out Filter", kListColour, d.filter);
  SelectFont(kFontPanel);
  DrawText(200, 573, "Input source:", kLabelColour);
  CreateChoiceList(settings.inputSource, 293, 570, kInputSourceItems, kListColour, d.source);
}

}  // namespace

void InitMixerDialog() {
  mixerDialog = MixerDialog{};
  RegisterDialog(kMixerDialog, mixerButton, RemoveMixerButtons);
  SetDialogDrawer(kMixerDialog, DrawMixer);
}

void OpenMixer() {
  // Must come before DrawMixer, which takes the sliders' starting positions from the settings.
  ReadMixer();
  MouseHide();
  DrawMixer();
  LatchButton(mixerButton);
  DisableButton(mixerButton);
  MouseShow();
  coreState.openDialog = kMixerDialog;
  // Created here and not in DrawMixer, which runs again on a redraw and would create the button a
  // second time.
  CreateButtonAt(kDialogOkPlace, "Ok", mixerDialog.ok);
}

void MixerHandler() {
  MixerDialog& d = mixerDialog;
  if (ButtonClicked(d.ok)) {
    MouseHide();
    RemoveButton(d.ok);
    FinishDialog(mixerButton);
    MouseShow();
    return;
  }
  if (CheckListClicked(d.filter)) {
    CheckSet bits{};
    CheckListBits(bits, d.filter);
    settings.outFilter = Checked(bits, 1) ? 1 : 0;
    // The return skips WriteMixer; the next call that finds no click reaches it. The same holds
    // for a new input source.
    filterToggleRequest = true;
    return;
  }
  if (ChoiceListClicked(d.source)) {
    settings.inputSource = GetChoice(d.source);
    return;
  }
  for (std::size_t i = 0; i < d.levels.size(); ++i) {
    DragSlider(d.levels[i]);
    // The value is stored whether or not the slider moved, so levels[i] and mixerLevels[i] must
    // keep the same order: index 2 is voice left in both.
    settings.mixerLevels[i] = static_cast<std::uint8_t>(SliderValue(d.levels[i]));
  }
  DragSlider(d.mic);
  settings.micLevel = static_cast<std::uint8_t>(SliderValue(d.mic));
  WriteMixer();
}

void RemoveMixerButtons() {
  RemoveButton(mixerDialog.ok);
}
