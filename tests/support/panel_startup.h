#pragma once

// The program's records back at their start-up values and the panel drawn as start-up draws
// it, in 16-colour graphics with the mouse set up (the arrow still hidden): where the tests and
// benchmarks of the live displays begin.

#include "app/startup.h"
#include "engine/module.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/soft_cursor.h"
#include "gfx/virtual_screen.h"
#include "screens/main_panel.h"
#include "visuals/lights.h"
#include "visuals/spectrum.h"
#include "visuals/status_panel.h"
#include "widgets/buttons.h"

namespace testing_support {

inline void DrawPanelAsStartupDoes() {
  ResetProgramRecords();
  settings = Settings{};
  ResetPanelRecords();
  scrollTop = 0;
  SetVideoMode(0x12);
  SetupMouse();
  PanelStartup();
  CreateQuitAndHelpButtons();
}

}  // namespace testing_support
