#include "app/line_in_command.h"

#include "engine/line_in.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "gfx/mouse.h"
#include "screens/main_panel.h"
#include "widgets/buttons.h"

void ToggleLineIn() {
  MouseHide();
  if (lineInMode) {
    StopLineIn();
    UnlatchButton(adcButton);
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
