#pragma once

// The card devices as their start sequences and interrupt handlers tell them apart: a device
// with the same name is programmed differently on an SB 16 and on an older card.

#include <cstdint>

#include "engine/playback_state.h"
#include "pc/program_types.h"

enum class CardMode : std::uint8_t {
  kSb,          // `SoundBlaster` on any card: 8-bit single-cycle, re-armed each block
  kSb20,        // `SoundBlaster20`, older card: high-speed single-cycle
  kSb20OnSb16,  // `SoundBlaster20` on an SB 16: 8-bit auto-initialise
  kPro,         // `SoundBlasterPro`, older card: high-speed, stereo from the mixer
  kProOnSb16,   // `SoundBlasterPro` on an SB 16: 8-bit stereo auto-initialise
  kSb16Mono,
  kSb16Stereo,
};

// The mode of the current `playDevice` on the card found at start-up.
CardMode CurrentCardMode();

// The DSP's block length L of the current block geometry: frames − 1, or samples − 1 for the
// stereo devices.
std::uint16_t CardBlockLength(CardMode mode);
// L through the DSP, low byte first.
void DspWriteLength(std::uint16_t length);
// The DMA channel for the mode armed over blocks A and B of the `outputArea`.
void ProgramCardDma(CardMode mode);

// The interrupt handler of a mode, which enters `blockPlayed` after re-arming the card.
pc::InterruptHandler CardInterruptHandler(CardMode mode, BlockPlayedHandler blockPlayed);
