/*
 * Keeps the chip's registers and derives from them one operator's level and two timers' flags,
 * with no periodic work. A register write first moves the phase on to the present, then stores the
 * value, applies key or timer effects and sends the new level to the mix if it changed. Timer
 * overflows are worked out from elapsed samples when the status is read or register 04h is
 * written. SampleAt gives phase and timers their common time base.
 */
#include "pc/sound/opl.h"

#include "pc/chips/pit.h"

namespace pc {

namespace {

// Quarter of a sine at the chip's 1,024 phase steps, taken mid-step as its ROM does
// (sin((2i + 1)π / 1024)), evaluated by the compiler.
constexpr std::array<std::int16_t, 256> MakeQuarterSine() {
  constexpr double kPi = 3.14159265358979323846;
  std::array<std::int16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double x = kPi * (2 * i + 1) / 1024;
    double term = x;
    double sum = x;
    // Sums the sine's power series: each term is the previous one times −x² / (2n(2n + 1)),
    // starting from x. The angle stays below π/2, where these twelve terms are ample for 16 bits.
    for (int n = 1; n < 12; ++n) {
      term *= -x * x / ((2 * n) * (2 * n + 1));
      sum += term;
    }
    table[i] = static_cast<std::int16_t>(sum * 32767 + 0.5);
  }
  return table;
}
constexpr std::array<std::int16_t, 256> kQuarterSine = MakeQuarterSine();

// 65,536 × 2^(-k/8): one octave of the chip's attenuation in its eight 0.75 dB steps.
constexpr std::array<std::int64_t, 8> kStepGain = {65536, 60097, 55109, 50535,
                                                   46341, 42495, 38968, 35734};

// Frequency multipliers in halves (register 20h, bits 0..3): 0.5, 1, 2, ... 10, 10, 12, 12, 15, 15.
constexpr std::array<std::uint32_t, 16> kMultiplierHalves = {1,  2,  4,  6,  8,  10, 12, 14,
                                                             16, 18, 20, 20, 24, 24, 30, 30};

constexpr std::uint8_t kWaveSelectEnable = 0x20;  // register 01h
constexpr std::uint8_t kKeyOn = 0x20;             // register B0h
constexpr std::uint8_t kTimerReset = 0x80;        // register 04h
constexpr std::uint8_t kTimer1Flag = 0x40;
constexpr std::uint8_t kTimer2Flag = 0x20;
constexpr std::uint8_t kIrqFlag = 0x80;

// One of the four waveforms at a 10-bit phase, in 1.15 fixed point.
std::int32_t Wave(std::uint32_t index, int waveform) {
  const std::uint32_t quarter = (index >> 8) & 3;
  const std::uint32_t i = index & 255;
  // Odd quarters read the table backwards, so steps 255 and 256 both give its last entry, 32767.
  const std::int32_t magnitude = (quarter & 1) ? kQuarterSine[255 - i] : kQuarterSine[i];
  const bool negativeHalf = quarter >= 2;
  switch (waveform) {
    case 1:  // half sine
      return negativeHalf ? 0 : magnitude;
    case 2:  // rectified sine
      return magnitude;
    case 3:  // rising quarters only
      return (quarter & 1) ? 0 : magnitude;
    default:
      return negativeHalf ? -magnitude : magnitude;
  }
}

}  // namespace

Opl::Opl(PortBus& bus, const Clock& clock, OutputMix& mix)
    : bus_(bus),
      clock_(clock),
      outputMix_(mix),
      source_(mix.AddSource(OutputMix::Pan::kCentre, OutputMix::Coupling::kAc)),
      tap_("fm", 1, 8, Pit::kClockHz) {
  timers_[0].samplesPerStep = 4;   // 80 µs
  timers_[1].samplesPerStep = 16;  // 320 µs
  bus_.Map(
      kIndexPort, kDataPort,
      [this](std::uint16_t port) -> std::uint8_t {
        return port == kIndexPort ? Status(clock_.Now()) : 0xFF;
      },
      [this](std::uint16_t port, std::uint8_t value) {
        if (port == kIndexPort) {
          WriteIndex(value);
        } else {
          WriteRegister(index_, value, clock_.Now());
        }
      });
  outputMix_.AddTap(tap_);
}

Opl::~Opl() {
  // The port handlers capture this object, so they are removed before the tap and source they lead
  // to.
  bus_.Unmap(kIndexPort, kDataPort);
  outputMix_.RemoveTap(tap_);
  outputMix_.RemoveSource(source_);
}

std::int64_t Opl::SampleAt(TimeNs t) {
  // Computed from absolute time, so rounding does not build up from call to call. The product
  // needs 128 bits: 64 would overflow after about 43 minutes.
  return static_cast<std::int64_t>(static_cast<__int128>(t) * kMasterClockHz /
                                   (kClocksPerSample * kNsPerSecond));
}

std::int32_t Opl::Attenuate(std::int32_t level, int steps) {
  if (steps < 0) steps = 0;
  // Eight steps halve the level, hence one more shift per eight; the other 16 bits undo the
  // table's scale. For 24,576 and 9 steps: 24,576 × 60,097 >> 17 = 11,268.
  const int shift = 16 + steps / 8;
  if (shift >= 48) return 0;
  const std::int64_t magnitude =
      (static_cast<std::int64_t>(level < 0 ? -level : level) * kStepGain[steps % 8]) >> shift;
  return static_cast<std::int32_t>(level < 0 ? -magnitude : magnitude);
}

std::uint32_t Opl::PhaseIncrement() const {
  const std::uint32_t fnum = registers_[0xA0] | (registers_[0xB0] & 0x03u) << 8;
  const std::uint32_t block = (registers_[0xB0] >> 2) & 7;
  // The table holds halves, so the last shift takes the factor 2 out again. F-number 580, block 4
  // and multiplier 1 give 580 × 16 × 2 / 2 = 9,280 units a sample, about 440 Hz.
  return ((fnum << block) * kMultiplierHalves[registers_[0x20] & 15]) >> 1;
}

void Opl::AdvancePhase(TimeNs now) {
  const std::int64_t sample = SampleAt(now);
  if (sample <= phaseSample_) return;
  const std::uint64_t steps = static_cast<std::uint64_t>(sample - phaseSample_);
  // Jumps over all elapsed samples at once. The mask wraps the phase at one cycle, 2^20 units.
  phase_ = static_cast<std::uint32_t>((phase_ + steps * PhaseIncrement()) & 0xFFFFF);
  phaseSample_ = sample;
}

std::int32_t Opl::ComputeLevel() const {
  if (!sounding_) return 0;
  const int waveform = (registers_[0x01] & kWaveSelectEnable) ? registers_[0xE0] & 3 : 0;
  // The phase's top 10 of 20 bits pick the step in the wave.
  const std::int32_t crest = Wave(phase_ >> 10, waveform) * kPeakLevel / 32767;
  return Attenuate(crest, registers_[0x40] & 0x3F);
}

void Opl::WriteRegister(std::uint8_t index, std::uint8_t value, TimeNs now) {
  if (logging_) log_.push_back(RegisterWrite{now, index, value});
  // Must come before the store: the time already passed ran at the old frequency.
  AdvancePhase(now);
  registers_[index] = value;
  switch (index) {
    case 0x04:
      WriteTimerControl(value, now);
      break;
    case 0x40:
      tap_.Record(now, value);
      break;
    case 0xB0: {
      const bool key = (value & kKeyOn) != 0;
      // Only a change of the key bit counts, so rewriting B0h with the key still on changes the
      // pitch without restarting the phase. The attack rate is read at this moment alone; a later
      // write to 60h does not start or stop the note.
      if (key && !keyOn_) {
        phase_ = 0;  // a key-on restarts the phase
        sounding_ = (registers_[0x60] >> 4) != 0;
      } else if (!key && keyOn_ && (registers_[0x80] & 0x0F) != 0) {
        sounding_ = false;  // released (a release rate of 0 holds the level)
      }
      keyOn_ = key;
      break;
    }
    default:
      break;
  }
  const std::int32_t level = ComputeLevel();
  if (level != level_) {
    level_ = level;
    outputMix_.SetLevel(source_, now, level);
  }
}

void Opl::UpdateFlags(TimeNs now) {
  const std::int64_t sample = SampleAt(now);
  for (int k = 0; k < 2; ++k) {
    Timer& timer = timers_[k];
    if (!timer.running || timer.masked) continue;
    // The counter overflows every period from its start and reloads.
    const std::int64_t period = (256 - registers_[0x02 + k]) * timer.samplesPerStep;
    // The first overflow strictly after watchedFrom. With a period of 4 samples and a start at
    // 100, watching from 109 gives 100 + (9 / 4 + 1) × 4 = 112.
    const std::int64_t firstAfter =
        timer.startSample + ((timer.watchedFrom - timer.startSample) / period + 1) * period;
    if (sample >= firstAfter) flags_ |= k == 0 ? kTimer1Flag : kTimer2Flag;
  }
}

void Opl::WriteTimerControl(std::uint8_t value, TimeNs now) {
  // Overflows up to now are collected under the old start and mask bits before these change.
  UpdateFlags(now);
  const std::int64_t sample = SampleAt(now);
  // With the reset bit set the other bits are ignored, so timers keep running. Moving watchedFrom
  // to now keeps overflows already cleared from raising their flags again.
  if (value & kTimerReset) {
    flags_ = 0;
    for (Timer& timer : timers_) timer.watchedFrom = sample;
    return;
  }
  timers_[0].masked = (value & 0x40) != 0;
  timers_[1].masked = (value & 0x20) != 0;
  for (int k = 0; k < 2; ++k) {
    Timer& timer = timers_[k];
    const bool start = (value & (1 << k)) != 0;
    // A timer already running keeps its start, so writing its start bit again does not shift its
    // overflows.
    if (start && !timer.running) timer.startSample = timer.watchedFrom = sample;
    if (timer.masked) timer.watchedFrom = sample;
    timer.running = start;
  }
}

std::uint8_t Opl::Status(TimeNs now) {
  UpdateFlags(now);
  std::uint8_t status = flags_ | kStatusLowBits;
  // The top bit is derived at each read and not kept in flags_: with timer 1 overflowed alone, the
  // answer is C6h.
  if (flags_ & (kTimer1Flag | kTimer2Flag)) status |= kIrqFlag;
  return status;
}

}  // namespace pc
