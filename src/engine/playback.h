#pragma once

// The playback driver: turns the requested mixing rate into one the device can produce,
// programs the device, runs the block handler that mixes and advances the song once per
// fiftieth of a second, keeps the DOS clock going while it has the system timer, and puts
// everything back when it stops. The current device is `settings.playDevice` and the rate
// `settings.mixingRate`.

#include <cstdint>

#include "engine/playback_state.h"
#include "pc/program_types.h"

// Start-up step 7: the driver's defaults, the parallel ports from the BIOS data area.
void EngineDefaults();
// Start-up step 16: all voices on, the sound buffer, nothing playing.
void EngineStartup();

void SetMixingRate(std::uint16_t requested);
// Lowers the rate one hardware step: a block ended while the one before it was still mixed.
void OverloadStep();
// Entered from the device's interrupt handler when a block has been played.
void BlockHandler();

void StartDevice();
void StartPlayback();
void ResumePlayback();
void StopPlayback();
// The DOS time of day from the real-time clock.
void ResyncClock();

// Waits for the mixing pass after the one `seen` was taken from. False when none came within two
// BIOS ticks (a card whose blocks never come) or 65,536 interrupts (a timer-fed device, whose
// blocks also keep the BIOS clock going): the caller goes on without it.
bool AwaitMixingPass(std::uint8_t seen);

// `framesPerTick` and the scope values that follow from it (the line-in mode sets them too).
void SetBlockGeometry(std::uint16_t frames);
// PIT channel 0 in mode 3 with a divisor (0 = 65,536, the BIOS's 18.2 Hz).
void ProgramSystemTimer(std::uint16_t divisor);
