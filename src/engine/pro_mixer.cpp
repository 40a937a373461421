/*
 * Carries levels, microphone and source between the settings and the card's mixer registers.
 * Packing a level drops its low two bits and unpacking sets them, so a level may read back
 * slightly higher than it was written, yet writing it again gives the same register value. No
 * register is touched unless soundCard.proPresent is set.
 */
#include "engine/pro_mixer.h"

#include "engine/sound_card.h"
#include "foundation/settings.h"

namespace {

constexpr std::uint8_t kSourceBits = 0x06;

// Levels of 0 to 63 fit a nibble each: left 63 and right 40 give 0xFA.
std::uint8_t PairRegister(std::uint8_t left, std::uint8_t right) {
  return static_cast<std::uint8_t>((left / 4) << 4 | (right / 4 & 0x0F));
}

std::uint8_t LevelOfNibble(std::uint8_t nibble) {
  // Gives the top of the nibble's step: 10 stands for 40 to 43 and returns 43.
  return static_cast<std::uint8_t>((nibble + 1) * 4 - 1);
}

void ReadPair(std::uint8_t index, std::uint8_t& left, std::uint8_t& right) {
  const std::uint8_t value = ReadMixerRegister(index);
  left = LevelOfNibble(value >> 4);
  right = LevelOfNibble(value & 0x0F);
}

}  // namespace

std::uint8_t InputSourceOf(std::uint8_t inputRegister) {
  return (inputRegister & kSourceBits) == kSourceBits ? kSourceLineIn : kSourceMic;
}

void WriteMixer() {
  if (!soundCard.proPresent) return;
  const auto& levels = settings.mixerLevels;
  WriteMixerRegister(kMixerMaster, PairRegister(levels[0], levels[1]));
  WriteMixerRegister(kMixerVoice, PairRegister(levels[2], levels[3]));
  WriteMixerRegister(kMixerLineIn, PairRegister(levels[4], levels[5]));
  WriteMixerRegister(kMixerMic, static_cast<std::uint8_t>(settings.micLevel / 8));
  // Kept in the list's range, so that the register only ever holds one of its two sources.
  const std::uint8_t source = settings.inputSource == kSourceLineIn ? kSourceLineIn : kSourceMic;
  // Source 1 writes 0 and source 2 writes 6, the two bits InputSourceOf tests.
  WriteMixerRegister(kMixerInput, static_cast<std::uint8_t>((source - 1) * 6));
}

void ReadMixer() {
  if (!soundCard.proPresent) {
    if (settings.inputSource != kSourceMic && settings.inputSource != kSourceLineIn) {
      settings.inputSource = kSourceMic;
    }
    return;
  }
  auto& levels = settings.mixerLevels;
  ReadPair(kMixerMaster, levels[0], levels[1]);
  ReadPair(kMixerVoice, levels[2], levels[3]);
  ReadPair(kMixerLineIn, levels[4], levels[5]);
  // Three bits in steps of eight: a level of 40 is stored as 5 and reads back as 47.
  settings.micLevel =
      static_cast<std::uint8_t>(((ReadMixerRegister(kMixerMic) & 0x07) + 1) * 8 - 1);
  settings.inputSource = InputSourceOf(ReadMixerRegister(kMixerInput));
}
