/*
 * Carries the machine's sound to an SDL device and reports how much of it has been heard, as
 * virtual time. Write pushes frames into the ring on the machine's thread; Callback pops them on
 * SDL's thread through Fill, then publishes how many it took and when it was called. PlayedUpTo
 * combines those two values with the ring's running count, and answers -1 once the device is lost.
 */
#include "host/audio_output.h"

#include <algorithm>
#include <chrono>

namespace host {

namespace {
constexpr int kWantedFrames = 256;  // 5.3 ms a hand-over: a key is heard within 20 ms
// The ring holds far more than the machine is allowed to run ahead; it only overflows when the
// machine's pacing fails.
constexpr std::size_t kRingFrames = 16'384;

pc::TimeNs FramesToNs(std::uint64_t frames, int rateHz) {
  return static_cast<pc::TimeNs>(frames * pc::kNsPerSecond / static_cast<std::uint64_t>(rateHz));
}
}  // namespace

// Takes the last hand-over off the consumed total and adds the time since its callback, at most
// its own length. With 512 frames consumed, a last chunk of 256 and a callback 2 ms ago, it
// answers 5.333 + 2 = 7.333 ms.
pc::TimeNs PlayedPosition(std::uint64_t consumedFrames, std::uint64_t lastChunkFrames,
                          pc::TimeNs callbackAt, pc::TimeNs hostNow) {
  const std::uint64_t chunk = std::min(lastChunkFrames, consumedFrames);
  const pc::TimeNs intoChunk =
      std::clamp<pc::TimeNs>(hostNow - callbackAt, 0, FramesToNs(chunk, AudioOutput::kRateHz));
  return FramesToNs(consumedFrames - chunk, AudioOutput::kRateHz) + intoChunk;
}

pc::TimeNs AudioOutput::HostNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<AudioOutput> AudioOutput::Open(std::string& error) {
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  SDL_AudioSpec wanted{};
  wanted.freq = kRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kWantedFrames;
  wanted.callback = &AudioOutput::Callback;
  wanted.userdata = output.get();
  SDL_AudioSpec got{};
  // SDL converts the sample format and channels itself; the rate is ours to convert.
  output->device_ = SDL_OpenAudioDevice(
      nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (output->device_ == 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // The device starts paused: the callback does not run before this is done.
  output->deviceRateHz_ = got.freq;
  output->deviceFrames_ = std::max<int>(got.samples, 1);
  output->chunkNs_ = FramesToNs(static_cast<std::uint64_t>(output->deviceFrames_), got.freq);
  output->resampler_ = Resampler(kRateHz, got.freq);
  // Input for one device block, with 16 frames to spare for rounding and the carried position: 256
  // frames at 44100 Hz give 278 + 16 = 294.
  output->scratch_.resize(static_cast<std::size_t>(output->deviceFrames_) * kRateHz /
                              static_cast<std::size_t>(got.freq) +
                          16);
  // Starts the stall timer at opening; from the initial 0, the first PlayedUpTo could take the
  // device as lost before it had called back.
  output->lastCallbackNs_.store(HostNowNs());
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

AudioOutput::AudioOutput() : ring_(kRingFrames) {}

AudioOutput::~AudioOutput() {
  // Closing ends the callback before the ring and scratch buffer it uses are destroyed.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void AudioOutput::Write(std::span<const std::int16_t> interleaved) {
  if (lost_ || device_ == 0) return;
  staging_.resize(interleaved.size() / 2);
  for (std::size_t i = 0; i < staging_.size(); ++i) {
    staging_[i] = StereoFrame{interleaved[2 * i], interleaved[2 * i + 1]};
  }
  dropped_ += staging_.size() - ring_.Push(staging_);
}

pc::TimeNs AudioOutput::PlayedUpTo(pc::TimeNs hostNow) {
  if (lost_ || device_ == 0) return -1;
  // Loaded first because the callback stores it last: the values read after it are at least as new
  // as this stamp.
  const pc::TimeNs callbackAt = lastCallbackNs_.load(std::memory_order_acquire);
  const std::uint64_t chunk = lastChunkFrames_.load(std::memory_order_acquire);
  // Dropped frames count as consumed, since they took up virtual time too; otherwise an overflow
  // would leave the played position behind for good.
  const std::uint64_t consumed = ring_.Popped() + dropped_;
  if (hostNow - callbackAt > kStallNs) {
    lost_ = true;
    return -1;
  }
  return PlayedPosition(consumed, chunk, callbackAt, hostNow);
}

void SDLCALL AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* output = static_cast<AudioOutput*>(self);
  const pc::TimeNs now = HostNowNs();
  const std::uint64_t before = output->ring_.Popped();
  auto* frames = reinterpret_cast<StereoFrame*>(stream);
  output->Fill(
      std::span<StereoFrame>(frames, static_cast<std::size_t>(bytes) / sizeof(StereoFrame)));
  // Counts frames taken from the ring, at 48 kHz, not device frames, and leaves out the silence of
  // an underrun.
  output->lastChunkFrames_.store(output->ring_.Popped() - before, std::memory_order_release);
  output->lastCallbackNs_.store(now, std::memory_order_release);
}

void AudioOutput::Fill(std::span<StereoFrame> out) {
  const std::size_t asked = out.size();
  std::size_t missing = 0;
  if (deviceRateHz_ == kRateHz) {
    const std::size_t got = ring_.Pop(out);
    missing = out.size() - got;
    if (got > 0) lastFrame_ = out[got - 1];
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), StereoFrame{});
  } else {
    while (!out.empty()) {
      std::size_t piece =
          std::min<std::size_t>(out.size(), static_cast<std::size_t>(deviceFrames_));
      const std::size_t need = resampler_.InputFor(piece);
      std::span<StereoFrame> in(scratch_.data(), std::min(need, scratch_.size()));
      if (in.size() < need) break;  // cannot happen: the scratch fits a whole block
      const std::size_t got = ring_.Pop(in);
      missing += need - got;
      if (got > 0) lastFrame_ = in[got - 1];
      // The resampler needs exactly the input it asked for, so silence stands in for what the ring
      // lacked.
      std::fill(in.begin() + static_cast<std::ptrdiff_t>(got), in.end(), StereoFrame{});
      resampler_.Run(in, out.first(piece));
      out = out.subspan(piece);
    }
    std::fill(out.begin(), out.end(), StereoFrame{});
  }
  if (missing > 0) underrunFrames_.fetch_add(missing, std::memory_order_relaxed);
  dropOuts_.Account(asked, missing, lastFrame_);
}

}  // namespace host
