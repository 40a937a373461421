#include "app/transport_commands.h"

#include "app/file_list.h"
#include "app/line_in_command.h"
#include "app/program.h"
#include "engine/line_in.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/resident.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "gfx/virtual_screen.h"
#include "screens/main_panel.h"
#include "screens/message_boxes.h"
#include "visuals/main_screen.h"
#include "visuals/panel_parts.h"
#include "visuals/picture.h"
#include "widgets/buttons.h"

namespace {

constexpr std::uint16_t kHighestRaisableRate = 46000;
constexpr std::uint16_t kLowestRate = 2000;
// Above these rates the steps are 2,000 Hz.
constexpr std::uint16_t kRaiseBigStepAbove = 30000;
constexpr std::uint16_t kLowerBigStepAbove = 35000;

void ApplyRateIfPlaying() {
  if (playing) SetMixingRate(settings.mixingRate);
}

// Previous and next file as the file list's position allows; Play unlatched when nothing plays.
void RefreshFileButtons() {
  if (coreState.pictureMode) return;
  if (fileList.count != 0 && fileList.current != 1) {
    EnableButton(previousFileButton);
  } else {
    DisableButton(previousFileButton);
  }
  if (fileList.current == fileList.count) {
    DisableButton(nextFileButton);
  } else {
    EnableButton(nextFileButton);
  }
  if (!playing) UnlatchButton(playButton);
}

// Over the picture, loads and file steps leave the buttons alone: their drawing would land on
// the picture, and a button disabled there would come back enabled with EnableAllButtons. On
// the way back the transport, the file buttons and the latches are set to what holds (no
// drawing: RedrawAllButtons follows), so that Play cannot start a module that is not there.
void MatchTransportToState() {
  const std::int8_t transport = coreState.moduleLoaded ? 1 : 0;
  for (Button* button :
       {&playButton, &pauseButton, &stopButton, &previousPatternButton, &nextPatternButton}) {
    button->enabledLevel = transport;
  }
  previousFileButton.enabledLevel = fileList.count != 0 && fileList.current != 1 ? 1 : 0;
  nextFileButton.enabledLevel = fileList.current != fileList.count ? 1 : 0;
  playButton.latched = playing;
  pauseButton.latched = coreState.paused;
  adcButton.latched = lineInMode;
}

}  // namespace

void BackToPanel() {
  EnableAllButtons();
  MatchTransportToState();
  RedrawScreen();
  MouseShow();
  RedrawAllButtons();
  ShowPanelPalette();
}

void Play() {
  if (playing) return;
  EndPauseAndSampling();
  if (coreState.paused) {
    ResumePlayback();
  } else {
    StartPlayback();
  }
  UnlatchButton(pauseButton);
  LatchButton(playButton);
  coreState.paused = false;
  MouseHide();
  ShowVoiceLeds();
  MouseShow();
}

void Pause() {
  if (lineInMode) StopSampling();
  if (playing) {
    coreState.paused = true;
    StopPlayback();
    LatchButton(pauseButton);
  } else if (coreState.paused) {
    ResumePlayback();
    UnlatchButton(pauseButton);
    LatchButton(playButton);
    coreState.paused = false;
  }
}

void Stop() {
  if (!playing) return;
  StopPlayback();
  UnlatchButton(playButton);
  UnlatchButton(pauseButton);
  coreState.paused = false;
}

void NextPattern() {
  if (playing) JumpNextOrder();
}

void PreviousPattern() {
  if (playing) JumpPreviousOrder();
}

void NextFile() {
  if (playing) StopPlayback();
  if (fileList.current < fileList.count) {
    do {
      ++fileList.current;
      LoadFile(FileListPath(fileList.current));
    } while (coreState.loadFailed && fileList.current < fileList.count);
  }
  RefreshFileButtons();
}

void PreviousFile() {
  if (fileList.current > 1) {
    do {
      --fileList.current;
      LoadFile(FileListPath(fileList.current));
    } while (coreState.loadFailed && fileList.current > 1);
  }
  RefreshFileButtons();
}

void RaiseMixingRate() {
  std::uint16_t& rate = settings.mixingRate;
  if (rate > kHighestRaisableRate) return;
  rate = static_cast<std::uint16_t>(rate + (rate > kRaiseBigStepAbove ? 2000 : 1000));
  ApplyRateIfPlaying();
}

void LowerMixingRate() {
  std::uint16_t& rate = settings.mixingRate;
  if (rate <= kLowestRate) return;
  // A card device is fed by DMA and steps down by 1,000 Hz throughout.
  const bool bigStep = rate > kLowerBigStepAbove && !playback.cardDevice;
  rate = static_cast<std::uint16_t>(rate - (bigStep ? 2000 : 1000));
  ApplyRateIfPlaying();
}

void ToggleVoice(std::uint8_t voice) {
  std::uint8_t& enabled = sequencer.voiceEnabled[voiceChannel[voice] - 1];
  enabled = enabled == 0 ? 1 : 0;
  if (coreState.pictureMode) return;
  MouseHide();
  DrawLed(VoiceLedColumn(voice), kVoiceLedRow, enabled != 0);
  MouseShow();
}

void TogglePictureMode() {
  const bool leaving = coreState.pictureMode;
  coreState.pictureMode = !leaving;
  if (leaving) return BackToPanel();
  if (PoolLargestFree() < kPictureMemoryBytes) {
    coreState.pictureMode = false;
    MessageBox(kNotEnoughMemoryText);
    return;
  }
  ClearMouseEvents();
  FadeOut(settings.GuiPalette);
  MouseHide();
  DisableAllButtons();
  if (!LoadPicture()) {
    // Without its picture the program file cannot show the mode: back as on leaving it.
    coreState.pictureMode = false;
    BackToPanel();
  }
}

void LeaveProgram() {
  if (startRequest.leaving != nullptr) startRequest.leaving();
  if (!coreState.pictureMode) FadeOut(settings.GuiPalette);
  MouseHide();
  MouseDisableEvents();
  SetDisplayStart(0);
  ResetGraphicsRegisters();
  SetVideoMode(3);
  for (const char* line : kExitText) WriteLine(line);
  RestoreResidentVector();
}

void Quit() {
  coreState.quitRequested = true;
  LeaveProgram();
}
