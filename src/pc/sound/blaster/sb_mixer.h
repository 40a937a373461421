#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The mixer chip of a Sound Blaster Pro (CT1345), or the SB Pro-compatible registers of an
// SB 16's mixer: an index at base + 4, the register at base + 5. Every register keeps what was
// written; what reads back differs between the chips:
// - SB Pro volumes (04h voice, 22h master, 26h FM, 28h CD, 2Eh line in) keep three bits a side
//   (bits 7..5 and 3..1); the unused bits 4 and 0 read as 1, so F2h written to 22h reads F3h.
//   Its microphone level (0Ah) keeps bits 2..1, and the output register (0Eh) keeps bits 1 and
//   5 and reads 11h above them.
// - The SB 16 keeps four bits a side for the volumes (F2h reads F2h) and three for the
//   microphone.
// What the levels, the filter and the recording source do to the sound is the mixer stage's
// (sb_mixer_stage.h).
class SbMixer {
 public:
  static constexpr std::uint8_t kReset = 0x00;
  static constexpr std::uint8_t kVoice = 0x04;
  static constexpr std::uint8_t kMic = 0x0A;
  static constexpr std::uint8_t kInput = 0x0C;
  static constexpr std::uint8_t kOutput = 0x0E;
  static constexpr std::uint8_t kMaster = 0x22;
  static constexpr std::uint8_t kFm = 0x26;
  static constexpr std::uint8_t kCd = 0x28;
  static constexpr std::uint8_t kLineIn = 0x2E;
  static constexpr std::uint8_t kOutputStereo = 0x02;
  static constexpr std::uint8_t kOutputFilterBypass = 0x20;

  explicit SbMixer(bool sb16) : sb16_(sb16) { Reset(); }

  void SelectRegister(std::uint8_t index) { index_ = index; }
  std::uint8_t SelectedRegister() const { return index_; }
  std::uint8_t Read() const;
  void Write(std::uint8_t value);
  // The power-on levels: each chip's documented defaults (SB Pro: voice and master at 4 of 7;
  // SB 16: 24 of 31), the SB Pro's line input as its other volumes, everything else 0.
  void Reset();
  // What the card's set-up program in AUTOEXEC.BAT leaves at boot: master, voice, FM and line in
  // fully open, so a song sounds as loud on a card with a mixer as on one without.
  void SetUpAtBoot();

  bool Stereo() const { return (registers_[kOutput] & kOutputStereo) != 0; }
  bool FilterOn() const { return (registers_[kOutput] & kOutputFilterBypass) == 0; }
  std::uint8_t Register(std::uint8_t index) const { return registers_[index]; }

 private:
  bool sb16_;
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, 256> registers_{};
};

}  // namespace pc
