#pragma once

// The devices fed frame by frame from the system timer's interrupt: their per-frame handlers,
// the PC speaker's switch and the FM chip's set-up.

#include <array>
#include <cstdint>

#include "engine/playback_state.h"
#include "pc/program_types.h"

// Unsigned sample → the speaker's pulse count in timer clocks (higher samples, shorter pulses).
extern const std::array<std::uint8_t, 256> SpeakerTable;
// Unsigned sample → FM operator attenuation, 63 (silent) .. 0.
extern const std::array<std::uint8_t, 256> OplLevelTable;
// Register offsets of the first operator of FM channels 1..9 (the second is 3 higher).
extern const std::array<std::uint8_t, 9> OplOperatorOffsets;

// The handler that goes into the system timer's vector for a timer-fed device (null for the
// card devices); it enters `blockPlayed` (the driver's block handler) when a block is used up.
pc::InterruptHandler TimerFrameHandler(std::uint8_t device, BlockPlayedHandler blockPlayed);

// Port 61h and timer channel 2 for the pulse-width output; interrupts are held off meanwhile.
void SpeakerOn();
void SpeakerOff();

// The FM chip: every operator silent; then the first operator of channel 1 keyed at frequency 0
// near its crest, so that its level register becomes a DAC.
void OplWrite(std::uint8_t index, std::uint8_t value);
void OplReset();
void OplSetUp();
