#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "host/audio/resampler.h"
#include "host/audio/spsc_ring.h"
#include "pc/sound/blaster/line_input.h"

namespace host {

// The host's recording device as the card's line input (`--line-in capture[:NAME]`), for the
// window's real-time runs. SDL's capture callback fills a ring; the card's ADC takes from it at
// the pace of virtual time, which the window keeps with the host's clock. A device that falls
// behind holds its last frame; one that runs ahead is caught up, so the delay stays short.
class CaptureLineInput : public pc::LineInput {
 public:
  // Null with SDL's reason when the device cannot be opened; `device` empty for the default.
  static std::shared_ptr<CaptureLineInput> Open(const std::string& device, std::string& error);
  ~CaptureLineInput() override;
  CaptureLineInput(const CaptureLineInput&) = delete;
  CaptureLineInput& operator=(const CaptureLineInput&) = delete;

  Levels At(pc::TimeNs now) override;
  int rateHz() const { return rateHz_; }
  // Frames the device has delivered so far.
  std::uint64_t FramesCaptured() const { return ring_.Pushed(); }

 private:
  CaptureLineInput();
  static void Callback(void* self, Uint8* stream, int bytes);

  SpscRing<StereoFrame> ring_;
  SDL_AudioDeviceID device_ = 0;
  int rateHz_ = 0;
  std::optional<pc::TimeNs> origin_;
  std::uint64_t taken_ = 0;  // frames the machine has moved past
  StereoFrame current_{};
};

}  // namespace host
