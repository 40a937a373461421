#include "app/transport_commands.h"

#include "app/file_list.h"
#include "app/panel_dispatch.h"
#include "engine/line_in.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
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

void StopSampling() {
  StopLineIn();
  UnlatchButton(adcButton);
}

void ApplyRateIfPlaying() {
  if (playing) SetMixingRate(settings.mixingRate);
}

// Out of the picture mode: the buttons, the panel's screen, the cursor and the palette back.
void BackToPanel() {
  EnableAllButtons();
  MatchTransportToState();
  RedrawScreen();
  MouseShow();
  RedrawAllButtons();
  ShowPanelPalette();
}

}  // namespace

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
