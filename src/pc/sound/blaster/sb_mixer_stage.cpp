/*
 * Scales the card's DAC output and its recorded line input by Q16 gains looked up from the mixer's
 * registers, and low-passes the output while the filter is in circuit. Output works on a run in
 * place: gain first, then one Biquad a side, whose history carries over from run to run. Design
 * works out the coefficients again when the sample period changes, and filtering_ tells whether
 * the history belongs to the sound now playing. With no mixer, levels pass through untouched.
 */
#include "pc/sound/blaster/sb_mixer_stage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace pc {

namespace {

constexpr std::int32_t kUnity = 1 << 16;
constexpr std::uint8_t kSourceBits = 0x06;
constexpr std::uint8_t kSourceLine = 0x06;

std::int32_t GainOfDb(double db) {
  return static_cast<std::int32_t>(std::lround(kUnity * std::pow(10.0, db / 20.0)));
}

// Q16 gains of each register level, worked out once: the DAC's runs are scaled sample by
// sample.
struct GainTables {
  std::array<std::int32_t, 16> sb16{};
  std::array<std::int32_t, 8> pro{};
  GainTables() {
    for (int level = 0; level < 16; ++level) sb16[level] = GainOfDb(-4.0 * (15 - level));
    // Level 0 leaves the 4 dB line, which would put it at −28 dB: −46 dB gives a gain of 328 out
    // of 65,536.
    for (int level = 0; level < 8; ++level) {
      pro[level] = GainOfDb(level == 0 ? -46.0 : -4.0 * (7 - level));
    }
  }
};

const GainTables& Gains() {
  static const GainTables tables;
  return tables;
}

std::int32_t ClampLevel(double v) {
  return static_cast<std::int32_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

}  // namespace

double SbMixerStage::Biquad::Step(double x) {
  const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

// With all four history values equal, a steady input at that level comes out unchanged, because
// the low-pass has a gain of 1 for a constant.
void SbMixerStage::Biquad::Settle(double level) {
  x1 = x2 = y1 = y2 = level;
}

SbMixerStage::SbMixerStage(const SbMixer* mixer, bool sb16) : mixer_(mixer), sb16_(sb16) {}

std::int32_t SbMixerStage::Gain(std::uint8_t index, bool right) const {
  if (mixer_ == nullptr) return kUnity;
  const std::uint8_t value = mixer_->Register(index);
  if (sb16_) return Gains().sb16[right ? value & 0x0F : value >> 4];
  // The left side is bits 5 to 7 and the right side bits 1 to 3: EEh gives level 7 on both, a gain
  // of 65,536.
  return Gains().pro[right ? (value >> 1) & 7 : (value >> 5) & 7];
}

std::int64_t SbMixerStage::OutputGain(bool right) const {
  // Widened before multiplying, as two gains of 65,536 make 2^32. With both registers at −4 dB:
  // 41,350 × 41,350 / 65,536 = 26,089.
  return static_cast<std::int64_t>(Gain(SbMixer::kMaster, right)) * Gain(SbMixer::kVoice, right) /
         kUnity;
}

std::int32_t SbMixerStage::Scale(std::int32_t level, bool right) const {
  return static_cast<std::int32_t>(level * OutputGain(right) / kUnity);
}

bool SbMixerStage::FilterActive() const {
  return mixer_ != nullptr && !sb16_ && mixer_->FilterOn();
}

// The bilinear transform of the analog prototype, its corner pre-warped to the DAC's rate.
void SbMixerStage::Design(TimeNs periodNs) {
  designedFor_ = periodNs;
  const double rate = static_cast<double>(kNsPerSecond) / static_cast<double>(periodNs);
  // The tangent below grows without bound towards half the rate, so slow runs get a lower corner:
  // 1,800 Hz at a rate of 4,000 Hz. From about 7,111 Hz up the full 3,200 Hz holds.
  const double corner = std::min(kFilterCornerHz, 0.45 * rate);
  const double k = std::tan(std::numbers::pi * corner / rate);
  const double q = std::numbers::sqrt2 / 2;
  const double norm = 1 / (1 + k / q + k * k);
  for (Biquad& f : filters_) {
    f.b0 = k * k * norm;
    f.b1 = 2 * f.b0;
    f.b2 = f.b0;
    f.a1 = 2 * (k * k - 1) * norm;
    f.a2 = (1 - k / q + k * k) * norm;
  }
}

void SbMixerStage::Output(std::span<std::int32_t> left, std::span<std::int32_t> right,
                          TimeNs periodNs) {
  if (mixer_ == nullptr) return;
  const std::int64_t gainLeft = OutputGain(false);
  const std::int64_t gainRight = OutputGain(true);
  // Wide open, as the machine boots, scaling changes nothing.
  if (gainLeft != kUnity || gainRight != kUnity) {
    // The left span's length bounds both loops, so the right one must be at least as long.
    for (std::size_t i = 0; i < left.size(); ++i) {
      left[i] = static_cast<std::int32_t>(left[i] * gainLeft / kUnity);
      right[i] = static_cast<std::int32_t>(right[i] * gainRight / kUnity);
    }
  }
  if (!FilterActive()) {
    // Makes the next filtered run settle the history afresh instead of resuming from old samples.
    filtering_ = false;
    return;
  }
  if (periodNs != designedFor_ && periodNs > 0) Design(periodNs);
  if (!filtering_) {
    // Switched in: it starts from where the output stands.
    filters_[0].Settle(left.empty() ? 0 : left[0]);
    filters_[1].Settle(right.empty() ? 0 : right[0]);
    filtering_ = true;
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    // A second-order low-pass overshoots on a sharp step, so a full-scale input can leave the
    // 16-bit range.
    left[i] = ClampLevel(filters_[0].Step(left[i]));
    right[i] = ClampLevel(filters_[1].Step(right[i]));
  }
}

void SbMixerStage::Hold(std::int32_t& left, std::int32_t& right) {
  if (mixer_ == nullptr) return;
  left = Scale(left, false);
  right = Scale(right, true);
}

LineInput::Levels SbMixerStage::Input(const LineInput::Levels& line) const {
  if (mixer_ == nullptr) return line;
  // The SB 16 records line and microphone together by default; the SB Pro one source, picked
  // by register 0Ch. The microphone's jack has nothing in it.
  if (!sb16_ && (mixer_->Register(SbMixer::kInput) & kSourceBits) != kSourceLine) return {};
  const auto scale = [this](std::int32_t level, bool right) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(level) *
                                     Gain(SbMixer::kLineIn, right) / kUnity);
  };
  return {scale(line.left, false), scale(line.right, true)};
}

}  // namespace pc
