#pragma once

// What the program's card code says to the DSP, and the DMA and interrupt controller ports it
// programs around it.

#include <cstdint>

// DSP commands.
inline constexpr std::uint8_t kDirectOutput = 0x10;
inline constexpr std::uint8_t kSingleCycle8 = 0x14;
inline constexpr std::uint8_t kTimeConstant = 0x40;
inline constexpr std::uint8_t kBlockSize = 0x48;
inline constexpr std::uint8_t kHighSpeed8 = 0x91;
inline constexpr std::uint8_t kAutoInit16 = 0xB6;
inline constexpr std::uint8_t kAutoInit8 = 0xC6;
// The format byte of the SB 16's transfer commands.
inline constexpr std::uint8_t kMonoUnsigned = 0x00;
inline constexpr std::uint8_t kStereoUnsigned = 0x20;
inline constexpr std::uint8_t kMonoSigned = 0x10;
inline constexpr std::uint8_t kStereoSigned = 0x30;

// DMA controllers: single-channel mask registers and their "masked" bit.
inline constexpr std::uint16_t kDma8Mask = 0x0A;
inline constexpr std::uint16_t kDma16Mask = 0xD4;
inline constexpr std::uint8_t kMaskOn = 0x04;

// Interrupt controllers.
inline constexpr std::uint16_t kMasterCommand = 0x20;
inline constexpr std::uint16_t kMasterMask = 0x21;
inline constexpr std::uint16_t kSlaveCommand = 0xA0;
inline constexpr std::uint16_t kSlaveMask = 0xA1;
inline constexpr std::uint8_t kEndOfInterrupt = 0x20;
