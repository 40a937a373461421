#include "screens/play_device_dialog.h"

#include "engine/device_table.h"
#include "engine/playback.h"
#include "engine/sequencer.h"
#include "foundation/core_state.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "gfx/fonts.h"
#include "gfx/graphics.h"
#include "gfx/lcd.h"
#include "gfx/mouse.h"
#include "pc/program_interface.h"
#include "screens/dialog_parts.h"
#include "screens/main_panel.h"
#include "visuals/main_screen.h"
#include "visuals/status_fields.h"
#include "visuals/status_panel.h"

PlayDeviceDialog playDeviceDialog;

namespace {

using S = std::int16_t;

// Rows 1..11 of the list.
constexpr std::array<std::uint8_t, 11> kRowDevice{0, 1, 2, 3, 4, 5, 6, 7, 10, 8, 9};
constexpr std::uint8_t kPlane3 = 0x08;
constexpr std::uint16_t kLowestRate = 5000;
constexpr std::uint16_t kRateStep = 650;
// A refused device snaps back once the button is up; a release that never comes must not hold
// the program. Ten seconds by the BIOS clock; the count of interrupts bounds it where that clock
// stands (a timer-fed device keeps it going from its blocks), and alone would last an hour where
// the only interrupt is the BIOS tick (a card that gives no blocks).
constexpr std::uint32_t kReleaseWaitTicks = 182;
constexpr int kReleaseWaitHalts = 1 << 16;

// Everything but the latch, the "Ok" and the rate digits: what a redraw of the screen repeats.
void DrawPlayDevice() {
  PlayDeviceDialog& d = playDeviceDialog;
  DrawDialogFrame("Play Device", 170);
  DrawDialogPanel();
  const std::uint8_t fontHeight = graphicsState.fontHeight;
  graphicsState.fontHeight = 15;
  CreateChoiceList(DevicePosition(settings.playDevice), 35, 570, kDeviceItems, 7, d.devices);
  graphicsState.fontHeight = fontHeight;
  d.ratePosition = RatePosition(settings.mixingRate);
  d.shownPosition = d.ratePosition;
  LabelledSlider(d.rate, 340, 665, "Frq.", d.ratePosition);
  SelectFont(kFontPanel);
  DrawText(240, 660, "Mixing Freq:", 12);
  BevelBox(251, 680, 301, 698, 5, 7);
  FillBox(252, 681, 300, 697, 0);
  DrawLcdText(32, 681, "88888", kPlane3);
}

void FollowRate(std::uint16_t rate) {
  PlayDeviceDialog& d = playDeviceDialog;
  // Every rate shown comes here, 5,000 Hz too: the slider's own must be taken at any rate, or
  // the next one from the keys is not followed.
  if (d.rateFromSlider) {
    d.rateFromSlider = false;
    return;
  }
  if (rate <= kLowestRate) return;
  d.ratePosition = d.shownPosition = RatePosition(rate);
  MouseHide();
  SetSliderValue(d.ratePosition, d.rate);
  MouseShow();
}

void ChooseDevice() {
  PlayDeviceDialog& d = playDeviceDialog;
  const std::uint8_t device = DeviceAtRow(GetChoice(d.devices));
  if (device == settings.playDevice) return;
  if (DeviceAllowed(device)) {
    settings.playDevice = device;
    MouseHide();
    if (playing) StartDevice();
    DrawDeviceName();
    MouseShow();
    return;
  }
  const std::uint32_t start = BiosTickCount();
  for (int halts = 0;
       MouseDown() && BiosTickCount() - start < kReleaseWaitTicks && halts < kReleaseWaitHalts;
       ++halts) {
    pc::Halt();
  }
  SetChoice(DevicePosition(settings.playDevice), d.devices);
}

void MoveRate() {
  PlayDeviceDialog& d = playDeviceDialog;
  d.ratePosition = d.shownPosition = SliderValue(d.rate);
  settings.mixingRate = static_cast<std::uint16_t>(kLowestRate + kRateStep * d.ratePosition);
  if (playing) SetMixingRate(settings.mixingRate);
  // The digits follow at the next display pass; the knob stays where the user holds it.
  d.rateFromSlider = settings.mixingRate != statusPanel.lastRateShown;
}

}  // namespace

std::uint8_t DevicePosition(std::uint8_t device) {
  for (std::uint8_t row = 1; row <= kRowDevice.size(); ++row) {
    if (kRowDevice[row - 1] == device) return row;
  }
  return 9;
}

std::uint8_t DeviceAtRow(std::uint8_t row) {
  if (row < 1 || row > kRowDevice.size()) return PcSpeaker;
  return kRowDevice[row - 1];
}

std::uint16_t RatePosition(std::uint16_t rate) {
  return rate > kLowestRate ? static_cast<std::uint16_t>((rate - kLowestRate) / kRateStep) : 0;
}

void InitPlayDeviceDialog() {
  playDeviceDialog = PlayDeviceDialog{};
  RegisterDialog(kPlayDeviceDialog, playDeviceButton, RemovePlayDeviceButtons);
  SetDialogDrawer(kPlayDeviceDialog, DrawPlayDevice);
  followRateInDialog = FollowRate;
}

void OpenPlayDevice() {
  MouseHide();
  LatchButton(playDeviceButton);
  DisableButton(playDeviceButton);
  DrawPlayDevice();
  coreState.openDialog = kPlayDeviceDialog;
  playDeviceDialog.rateFromSlider = false;
  statusPanel.lastRateShown = 0;
  UpdateMixingRate();
  MouseShow();
  CreateButtonAt(kDialogOkPlace, "Ok", playDeviceDialog.ok);
}

void PlayDeviceHandler() {
  PlayDeviceDialog& d = playDeviceDialog;
  if (ButtonClicked(d.ok)) {
    MouseHide();
    RemoveButton(d.ok);
    FinishDialog(playDeviceButton);
    MouseShow();
    return;
  }
  if (ChoiceListClicked(d.devices)) return ChooseDevice();
  if (DragSlider(d.rate)) MoveRate();
}

void RemovePlayDeviceButtons() {
  RemoveButton(playDeviceDialog.ok);
}
