/*
 * Turns a tick's frames into bin powers for the spectrum. AnalyseSpectrum chooses the size and the
 * side or sides by method; Transform loads the points in bit-reversed order, runs Butterflies in
 * place and stores the powers. A stereo method runs Transform twice over the same
 * spectrum.fftWork, so the first run's powers must be stored before the second begins.
 */
#include "visuals/fft.h"

#include "engine/playback.h"
#include "foundation/settings.h"
#include "visuals/scope_buffer.h"

namespace {

enum class Source : std::uint8_t { kMono, kLeft, kRight };

// The signed high byte of a frame value.
std::int8_t HighByte(std::int16_t v) {
  return static_cast<std::int8_t>(v >> 8);
}

// One point's input from the high bytes of the frame's slots, in signed 8-bit arithmetic.
// Slots 0 and 3 are mixed to the left, 1 and 2 to the right.
std::int8_t PointInput(const std::uint8_t* buffer, std::uint16_t frame, Source source) {
  const int h0 = HighByte(FrameValue(buffer, frame, 0));
  const int h1 = HighByte(FrameValue(buffer, frame, 1));
  const int h2 = HighByte(FrameValue(buffer, frame, 2));
  const int h3 = HighByte(FrameValue(buffer, frame, 3));
  switch (source) {
    case Source::kLeft:
      // Doubling gives a side's two slots the weight of the four mono slots. Line input reaches at
      // most 8128, high byte 31, so 2 * (31 + 31) = 124 still fits.
      return static_cast<std::int8_t>(2 * static_cast<std::int8_t>(h0 + h3));
    case Source::kRight:
      return static_cast<std::int8_t>(2 * static_cast<std::int8_t>(h1 + h2));
    case Source::kMono:
      break;
  }
  return static_cast<std::int8_t>(h0 + h1 + h2 + h3);
}

// One transform of `points` points spread over the tick's frames; its first points / 2 bin
// powers go to binPower[firstBin ..].
void Transform(const std::uint8_t* buffer, int points, Source source, int firstBin) {
  const int stages = points == 64 ? 6 : 7;
  // framesPerTick / points in 8.8, turned into the step form.
  const auto ratio = static_cast<std::uint16_t>(playback.framesPerTick * 8 / (points / 32));
  // The high byte holds whole frames times 8, the bytes of a frame, and the low byte the fraction.
  // With 440 frames and 64 points, ratio is 0x06E0 (6.875) and step 0x30E0.
  const auto step = static_cast<std::uint16_t>(((ratio >> 8) * 8) << 8 | (ratio & 0xFF));

  FftValue* work = spectrum.fftWork.data();
  FramePosition p;
  for (int n = 0; n < points; ++n) {
    work[BitReverse(static_cast<unsigned>(n), stages)] = {PointInput(buffer, p.frame, source), 0};
    p.Advance(step);
  }
  Butterflies(work, stages, points == 64 ? twiddle64.data() : twiddle128.data());

  const int shift = points == 64 ? 6 : 7;
  for (int k = 0; k < points / 2; ++k) {
    // Unsigned, since two squares of up to 2^30 each could overflow a signed sum.
    const std::uint32_t re = static_cast<std::uint32_t>(work[k].re * work[k].re);
    const std::uint32_t im = static_cast<std::uint32_t>(work[k].im * work[k].im);
    spectrum.binPower[firstBin + k] = static_cast<std::uint16_t>((re + im) >> shift);
  }
}

}  // namespace

void Butterflies(FftValue* work, int stages, const TwiddleFactor* twiddles) {
  const int points = 1 << stages;
  const TwiddleFactor* next = twiddles;
  for (int s = 0; s < stages; ++s) {
    const int half = 1 << s;
    const int span = half << 1;
    // One factor serves every group of the stage, so the table is read straight through: 1 + 2 + 4
    // + ... = 63 factors for 64 points.
    for (int j = 0; j < half; ++j) {
      const std::int32_t c = next->cos;
      const std::int32_t sn = next->sin;
      ++next;
      for (int k = j; k < points; k += span) {
        FftValue& a = work[k];
        FftValue& b = work[k + half];
        const auto tr = static_cast<std::int16_t>((b.re * c - b.im * sn) >> 14);
        const auto ti = static_cast<std::int16_t>((b.im * c + b.re * sn) >> 14);
        // b is written first because both results need the old a.
        b.re = static_cast<std::int16_t>(a.re - tr);
        b.im = static_cast<std::int16_t>(a.im - ti);
        a.re = static_cast<std::int16_t>(a.re + tr);
        a.im = static_cast<std::int16_t>(a.im + ti);
      }
    }
  }
}

void AnalyseSpectrum(const std::uint8_t* buffer) {
  const std::uint8_t method = SpectrumMethod();
  const int points = FftPoints(method);
  if (StereoMethod(method)) {
    Transform(buffer, points, Source::kRight, points / 2);
    Transform(buffer, points, Source::kLeft, 0);
  } else {
    Transform(buffer, points, Source::kMono, 0);
  }
}
