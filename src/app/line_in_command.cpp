#include "app/line_in_command.h"

#include "engine/line_in.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "gfx/mouse.h"
#include "screens/main_panel.h"
#include "widgets/buttons.h"

void StopSampling() {
  StopLineIn();
  UnlatchButton(adcButton);
}

void EndPauseAndSampling() {
  // Over the picture only the buttons are left alone: a load there must still end the
  // sampling, or the card would record beside the music it plays.
  if (coreState.pictureMode) {
    if (lineInMode) StopLineIn();
    return;
  }
  MouseHide();
  if (coreState.paused) UnlatchButton(pauseButton);
  if (lineInMode) StopSampling();
  MouseShow();
}

void ToggleLineIn() {
  MouseHide();
  if (lineInMode) {
    StopSampling();
  } else {
    if (playing) {
      coreState.paused = true;
      StopPlayback();
      LatchButton(pauseButton);
    }
    if (StartLineIn()) LatchButton(adcButton);
  }
  MouseShow();
}
