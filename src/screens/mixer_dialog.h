#pragma once

// The SB Pro Mixer dialog: main, voice and line-in levels as stereo slider pairs, the
// microphone on one slider, the output filter as a check box and the recording source as a
// list. Every change reaches the card at once; without the mixer only the Settings change.

#include <array>

#include "widgets/buttons.h"
#include "widgets/choice_lists.h"
#include "widgets/slider.h"

struct MixerDialog {
  // Main left and right, voice left and right, line-in left and right: `mixerLevels`' order.
  std::array<Slider, 6> levels;
  Slider mic;
  CheckList filter;
  ChoiceList source;
  Button ok;
};

extern MixerDialog mixerDialog;

inline constexpr char kInputSourceItems[] = "Mic\\Line In";

// Start-up: registers the dialog's redraw.
void InitMixerDialog();
// Reads the card's mixer, draws the dialog, latches and disables "SB MiXeR", creates "Ok".
void OpenMixer();
// One action per call: "Ok", the filter, the source, or all seven sliders with a write of the
// mixer.
void MixerHandler();
// Its buttons out of the list, for CloseDialog.
void RemoveMixerButtons();
