#pragma once

// The bytes of a configuration file beside the program that gives the panel these colours.

#include <cstring>
#include <string>

#include "foundation/settings.h"

namespace testing_support {

inline std::string ConfigFileBytes(const Palette& palette) {
  std::string config(kConfigFileBytes, '\0');
  config[0] = static_cast<char>(std::strlen(kConfigHeader));
  std::memcpy(config.data() + 1, kConfigHeader, std::strlen(kConfigHeader));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    config[kConfigPaletteOffset + 3 * i] = static_cast<char>(palette[i].red);
    config[kConfigPaletteOffset + 3 * i + 1] = static_cast<char>(palette[i].green);
    config[kConfigPaletteOffset + 3 * i + 2] = static_cast<char>(palette[i].blue);
  }
  return config;
}

}  // namespace testing_support
