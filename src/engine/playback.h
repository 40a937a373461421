#pragma once

// The playback driver: turns the requested mixing rate into one the device can produce,
// programs the device, runs the block handler that mixes and advances the song once per
// fiftieth of a second, keeps the DOS clock going while it has the system timer, and puts
// everything back when it stops. The current device is `settings.playDevice` and the rate
// `settings.mixingRate`.

#include <cstdint>

#include "pc/program_types.h"

struct PlaybackState {
  std::uint16_t framesPerTick = 32;  // frames a block: the rate / 50
  std::uint8_t bytesPerFrame = 1;
  // The output format ConvertBlock writes.
  bool stereoOutput = false;
  bool sixteenBitOutput = false;
  bool swappedStereo = false;          // the left side first (`SoundBlasterPro` on an SB 16)
  std::uint16_t timeConstant = 0;      // the card's rate setting; 0 before the first computation
  std::uint32_t highSpeedSetting = 0;  // 65,536 − 256,000,000 / rate of the high-speed modes
  std::uint16_t timerDivisor = 0;      // PIT channel 0 for the timer-fed devices
  bool reprogramCard = false;
  bool cardDevice = false;
  bool blockBusy = false;
  std::uint16_t framesLeft = 32;  // timer-fed devices: frames still to send from this block
  std::uint8_t tickCredit = 0;    // +4 a block; the display pass clears it
  std::uint16_t biosTickAccumulator = 0;
  pc::FarPtr savedTimerHandler{};
  pc::FarPtr savedCardHandler{};
  std::uint16_t lptPort1 = 0x378;
  std::uint16_t lptPort2 = 0x278;
  // The published block geometry of the scopes (step form: whole frames × 8 in the high byte).
  std::uint16_t triggerWindow = 8;
  std::uint16_t voiceScopeStep = 0;
  std::uint16_t masterScopeStep = 0;
  // The last frame a timer-fed device may send: the end of block B. Past it (after an overload
  // or the song's end) the device repeats that frame rather than leave the `outputArea`.
  std::uint16_t lastFrameOffset = 0;
  std::uint8_t adlibLevel = 8;     // the FM operator's attenuation now
  std::uint8_t startedDevice = 8;  // the device started last (what a stop tears down)
};

extern PlaybackState playback;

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
