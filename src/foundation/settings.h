#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/short_string.h"

// One colour of the panel, 6-bit DAC components.
struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const PaletteEntry&) const = default;
};
using Palette = std::array<PaletteEntry, 16>;

// Values of `playDevice`.
enum PlayDevice : std::uint8_t {
  SoundBlaster = 0,
  SoundBlaster20 = 1,
  SoundBlasterPro = 2,
  Sb16Mono = 3,
  Sb16Stereo = 4,
  LptDac = 5,
  LptStereoDac = 6,
  StereoInOne = 7,
  PcSpeaker = 8,
  Adlib = 9,
  SbPlusLptDac = 10,
};

// Values of `defectivePolicy`: what becomes of a module that loaded with an error.
enum DefectivePolicy : std::uint8_t { SkipAlways = 0, LoadAlways = 1, AskUser = 2 };

// Everything the user can adjust, with its default. Only the palette outlives a run (it is read
// from the configuration file); the rest starts from here every time.
struct Settings {
  Palette GuiPalette{};
  std::array<std::uint8_t, 4> scopeTrigger{1, 1, 1, 1};
  std::uint8_t masterTrigger = 1;
  std::array<std::uint8_t, 4> scopeOn{1, 1, 1, 1};
  std::uint8_t masterScopeOn = 1;
  std::uint8_t spectrumOn = 1;
  std::uint8_t lightsOn = 1;
  std::uint8_t levelLightsOn = 1;
  std::uint8_t logScale = 1;
  std::uint8_t defectivePolicy = AskUser;
  std::uint8_t fftMethod = 1;
  std::uint8_t peakHold = 75;
  std::uint8_t barSpeed = 128;
  std::array<std::uint16_t, 3> lightGain{10000, 10000, 30000};
  std::uint8_t loopSong = 0;
  std::uint8_t backwardJumps = 0;
  std::uint8_t stereoMixing = 0;
  std::uint8_t playDevice = PcSpeaker;
  std::uint16_t mixingRate = 18000;
  std::array<std::uint8_t, 6> mixerLevels{};
  std::uint8_t micLevel = 0;
  std::uint8_t outFilter = 0;
  std::uint8_t inputSource = 0;
};

extern Settings settings;

// The program file's path without its last four characters; the configuration file, the help
// pages and the picture are found from it.
extern ShortString programBase;
extern ShortString configFileName;

// The 118-byte configuration file.
constexpr std::size_t kConfigFileBytes = 118;
constexpr std::size_t kConfigPaletteOffset = 53;
inline constexpr char kConfigHeader[] = "Ondascope 2.0 configuration file.";
