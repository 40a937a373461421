#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "pc/board/virtual_time.h"
#include "pc/sound/blaster/line_input.h"
#include "pc/sound/blaster/sb_mixer.h"

namespace pc {

// What the mixer chip does to the sound, from its registers: the card's DAC scaled by the
// master and voice volumes on the way to the speakers and, on an SB Pro, through its output
// low-pass unless register 0Eh bypasses it; the recorded input chosen by register 0Ch and
// scaled by the line-in volume.
//
// Steps: an SB Pro keeps three bits a side, level 0 at −46 dB and levels 1 to 7 from −24 dB to
// 0 dB in 4 dB steps (the CT1345's range as the vendor's programming guide gives it); an SB 16's
// compatibility registers keep four bits a side, 0 to 15 from −60 dB to 0 dB in 4 dB steps
// (the same guide). The SB Pro's output filter is modelled as a second-order Butterworth low-
// pass with its corner at 3.2 kHz, the figure the guide gives for the CT1345's low-pass filter;
// the SB 16 has no switchable output filter (its filtering follows the rate by itself).
class SbMixerStage {
 public:
  static constexpr double kFilterCornerHz = 3200.0;

  // `mixer` null: a card without one, heard at full scale with nothing in between.
  SbMixerStage(const SbMixer* mixer, bool sb16);

  // One run of DAC levels `periodNs` apart, scaled and filtered in place.
  void Output(std::span<std::int32_t> left, std::span<std::int32_t> right, TimeNs periodNs);
  // A level the DAC holds (direct output, a reset, a change of the volumes): scaled only; the
  // filter acts on the DAC's runs of samples.
  void Hold(std::int32_t& left, std::int32_t& right);
  // What the ADC hears of the line input.
  LineInput::Levels Input(const LineInput::Levels& line) const;

  // Q16 gain of a volume register's side.
  std::int32_t Gain(std::uint8_t index, bool right) const;

 private:
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Step(double x);
    void Settle(double level);
  };
  bool FilterActive() const;
  void Design(TimeNs periodNs);
  // Q16: master times voice.
  std::int64_t OutputGain(bool right) const;
  std::int32_t Scale(std::int32_t level, bool right) const;

  const SbMixer* mixer_;
  bool sb16_;
  TimeNs designedFor_ = 0;
  std::array<Biquad, 2> filters_{};
  bool filtering_ = false;
};

}  // namespace pc
