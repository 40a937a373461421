#include <cstring>
#include <string>

#include "app/configuration.h"
#include "app/file_list.h"
#include "app/keyboard_commands.h"
#include "app/program.h"
#include "app/selector_loading.h"
#include "app/startup.h"
#include "app/transport_commands.h"
#include "engine/device_table.h"
#include "engine/line_in.h"
#include "engine/module.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "engine/song_scan.h"
#include "foundation/core_state.h"
#include "foundation/memory_top.h"
#include "foundation/resident.h"
#include "foundation/runtime_vectors.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/soft_cursor.h"
#include "pc/program_interface.h"
#include "screens/configuration_dialog.h"
#include "screens/dialog_parts.h"
#include "screens/file_selector.h"
#include "screens/help_viewer.h"
#include "screens/main_panel.h"
#include "screens/mixer_dialog.h"
#include "screens/play_device_dialog.h"
#include "visuals/lights.h"
#include "visuals/main_screen.h"
#include "visuals/scope_buffer.h"
#include "visuals/spectrum.h"
#include "visuals/status_fields.h"
#include "visuals/status_panel.h"
#include "widgets/buttons.h"
#include "widgets/choice_lists.h"
#include "widgets/slider.h"

StartRequest startRequest;

namespace {

// The help pages from the program file; a program file without them does not start.
void ReadHelpOrStop() {
  std::string programFile(programBase.View());
  programFile += ".exe";
  if (ReadHelpData(programFile, helpPages)) return;
  WriteLine(kHelpNotFoundText);
  RestoreResidentVector();
  // A program that cannot start has failed: a script or a package's check must hear it.
  EndProgram(1);
}

// Every subsystem's start-up initialisation. The record resets touch no hardware, so they come
// first; the machine sees the cursor shape, the resident mark, the engine's start in that order.
void InitSubsystems() {
  ResetProgramRecords();
  ResetPanelRecords();
  InitPoolEnd();
  TakeOverRuntimeVectors();
  InstallBreakHandler();
  SetTextCursorShape(6, 7);
  ResidentCheck();
  StartEngine(CardSearch::kDetect);
  ReadHelpOrStop();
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
  ApplyOptionRequest(startRequest.options);
}

// The list from the command line, then the first of its files that loads is played.
void BuildFileList() {
  ListCommandLine(true);
  if (fileList.count > 0) NextFile();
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

void ApplyOptionRequest(const OptionRequest& request) {
  const auto take = [](const std::optional<std::uint8_t>& value, std::uint8_t& setting) {
    if (value) setting = *value;
  };
  take(request.tempoCommands, settings.tempoCommands);
  take(request.loopSong, settings.loopSong);
  take(request.backwardJumps, settings.backwardJumps);
  take(request.stereoMixing, settings.stereoMixing);
  take(request.defectivePolicy, settings.defectivePolicy);
}

void ResetProgramRecords() {
  coreState = CoreState{};
  scopeBuffer = nullptr;
  ResetModule();
  InitSequencer();
  InitLineIn();
}

void ResetPanelRecords() {
  InitMouse();
  InitGraphics();
  InitButtonToolkit();
  InitSliders();
  InitChoiceLists();
  InitDialogParts();
  InitPlayDeviceDialog();
  InitConfigurationDialog();
  InitMixerDialog();
  InitHelpViewer();
  InitSpectrum();
  InitLights();
  SetSelectorColours(4, 5, 7, 5, 4);
  InitLevelLights();
  ResetSelectorLoading();
  InitStatusPanel();
}

void StartEngine(CardSearch search) {
  EngineDefaults();
  if (search == CardSearch::kDetect) {
    InitConfiguration();
  } else {
    settings = Settings{};
  }
  EngineStartup();
}

void StartWithoutPanel() {
  ResetProgramRecords();
  StartEngine(CardSearch::kDetect);
}

void StartProgram() {
  InitSubsystems();

  checkBreak = false;
  coreState.quitRequested = false;
  coreState.moduleLoaded = false;
  coreState.currentFileName.Clear();
  ReadConfiguration();
  // The command line wins over the saved settings.
  ApplyStartRequest();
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

  // Both, should both run: sampling left on would keep the program's handler in the card's
  // vector after the program is gone.
  if (playing) StopPlayback();
  if (lineInMode) StopLineIn();
  if (coreState.moduleLoaded) FreeModule();
  PoolFree(scopeBuffer);
  scopeBuffer = nullptr;
  EndProgram(0);
}
