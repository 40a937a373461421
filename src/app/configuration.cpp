#include "app/configuration.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/card_detect.h"
#include "engine/device_table.h"
#include "engine/pro_mixer.h"
#include "engine/sound_card.h"
#include "foundation/services.h"
#include "foundation/settings.h"
#include "foundation/settings_file.h"
#include "screens/message_boxes.h"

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

namespace {

// The file name without its folder, as the message box names it.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Why DOS could not write the file, in the message box's words.
std::string_view WriteFailure(std::uint16_t error) {
  switch (error) {
    case pc::dos_error::kAccessDenied:
      return "it is write-protected";
    case pc::dos_error::kPathNotFound:
      return "its folder is not there";
    case pc::dos_error::kTooManyOpenFiles:
      return "too many files are open";
    case pc::dos_error::kDriveNotReady:
      return "the drive is not ready";
    case pc::dos_error::kDiskFull:
      return "the disk is full";
    default:
      return "DOS refused it";
  }
}

std::uint16_t WriteConfigurationFile(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t file = 0;
  if (const std::uint16_t error = CreateFile(configFileName.View(), file); error != 0) return error;
  const std::uint16_t error = WriteBlock(file, bytes.data(), bytes.size());
  CloseFile(file);
  return error;
}

void Apply(const SavedSettings& saved) {
  if (saved.palette) settings.GuiPalette = *saved.palette;
  // A device this machine's card cannot serve leaves the start device.
  if (saved.playDevice && DeviceAllowed(*saved.playDevice)) settings.playDevice = *saved.playDevice;
  if (saved.mixingRate) settings.mixingRate = *saved.mixingRate;
  const auto take = [](const std::optional<std::uint8_t>& value, std::uint8_t& setting) {
    if (value) setting = *value;
  };
  take(saved.loopSong, settings.loopSong);
  take(saved.backwardJumps, settings.backwardJumps);
  take(saved.stereoMixing, settings.stereoMixing);
  take(saved.tempoCommands, settings.tempoCommands);
  take(saved.defectivePolicy, settings.defectivePolicy);
  take(saved.fftMethod, settings.fftMethod);
  take(saved.logScale, settings.logScale);
  take(saved.peakHold, settings.peakHold);
  take(saved.barSpeed, settings.barSpeed);
  if (saved.lightGain) settings.lightGain = *saved.lightGain;
  take(saved.outFilter, settings.outFilter);
  // The levels are the card's: they go back to it, and only to a card with the mixer.
  if (saved.mixerLevels && saved.micLevel && saved.inputSource && soundCard.proPresent) {
    settings.mixerLevels = *saved.mixerLevels;
    settings.micLevel = *saved.micLevel;
    settings.inputSource = *saved.inputSource;
    WriteMixer();
  }
}

}  // namespace

void ReadConfiguration() {
  std::uint16_t file = 0;
  if (!OpenFile(configFileName.View(), kOpenRead, file)) return;
  std::uint32_t size = 0;
  if (!FileSize(file, size)) size = kConfigFileBytes;
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(size, kConfigFileLimit));
  // What did arrive of a file that reads short is judged as far as it goes.
  const std::uint16_t got = ReadUpTo(file, bytes.data(), bytes.size());
  CloseFile(file);
  bytes.resize(got);
  Apply(ReadSettingsFile(bytes));
}

ShortString SaveResultText(std::uint16_t dosError) {
  std::string text = "  ";
  if (dosError == 0) {
    text += "Settings saved in ";
    text += FileNameOf(configFileName.View());
  } else {
    text += "Can't save ";
    text += FileNameOf(configFileName.View());
    text += ": ";
    text += WriteFailure(dosError);
  }
  text += ".  ";
  return ShortString(text);
}

void SaveConfiguration() {
  MessageBox(SaveResultText(WriteConfigurationFile(SettingsFileBytes(settings))));
}
