#include "app/shell.h"

#include <cstdint>
#include <string>

#include "app/transport_commands.h"
#include "foundation/core_state.h"
#include "foundation/memory_top.h"
#include "foundation/runtime_vectors.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "screens/message_boxes.h"
#include "visuals/main_screen.h"
#include "visuals/picture.h"
#include "widgets/buttons.h"

void OpenShell() {
  if (PoolLargestFree() < kShellMemoryBytes) {
    // The box is drawn for the planar panel; over the picture's 320 × 200 screen it would be
    // garbage, so the picture refuses without it.
    if (!coreState.pictureMode) MessageBox(kNotEnoughMemoryText);
    return;
  }
  std::int16_t x = 0;
  std::int16_t y = 0;
  MouseGetPosition(x, y);
  // Over the picture the arrow is hidden already and stays so (a show there would count it
  // shown while nothing is drawn).
  const bool arrowShown = !coreState.pictureMode;
  if (arrowShown) MouseHide();
  MouseDisableEvents();
  RunShell(kShellMessage);
  MouseEnableEvents();
  if (arrowShown && !coreState.pictureMode) MouseShow();
  MouseSetPosition(x, y);
}

void RunShell(std::string_view message) {
  if (!coreState.pictureMode) FadeOut(settings.GuiPalette);
  ResetGraphicsRegisters();
  SetVideoMode(3);
  // Nobody watches for the song's end meanwhile: it starts again instead.
  const std::uint8_t savedLoop = settings.loopSong;
  settings.loopSong = 1;
  SetMemoryTop(PoolUsedTop());
  WriteLine(message);
  SwapVectors();
  // Without COMSPEC, or when the interpreter cannot start, the program is back at once.
  const std::string interpreter = GetEnv("COMSPEC");
  if (!interpreter.empty()) ExecProgram(interpreter, "");
  SwapVectors();
  SetMemoryTop(PoolEnd());
  settings.loopSong = savedLoop;
  if (coreState.pictureMode) {
    if (LoadPicture()) return;
    // The program file went away meanwhile: the panel comes back as on leaving the picture.
    coreState.pictureMode = false;
    BackToPanel();
    return;
  }
  RedrawScreen();
  RedrawAllButtons();
  ShowPanelPalette();
}
