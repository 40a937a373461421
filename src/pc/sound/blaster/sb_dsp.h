#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/board/virtual_time.h"
#include "pc/sound/blaster/sb_dac.h"
#include "pc/sound/blaster/sb_mixer.h"

namespace pc {

// What distinguishes one DSP from another.
struct SbDspModel {
  std::uint8_t major = 4;
  std::uint8_t minor = 5;
  // SB 16 commands (41h/42h, Bxh, Cxh), 16-bit DMA, a loudspeaker that is always on.
  bool sb16 = true;
  int dma8 = 1;
  int dma16 = 5;  // the 8-bit channel when 16-bit data go through it
};

// The DSP's command decoder: the reset handshake at base + 6, commands and their data at
// base + 0Ch, replies at base + 0Ah with their status at base + 0Eh. It turns commands into
// transfers of the DAC (sb_dac.h).
//
// Reset: a 1 at base + 6 held for at least 3 µs, then a 0; the DSP answers AAh 40 µs after the
// 0 (the DSP's own firmware start; the vendors give "up to 100 µs") and takes commands from then.
// While held in reset and until it answers, its write status reads busy. A reset stops any
// transfer, empties the reply queue and, below DSP 4, switches the loudspeaker off.
class SbDsp {
 public:
  static constexpr TimeNs kResetPulseNs = 3 * kNsPerMicrosecond;
  static constexpr TimeNs kResetAnswerNs = 40 * kNsPerMicrosecond;
  static constexpr std::uint8_t kResetAnswer = 0xAA;
  // Status reads: bit 7 is the flag, the other bits read 1.
  static constexpr std::uint8_t kStatusFlag = 0x80;
  static constexpr std::uint8_t kStatusRest = 0x7F;

  // `mixer` is null on cards without one; SB Pro stereo comes from its output register.
  SbDsp(const SbDspModel& model, SbDac& dac, const SbMixer* mixer, std::function<void()> onReset);

  void WriteReset(std::uint8_t value, TimeNs now);
  void WriteCommand(std::uint8_t value, TimeNs now);
  std::uint8_t ReadData(TimeNs now);
  std::uint8_t WriteStatus(TimeNs now) const;
  std::uint8_t ReadStatus(TimeNs now) const;
  bool DataAvailable(TimeNs now) const { return queued_ > 0 && now >= answerAt_; }

  std::uint8_t timeConstant() const { return timeConstant_; }
  bool SpeakerOn() const { return speakerOn_; }

 private:
  bool Supports(std::uint8_t command) const;
  static int ArgumentCount(std::uint8_t command);
  void Execute(TimeNs now);
  void StartTransfer(SbTransfer::Kind kind, std::uint32_t count, bool autoInit, bool highSpeed,
                     TimeNs now);
  void StartSb16Transfer(TimeNs now);
  void Queue(std::uint8_t value);
  std::uint16_t Argument16() const { return static_cast<std::uint16_t>(args_[0] | args_[1] << 8); }

  SbDspModel model_;
  SbDac& dac_;
  const SbMixer* mixer_;
  std::function<void()> onReset_;

  bool resetHeld_ = false;
  TimeNs resetSince_ = 0;
  TimeNs answerAt_ = 0;  // replies become readable from here (the reset's AAh)

  std::array<std::uint8_t, 8> queue_{};
  int queueHead_ = 0;
  int queued_ = 0;
  std::uint8_t lastRead_ = 0;

  std::uint8_t command_ = 0;
  int argsNeeded_ = 0;
  int argsHave_ = 0;
  std::array<std::uint8_t, 3> args_{};

  std::uint8_t timeConstant_ = 0;
  std::uint16_t blockSize_ = 0x7FF;  // command 48h
  bool speakerOn_ = false;
};

}  // namespace pc
