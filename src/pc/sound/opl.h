#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/board/port_bus.h"
#include "pc/sound/output_mix.h"
#include "pc/sound/sound_tap.h"

namespace pc {

// The FM chip of an Adlib card (an OPL2 behind ports 388h/389h), modelled as far as software
// uses it as a DAC: every register is kept and logged on request, the status register answers
// with the two timers' flags, and the first operator of channel 1 sounds. That operator's phase
// runs at the chip's sample rate from its key-on; its output is taken at each register write,
// so a note held at frequency 0 gives a constant level, which the operator's attenuation
// (register 40h, 0.75 dB a step) then scales. Decay, sustain and the other operators are not
// modelled: a keyed operator with a non-zero attack rate sounds at full envelope.
class Opl {
 public:
  static constexpr std::uint16_t kIndexPort = 0x388;
  static constexpr std::uint16_t kDataPort = 0x389;
  // 3,579,545 Hz / 72: the chip's sample rate, about 49,716 Hz.
  static constexpr std::int64_t kMasterClockHz = 3'579'545;
  static constexpr std::int64_t kClocksPerSample = 72;
  // The operator's full output (a sine's crest at 0 dB) on the mix's scale.
  static constexpr std::int32_t kPeakLevel = 24'576;
  // The OPL2 answers with bits 1 and 2 set below its flags (an OPL3 would read 0 there).
  static constexpr std::uint8_t kStatusLowBits = 0x06;

  struct RegisterWrite {
    TimeNs time = 0;
    std::uint8_t index = 0;
    std::uint8_t value = 0;
    bool operator==(const RegisterWrite&) const = default;
  };

  Opl(PortBus& bus, const Clock& clock, OutputMix& mix);
  ~Opl();
  Opl(const Opl&) = delete;
  Opl& operator=(const Opl&) = delete;

  std::uint8_t Status(TimeNs now);
  void WriteIndex(std::uint8_t index) { index_ = index; }
  void WriteRegister(std::uint8_t index, std::uint8_t value, TimeNs now);
  std::uint8_t Register(std::uint8_t index) const { return registers_[index]; }

  // The operator's output now, on the mix's scale.
  std::int32_t OutputLevel() const { return level_; }
  // `level` attenuated by `steps` of 0.75 dB: the chip's 2^(-1/8) per step (0.7526 dB).
  static std::int32_t Attenuate(std::int32_t level, int steps);

  void StartLog() {
    logging_ = true;
    log_.clear();
  }
  void StopLog() { logging_ = false; }
  const std::vector<RegisterWrite>& Log() const { return log_; }

  // The bytes written to the sounding operator's level register (40h), one a frame.
  SoundTap& tap() { return tap_; }

  static std::int64_t SampleAt(TimeNs t);

 private:
  struct Timer {
    std::int64_t samplesPerStep = 4;
    bool running = false;
    bool masked = false;
    std::int64_t startSample = 0;
    std::int64_t watchedFrom = 0;  // overflows after this sample raise the flag
  };

  void AdvancePhase(TimeNs now);
  std::uint32_t PhaseIncrement() const;
  std::int32_t ComputeLevel() const;
  void UpdateFlags(TimeNs now);
  void WriteTimerControl(std::uint8_t value, TimeNs now);

  PortBus& bus_;
  const Clock& clock_;
  OutputMix& outputMix_;
  OutputMix::SourceId source_;
  SoundTap tap_;
  std::array<std::uint8_t, 256> registers_{};
  std::uint8_t index_ = 0;
  std::array<Timer, 2> timers_{};
  std::uint8_t flags_ = 0;
  std::uint32_t phase_ = 0;  // 2^20 units a cycle
  std::int64_t phaseSample_ = 0;
  bool keyOn_ = false;
  bool sounding_ = false;
  std::int32_t level_ = 0;
  bool logging_ = false;
  std::vector<RegisterWrite> log_;
};

}  // namespace pc
