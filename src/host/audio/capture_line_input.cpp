/*
 * Opens an SDL recording device and answers what its level is at a given virtual time. Callback
 * copies what SDL delivers into a ring; At takes out as many frames as virtual time calls for
 * since its first call, and returns the last one taken. The ring is all that the two share.
 */
#include "host/audio/capture_line_input.h"

#include <cstring>
#include <span>
#include <vector>

namespace host {

namespace {

constexpr int kWantedRateHz = 48000;
constexpr Uint16 kWantedFrames = 1024;
// Half a second of room; more than a fifth of a second waiting is dropped down to a twentieth.
constexpr std::size_t kRingFrames = 1 << 15;

}  // namespace

CaptureLineInput::CaptureLineInput() : ring_(kRingFrames) {}

CaptureLineInput::~CaptureLineInput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

std::shared_ptr<CaptureLineInput> CaptureLineInput::Open(const std::string& device,
                                                         std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::shared_ptr<CaptureLineInput> input(new CaptureLineInput());
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kWantedFrames;
  wanted.callback = &CaptureLineInput::Callback;
  wanted.userdata = input.get();
  SDL_AudioSpec got{};
  // Only the rate may differ from the one asked for. At counts in the rate the device gave, so no
  // resampling is needed.
  input->device_ = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &wanted, &got,
                                       SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (input->device_ == 0) {
    error = SDL_GetError();
    return nullptr;
  }
  input->rateHz_ = got.freq;
  SDL_PauseAudioDevice(input->device_, 0);
  return input;
}

void CaptureLineInput::Callback(void* self, Uint8* stream, int bytes) {
  auto* input = static_cast<CaptureLineInput*>(self);
  const auto frames = static_cast<std::size_t>(bytes) / sizeof(StereoFrame);
  StereoFrame chunk[256];
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min<std::size_t>(256, frames - done);
    std::memcpy(chunk, stream + done * sizeof(StereoFrame), n * sizeof(StereoFrame));
    input->ring_.Push(std::span<const StereoFrame>(chunk, n));
    done += n;
  }
}

CaptureLineInput::Levels CaptureLineInput::At(pc::TimeNs now) {
  // The first call sets the origin; an earlier time than that gets the held frame and takes
  // nothing.
  if (!origin_) origin_ = now;
  if (now < *origin_ || rateHz_ <= 0) return {current_.left, current_.right};
  // The + 1 turns a frame's index into a count: to stand on frame 48, 49 frames must have been
  // taken.
  const auto wanted =
      static_cast<std::uint64_t>(pc::FramePositionAt(now - *origin_, rateHz_).frame) + 1;
  const auto rate = static_cast<std::size_t>(rateHz_);
  // Too much waiting: the device runs ahead of the machine's time.
  if (ring_.Size() > rate / 5) {
    // At 48000 Hz, more than 9600 waiting frames are cut to 2400. They are not added to taken_, so
    // the drop shortens the delay instead of counting as progress.
    std::vector<StereoFrame> drop(ring_.Size() - rate / 20);
    ring_.Pop(drop);
  }
  StereoFrame frame;
  while (taken_ < wanted && ring_.Pop(std::span<StereoFrame>(&frame, 1)) == 1) {
    current_ = frame;
    ++taken_;
  }
  // Behind: the last frame is held and the count starts again from here.
  if (taken_ < wanted) taken_ = wanted;
  return {current_.left, current_.right};
}

}  // namespace host
