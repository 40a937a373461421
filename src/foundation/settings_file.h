#pragma once

// The configuration file's bytes. The first 118 are the layout every copy of the program reads:
// header text and palette. After them come the other settings, as records that a reader takes
// one by one while they are sound:
//
//   offset 118: "OSET"
//   then records: tag, length, `length` bytes of values, check byte (the record's bytes sum to
//   0 modulo 256); tag 0 with length 0 ends the list.
//
// A record of a tag this program does not know is passed over, one longer than this program
// expects gives its first bytes (a later program may add values at its end), a value out of its
// range keeps its default. A record that runs past the end of the file or fails its check ends
// the reading: what follows it cannot be trusted.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/settings.h"

// What a configuration file held: each value only when the file held it whole and sound.
struct SavedSettings {
  std::optional<Palette> palette;
  std::optional<std::uint8_t> playDevice;
  std::optional<std::uint16_t> mixingRate;
  std::optional<std::uint8_t> loopSong;
  std::optional<std::uint8_t> backwardJumps;
  std::optional<std::uint8_t> stereoMixing;
  std::optional<std::uint8_t> tempoCommands;
  std::optional<std::uint8_t> defectivePolicy;
  std::optional<std::uint8_t> fftMethod;
  std::optional<std::uint8_t> logScale;
  std::optional<std::uint8_t> peakHold;
  std::optional<std::uint8_t> barSpeed;
  std::optional<std::array<std::uint16_t, 3>> lightGain;
  // The SB Pro mixer, saved only once the levels had been read from the card.
  std::optional<std::array<std::uint8_t, 6>> mixerLevels;
  std::optional<std::uint8_t> micLevel;
  std::optional<std::uint8_t> inputSource;
  std::optional<std::uint8_t> outFilter;
};

// The longest file the reader looks at; the settings take a fraction of it.
constexpr std::size_t kConfigFileLimit = 4096;

// The values of a file's bytes (any bytes: damaged, short or foreign files give what is sound).
SavedSettings ReadSettingsFile(std::span<const std::uint8_t> bytes);
// The file "Save" writes: the 118-byte layout with the palette, then every other setting the
// dialogs set.
std::vector<std::uint8_t> SettingsFileBytes(const Settings& values);
