#pragma once

// The live fields of the status window and the song information of the lower half: file name,
// title, sample names with their LEDs, device, mixing rate, order, pattern, row and times in
// seven-segment digits.

#include <cstdint>

// File name, title, sample names, song length, pattern count and total time.
void DrawSongInfo();
// The play device's short name in the status window.
void DrawDeviceName();
// Sample LEDs every call; order, pattern, row and elapsed time when the row has changed.
void UpdateSongPosition();
// The mixing rate, when it has changed; into the Play Device dialog's field too while it is open.
void UpdateMixingRate();
// While the Play Device dialog is open its rate slider follows a rate shown from elsewhere (the
// rate keys); the dialog installs how, and knows whether the rate came from its own slider.
using RateFollower = void (*)(std::uint16_t rate);
extern RateFollower followRateInDialog;
// The frequency digits red (running) or cyan (still); each draws only on a change of state.
void ShowFreqRunning();
void ShowFreqStill();
