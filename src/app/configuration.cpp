#include "app/configuration.h"

#include <cstring>

#include "engine/card_detect.h"
#include "engine/sound_card.h"
#include "foundation/services.h"
#include "foundation/settings.h"

void InitConfiguration() {
  const Palette palette = settings.GuiPalette;
  settings = Settings{};
  settings.GuiPalette = palette;  // the status panel's start-up loads it
  const std::string path = ProgramPath();
  programBase = std::string_view(path).substr(0, path.size() >= 4 ? path.size() - 4 : 0);
  configFileName = programBase;
  configFileName.Append(".CFG");
  // The card found here is the card-present fact the Play Device and mixer dialogs consult.
  InitSoundCard();
  DetectSoundCard();
}

void ReadConfiguration() {
  std::uint16_t file = 0;
  if (!OpenFile(configFileName.View(), kOpenRead, file)) return;
  std::uint8_t buffer[kConfigFileBytes] = {};
  const bool complete = ReadBlock(file, buffer, sizeof buffer);
  CloseFile(file);
  // A file cut short is taken as absent rather than half-read.
  if (!complete) return;
  const std::size_t headerLength = std::strlen(kConfigHeader);
  buffer[0] = static_cast<std::uint8_t>(headerLength);
  if (std::memcmp(buffer + 1, kConfigHeader, headerLength) != 0) return;
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t* rgb = buffer + kConfigPaletteOffset + 3 * i;
    settings.GuiPalette[i] = PaletteEntry{rgb[0], rgb[1], rgb[2]};
  }
}
