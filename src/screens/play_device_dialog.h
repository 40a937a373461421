#pragma once

// The Play Device dialog: the output device from a list of eleven and the mixing rate on a
// slider, both applied at once while the music plays.

#include <array>
#include <cstdint>

#include "widgets/buttons.h"
#include "widgets/choice_lists.h"
#include "widgets/slider.h"

struct PlayDeviceDialog {
  ChoiceList devices;
  Slider rate;
  std::uint16_t ratePosition = 0;
  std::uint16_t shownPosition = 0;  // the position's copy
  bool rateFromSlider = false;      // the rate shown next came from the slider
  Button ok;
};

extern PlayDeviceDialog playDeviceDialog;

inline constexpr char kDeviceItems[] =
    "Sound Blaster\\Sound Blaster 2.0\\Sound Blaster Pro\\SB 16 ASP Mono\\SB 16 ASP "
    "Stereo\\DAC on LPT\\Stereo DAC on LPT\\Stereo-In-One\\SB + DAC on LPT\\PC Speaker\\Adlib";

// The list row (1..11) of a device number; devices outside the table show on row 9.
std::uint8_t DevicePosition(std::uint8_t device);
// The device number of a list row; rows outside the table mean the PC speaker.
std::uint8_t DeviceAtRow(std::uint8_t row);
// The slider position of a rate: (rate − 5000) div 650 above 5000, else 0.
std::uint16_t RatePosition(std::uint16_t rate);

// Start-up: registers the dialog's redraw.
void InitPlayDeviceDialog();
// Draws the dialog, latches its panel button and creates its "Ok".
void OpenPlayDevice();
// One check per call: "Ok", the device list, the rate slider.
void PlayDeviceHandler();
// Its buttons out of the list, for CloseDialog.
void RemovePlayDeviceButtons();
