/*
 * Answers what each output device needs and whether the detected hardware can serve it. The fixed
 * properties come from one constant table indexed by device number; the rate limits and
 * DeviceAllowed also read the global soundCard, so their answers hold only once detection has
 * filled it.
 */
#include "engine/device_table.h"

#include "engine/sound_card.h"

namespace {

// The rows must stand in the order of the device numbers, since DeviceEntry indexes them directly.
constexpr DeviceInfo kDevices[kDeviceCount] = {
    {"Sound Blaster", "SB", true, FrameFormat::kMono8, 4000, 22050},
    {"Sound Blaster 2.0", "SB 2.0", true, FrameFormat::kMono8, 4000, 44100},
    {"Sound Blaster Pro", "SB Pro", true, FrameFormat::kStereo8, 4000, 22050},
    {"SB 16 ASP Mono", "SB 16 Mono", true, FrameFormat::kMono16, 5100, 46000},
    {"SB 16 ASP Stereo", "SB 16 Stereo", true, FrameFormat::kStereo16, 5100, 46000},
    {"DAC on LPT", "LPT DAC Mono", false, FrameFormat::kMono8, 2000, 44100},
    {"Stereo DAC on LPT", "LPT DAC St", false, FrameFormat::kStereo8, 2000, 44100},
    {"Stereo-In-One", "Stereo in One", false, FrameFormat::kStereo8, 2000, 44100},
    {"PC Speaker", "PC Speaker", false, FrameFormat::kMono8, 2000, 19000},
    {"Adlib", "", false, FrameFormat::kMono8, 2000, 44100},
    {"SB + DAC on LPT", "", false, FrameFormat::kStereo8, 2000, 22050},
};

constexpr std::uint16_t kSb16MinRate = 5100;
constexpr std::uint16_t kSb16MaxRate = 46000;

// The range test relies on these devices having consecutive numbers. On an SB 16 the Sound Blaster
// 2.0 goes from 4000..44100 to 5100..46000, so its lower limit rises too.
bool WidenedBySb16(std::uint8_t device) {
  return soundCard.sb16Present && device >= SoundBlaster20 && device <= Sb16Stereo;
}

}  // namespace

const DeviceInfo& DeviceEntry(std::uint8_t device) {
  return kDevices[device < kDeviceCount ? device : std::uint8_t{PcSpeaker}];
}

std::uint8_t BytesPerFrame(std::uint8_t device) {
  switch (DeviceEntry(device).format) {
    case FrameFormat::kMono8:
      return 1;
    case FrameFormat::kStereo16:
      return 4;
    // 16-bit mono and 8-bit stereo both take two bytes.
    default:
      return 2;
  }
}

std::uint16_t MinimumRate(std::uint8_t device) {
  return WidenedBySb16(device) ? kSb16MinRate : DeviceEntry(device).minRate;
}

std::uint16_t MaximumRate(std::uint8_t device) {
  return WidenedBySb16(device) ? kSb16MaxRate : DeviceEntry(device).maxRate;
}

bool DeviceAllowed(std::uint8_t device) {
  if (!soundCard.present) {
    // Without a card only the timer-fed devices remain; `SbPlusLptDac` is one of those but needs
    // the DSP for half its sound.
    return !(device <= Sb16Stereo || device == SbPlusLptDac);
  }
  switch (device) {
    case SoundBlaster20:
      return soundCard.dspVersion.major >= 2;
    case SoundBlasterPro:
      return soundCard.proPresent;
    case Sb16Mono:
    case Sb16Stereo:
      return soundCard.sb16Present;
    default:
      return true;
  }
}
