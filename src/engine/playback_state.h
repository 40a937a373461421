#pragma once

// The playback driver's published state: the block geometry, the output format and what the
// running device needs. The driver (playback.h) sets it; the mixer and the devices' handlers
// read it.

#include <cstdint>

#include "pc/program_types.h"

struct PlaybackState {
  std::uint16_t framesPerTick = 32;  // frames a block: the rate / 50
  // A tick of the song lasts `tickFrames` frames: a block at 125 beats per minute, more or fewer
  // at another tempo; `framesToTick` of them are still to be mixed before the next tick.
  std::uint16_t tickFrames = 0;
  std::uint16_t framesToTick = 0;
  std::uint32_t blocksMixed = 0;  // published: the displays tell a running song by it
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

// What a device's interrupt handler enters once a block has been played: the driver hands its
// block handler down as it starts the device.
using BlockPlayedHandler = void (*)();
