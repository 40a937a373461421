#include <cstring>

#include "foundation/core_state.h"
#include "app/file_list.h"
#include "app/keyboard_commands.h"
#include "engine/line_in.h"
#include "app/program.h"
#include "foundation/resident.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "engine/device_table.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/soft_cursor.h"
#include "pc/program_interface.h"
#include "screens/main_panel.h"
#include "visuals/lights.h"
#include "visuals/main_screen.h"
#include "visuals/spectrum.h"
#include "visuals/status_fields.h"
#include "visuals/status_panel.h"
#include "widgets/buttons.h"

CoreState coreState;
std::uint8_t* scopeBuffer = nullptr;
StartRequest startRequest;

namespace {

// Every subsystem's start-up initialisation, in the order later steps rely on.
void InitSubsystems() {
  // The run-time environment starts with its records cleared, as a freshly loaded program has.
  coreState = CoreState{};
  scopeBuffer = nullptr;
  ResetModule();
  InitSequencer();
  InitMouse();
  SetTextCursorShape(6, 7);
  InitGraphics();
  InitButtonToolkit();
  ResidentCheck();
  EngineDefaults();
  InitSpectrum();
  InitLights();
  InitConfiguration();
  InitLevelLights();
  InitStatusPanel();
  EngineStartup();
}

// The host's wishes over the defaults.
void ApplyStartRequest() {
  if (startRequest.playDevice) {
    if (DeviceAllowed(*startRequest.playDevice)) {
      settings.playDevice = *startRequest.playDevice;
    } else if (startRequest.deviceRefused != nullptr) {
      startRequest.deviceRefused(*startRequest.playDevice);
    }
  }
  if (startRequest.mixingRate) settings.mixingRate = *startRequest.mixingRate;
}

// The screen the program runs on: the 640 × 480 16-colour mode and the mouse (a missing
// driver is reported and the program goes on without one), then the panel, drawn while the
// palette is black and faded in.
void BuildPanel() {
  SetVideoMode(0x12);
  SetupMouse();
  PanelStartup();
  coreState.openDialog = 0;
  CreateQuitAndHelpButtons();
  RedrawScreen();
  if (!coreState.pictureMode) {
    CreateOtherPanelButtons();
    ShowPanelPalette();
  }
}

}  // namespace

void StartProgram() {
  InitSubsystems();
  ApplyStartRequest();

  coreState.quitRequested = false;
  coreState.moduleLoaded = false;
  coreState.currentFileName.Clear();
  ReadConfiguration();
  BuildPanel();
  MouseShow();
  BuildFileList();
  moduleMask = fileList.directory;
  moduleMask.Append("*.mod");
  scopeBuffer = static_cast<std::uint8_t*>(PoolAllocateOrStop(kScopeBufferBytes));
  std::memset(scopeBuffer, 0xFF, kScopeBufferBytes);
}

void ProgramMain() {
  StartProgram();
  MainLoop();

  if (playing) {
    StopPlayback();
  } else if (lineInMode) {
    StopLineIn();
  }
  if (coreState.moduleLoaded) FreeModule();
  PoolFree(scopeBuffer);
  scopeBuffer = nullptr;
  EndProgram(0);
}
