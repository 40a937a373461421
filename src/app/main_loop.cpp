#include "app/keyboard_commands.h"
#include "app/panel_dispatch.h"
#include "app/program.h"
#include "app/selector_loading.h"
#include "app/transport_commands.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "gfx/virtual_screen.h"
#include "pc/program_interface.h"
#include "screens/main_panel.h"
#include "visuals/display_pass.h"

namespace {

// The click that the mouse handler latched. While the button is held the panel dispatch runs
// every pass (dialog sliders follow the drag) and the flags stay set; once it is released the
// click is offered to the display areas, then to the panel, and the flags are cleared. A tap,
// released before this poll, is offered once with its press.
void HandleMouse() {
  if (!MouseEventPending()) return;
  if (MouseDown()) {
    PanelDispatch();
    TakePress();  // seen: the pass of its release does not offer it again
    return;
  }
  if (!DisplayAreaClick()) PanelDispatch();
  ClearMouseEvents();
}

// A song that has come to its end makes way for the next file of the list.
void AdvanceAtSongEnd() {
  if (playing && sequencer.songEnded != 0) NextFile();
}
}  // namespace

void MainLoopPass() {
  displayPass();
  HandleKeyboard();
  HandleMouse();
  AdvanceAtSongEnd();
  LoadDroppedFiles();
}

void MainLoop() {
  do {
    MainLoopPass();
  } while (!coreState.quitRequested);
}
