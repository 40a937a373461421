#pragma once

// The spectrum analyser: one tick of the ScopeBuffer's frames through a fixed-point FFT of 64
// or 128 points, the bin powers scaled to bar heights, and the bars drawn as LED columns with
// falling tops and held peaks in the panel below the master oscilloscope. The bar heights
// drive the psychedelic lights too.

#include <array>
#include <cstdint>

// One entry of the transform: real and imaginary part.
struct FftValue {
  std::int16_t re = 0;
  std::int16_t im = 0;
};

struct SpectrumState {
  std::array<FftValue, 128> fftWork{};
  // Mono or left bins first, right bins straight after them.
  std::array<std::uint16_t, 128> binPower{};
  // Stereo methods: entries 0..31 left, 32..63 right.
  std::array<std::uint8_t, 64> barTarget{};
  std::array<std::uint8_t, 64> barLevel{};   // units drawn
  std::array<std::uint8_t, 64> peakLevel{};  // 0 = no marker; it occupies unit peakLevel − 1
  std::array<std::uint8_t, 64> peakTimer{};
  std::array<std::uint8_t, 256> logCoarse{};
  std::array<std::uint8_t, 1024> logFine{};
  std::uint8_t layoutMethod = 0;  // the method the panel was last laid out for; 0 none
};

extern SpectrumState spectrum;

// The tallest bar, in units of two rows.
constexpr std::uint8_t kBarUnits = 68;

// `fftMethod` 1..5 (anything else counts as 1).
std::uint8_t SpectrumMethod();
constexpr bool StereoMethod(std::uint8_t method) {
  return method == 4 || method == 5;
}
// Points of the method's transform: 128 for methods 1, 3 and 5, 64 for 2 and 4.
constexpr int FftPoints(std::uint8_t method) {
  return method == 2 || method == 4 ? 64 : 128;
}
// Bars of the method: 32 for methods 2 and 3, 64 for the others.
constexpr int BarCount(std::uint8_t method) {
  return method == 2 || method == 3 ? 32 : 64;
}

// Start-up: the log tables into working memory, `peakHold` 75, `barSpeed` 128; nothing on
// the screen yet.
void InitSpectrum();
// The transform(s) of `fftMethod` over this pass's frames, into `binPower`.
void AnalyseSpectrum(const std::uint8_t* buffer);
// `binPower` to `barTarget`, logarithmic while `logScale` is set.
void ScaleBars();
// Every bar of the method towards its target, falling by at most `decayStep` units, with the
// peak markers held for `peakHold`.
void DrawBars();
// Zeroes the bar targets and levels, the peaks and their timers, and the first 64 bins.
void ResetSpectrum();
// "Quit" and "Help" stand where the spectrum's layout leaves room: the panel that owns them
// moves them when the layout asks (null while there is no panel).
using QuitHelpMover = void (*)(bool stereoLayout);
extern QuitHelpMover moveQuitAndHelp;
// Draws the panel's frames and unlit grid for the current method and clears the lit bars; the
// stereo layout asks for "Quit" and "Help" in its middle gap, a mono one at the panel's edges.
void LayoutSpectrumPanel();
// After a full redraw no layout is on the screen any more: the next layout draws everything.
void ForgetSpectrumLayout();
// The unlit grid of a mono method.
void DrawBarGrid();
