#pragma once

// The psychedelic lights (three discs whose DAC entries follow the low, middle and high bands
// of the spectrum) and the level lights beside the master oscilloscope (each channel's swing
// over the last tick, falling back slowly).

#include <array>
#include <cstdint>

// Last entry of the low, middle and high band in `barTarget`; entry 0 never counts.
using BandLimits = std::array<std::uint8_t, 3>;

struct LightsState {
  std::array<std::uint8_t, 3> bandLevel{};          // low, middle, high: 0..63
  std::array<std::uint8_t, 4> channelLevel{};       // channels 1..4: newest level
  std::array<std::uint8_t, 4> channelLevelShown{};  // channels 1..4: level drawn
};

extern LightsState lights;
// The picture mode's palette as it pulses, loaded into the DAC on each of its passes.
extern std::array<std::uint8_t, 768> pulsePalette;

// The main screen's bands of the method: method 1 has 64 bars, the others 32 a side.
BandLimits MainScreenBandLimits(std::uint8_t method);

// Each band's gain-weighted sum of `barTarget` (left and right together when `stereo`),
// doubled when `doubled`, at most 63, falling by at most `decayStep`, at least `floor`.
void ComputeBandLevels(const BandLimits& limits, bool stereo, bool doubled, std::uint8_t floor);
// The band levels of the main screen into DAC entries 6 (red), 3 (green) and 2 (yellow).
void UpdatePsychedelicLights(const BandLimits& limits);
// Measures each channel's swing in the ScopeBuffer and redraws the four level bars.
void UpdateLevelLights(const std::uint8_t* buffer);
// Puts every level light out (the columns show their unlit colours).
void ClearLevelLights();
// Flips `levelLightsOn`; switching off puts the lights out.
void ToggleLevelLights();
// Start-up: the default `lightGain`, the picture palette cleared.
void InitLights();
// Start-up: every channel level 0.
void InitLevelLights();
