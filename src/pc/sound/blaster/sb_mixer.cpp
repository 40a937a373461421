#include "pc/sound/blaster/sb_mixer.h"

namespace pc {

namespace {

bool IsVolume(std::uint8_t index) {
  switch (index) {
    case SbMixer::kVoice:
    case SbMixer::kMaster:
    case SbMixer::kFm:
    case SbMixer::kCd:
    case SbMixer::kLineIn:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::uint8_t SbMixer::Read() const {
  const std::uint8_t value = registers_[index_];
  if (index_ == kReset) return 0x00;
  if (IsVolume(index_)) return sb16_ ? value : static_cast<std::uint8_t>((value & 0xEE) | 0x11);
  if (index_ == kMic) return static_cast<std::uint8_t>(value & (sb16_ ? 0x07 : 0x06));
  if (index_ == kOutput) {
    return static_cast<std::uint8_t>(0x11 | (value & (kOutputStereo | kOutputFilterBypass)));
  }
  return value;
}

void SbMixer::Write(std::uint8_t value) {
  if (index_ == kReset) {
    Reset();
    return;
  }
  registers_[index_] = value;
}

void SbMixer::Reset() {
  registers_.fill(0);
  const std::uint8_t level = sb16_ ? 0xCC : 0x88;
  registers_[kVoice] = level;
  registers_[kMaster] = level;
  registers_[kFm] = level;
  // No figure is documented for the CT1345's line input; it starts where its other volumes do,
  // so that a recording is heard. The SB 16's starts at its documented 0 (−60 dB).
  if (!sb16_) registers_[kLineIn] = level;
}

void SbMixer::SetUpAtBoot() {
  for (const std::uint8_t index : {kVoice, kMaster, kFm, kLineIn}) registers_[index] = 0xFF;
}

}  // namespace pc
