#pragma once

// The SB Pro mixer as the mixer dialog sees it: the Settings' levels, microphone and recording
// source written to the card's registers and read back from them. Without the mixer the
// Settings are left to the dialog alone.

#include <cstdint>

// Mixer registers the dialog uses.
inline constexpr std::uint8_t kMixerVoice = 0x04;
inline constexpr std::uint8_t kMixerMic = 0x0A;
inline constexpr std::uint8_t kMixerInput = 0x0C;
inline constexpr std::uint8_t kMixerOutput = 0x0E;
inline constexpr std::uint8_t kMixerMaster = 0x22;
inline constexpr std::uint8_t kMixerLineIn = 0x2E;
// Register 0Ch: recording from line in.
inline constexpr std::uint8_t kInputLineIn = 0x06;

// Source numbers of `inputSource`, the rows of the dialog's list.
inline constexpr std::uint8_t kSourceMic = 1;
inline constexpr std::uint8_t kSourceLineIn = 2;

// Registers 22h, 04h, 2Eh, 0Ah and 0Ch from the Settings, in this order.
void WriteMixer();
// The Settings from the registers, each level rounded to the register's step. `outFilter`
// keeps the dialog's switch. Without the mixer only an `inputSource` outside the list is
// brought into it.
void ReadMixer();
// The recording source of a register 0Ch value: line in for bits 1–2 set, the microphone
// otherwise (the card's other sources are not in the list).
std::uint8_t InputSourceOf(std::uint8_t inputRegister);
