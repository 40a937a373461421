#pragma once

#include <cstdint>

// Looks for a Sound Blaster family card by probing the hardware and fills `soundCard`
// (sound_card.h): the first base from 210h up whose DSP answers its reset, the mixer, the
// interrupt line, the DSP version and the DMA channels. Answers `present`.
//
// Stops the program (after giving vector 81h back) when a card with the SB Pro mixer has no
// working 8-bit DMA channel among 0, 1 and 3, with the line kDma8Error.
//
// Bounded where the card might never answer: the interrupt-line test waits at most
// kIrqWaitTicks timer ticks; a card whose interrupt never comes is taken as no card (every card
// device and the line input need it). DSP waits are bounded as in sound_card.h.
bool DetectSoundCard();

inline constexpr char kDma8Error[] = "ERROR: 8 Bit DMA not detected, please try again...";
// The silence block interrupts within a tenth of a millisecond; two to three timer ticks leave
// room for a slow card. With interrupts off no tick counts: halts are bounded too.
constexpr std::uint32_t kIrqWaitTicks = 3;
constexpr int kIrqWaitHalts = 256;
// Each DMA candidate gets this many interrupts of any kind to show it works.
constexpr int kDmaTestInterrupts = 4;
