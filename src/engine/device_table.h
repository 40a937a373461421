#pragma once

// The output devices and what each needs: kind, frame format, rate range, names.

#include <cstdint>
#include <string_view>

#include "foundation/settings.h"

constexpr std::uint8_t kDeviceCount = 11;

enum class FrameFormat : std::uint8_t { kMono8, kMono16, kStereo8, kStereo16 };

struct DeviceInfo {
  std::string_view dialogText;  // the Play Device dialog's entry
  std::string_view panelText;   // the status panel's name; empty where it shows none
  bool card = false;            // fed by the card's DMA; otherwise by the system timer
  FrameFormat format = FrameFormat::kMono8;
  std::uint16_t minRate = 0;
  std::uint16_t maxRate = 0;
};

// A device number outside the table is taken as `PcSpeaker`.
const DeviceInfo& DeviceEntry(std::uint8_t device);
std::uint8_t BytesPerFrame(std::uint8_t device);
// The rate range on the card found at start-up (an SB 16 widens devices 1 to 4).
std::uint16_t MinimumRate(std::uint8_t device);
std::uint16_t MaximumRate(std::uint8_t device);
// Whether the hardware found at start-up can serve the device.
bool DeviceAllowed(std::uint8_t device);
