/*
 * Feeds an SDL device from a ring that the machine's thread fills, and reports as virtual time how
 * far that sound has been played. Write pushes frames and counts those that do not fit; Callback
 * passes SDL's buffer to Play, which lets Fill take frames from the ring and then publishes the
 * chunk's size and time. PlayedUpTo and HeardUpTo turn these counters into a position through
 * PlayedPosition. SetDevice has to come before the first callback, as it prepares the resampler
 * and scratch buffer Fill uses.
 */
#include "host/audio/audio_output.h"

#include <algorithm>
#include <bit>
#include <chrono>

namespace host {

namespace {
// The ring holds far more than the machine is allowed to run ahead (the longest latency asked
// for, half a second, and a hand-over); it only overflows when the machine's pacing fails.
constexpr std::size_t kRingFrames = 65'536;

pc::TimeNs FramesToNs(std::uint64_t frames, int rateHz) {
  return static_cast<pc::TimeNs>(frames * pc::kNsPerSecond / static_cast<std::uint64_t>(rateHz));
}
}  // namespace

// With 4800 frames consumed, the last 1024 of them handed over 10 ms ago, 3776 frames (78.67 ms)
// are done and the position is 88.67 ms. The clamp holds it at the chunk's end when the next call
// is late. The counters are loaded separately, so the minimum keeps the unsigned subtraction from
// wrapping.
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

int AudioOutput::HandOverFrames(pc::TimeNs latency) {
  // For 60 ms this is 2880 / 6 = 480 frames, rounded down to 256. A zero or negative latency gives
  // 0 and ends at the lower limit of 64.
  const auto frames =
      static_cast<std::uint64_t>(std::max<pc::TimeNs>(latency, 0)) * kRateHz / pc::kNsPerSecond / 6;
  return static_cast<int>(std::clamp<std::uint64_t>(std::bit_floor(frames), 64, 2048));
}

std::unique_ptr<AudioOutput> AudioOutput::Open(pc::TimeNs latency, std::string& error) {
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  SDL_AudioSpec wanted{};
  wanted.freq = kRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = static_cast<Uint16>(HandOverFrames(latency));
  wanted.callback = &AudioOutput::Callback;
  // The callback keeps this raw pointer, so the object must stay at its address while the device
  // is open; moving the unique_ptr does not disturb that.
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
  output->SetDevice(got.freq, got.samples, HostNowNs());
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

std::unique_ptr<AudioOutput> AudioOutput::Unplugged(int deviceRateHz, int deviceFrames,
                                                    pc::TimeNs hostNow) {
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  output->SetDevice(deviceRateHz, deviceFrames, hostNow);
  return output;
}

void AudioOutput::SetDevice(int rateHz, int frames, pc::TimeNs hostNow) {
  deviceRateHz_ = rateHz;
  deviceFrames_ = std::max(frames, 1);
  chunkNs_ = FramesToNs(static_cast<std::uint64_t>(deviceFrames_), rateHz);
  resampler_ = Resampler(kRateHz, rateHz);
  // Room for the 48 kHz input of one device block, with 16 frames to spare: 1024 frames at 44100
  // Hz need 1114, so 1130 are kept. Sizing it here spares the callback an allocation.
  scratch_.resize(
      static_cast<std::size_t>(deviceFrames_) * kRateHz / static_cast<std::size_t>(rateHz) + 16);
  // The stall time counts from here; left at 0, the first PlayedUpTo could take a device that has
  // not called yet as lost.
  lastCallbackNs_.store(hostNow);
}

AudioOutput::AudioOutput() : ring_(kRingFrames) {}

// Closing the device ends the callbacks before the ring and buffers they use are destroyed.
AudioOutput::~AudioOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void AudioOutput::Write(std::span<const std::int16_t> interleaved) {
  if (Lost()) return;
  staging_.resize(interleaved.size() / 2);
  for (std::size_t i = 0; i < staging_.size(); ++i) {
    staging_[i] = StereoFrame{interleaved[2 * i], interleaved[2 * i + 1]};
  }
  const std::size_t pushed = ring_.Push(staging_);
  if (pushed < staging_.size()) dropped_.fetch_add(staging_.size() - pushed);
}

pc::TimeNs AudioOutput::HeardUpTo(pc::TimeNs hostNow) const {
  if (Lost()) return -1;
  const pc::TimeNs callbackAt = lastCallbackNs_.load(std::memory_order_acquire);
  const std::uint64_t chunk = lastChunkFrames_.load(std::memory_order_acquire);
  // Dropped frames never reach the device but do take up virtual time, so they count as consumed;
  // without them the position would stay behind by their length for good.
  const std::uint64_t consumed = ring_.Popped() + dropped_.load(std::memory_order_relaxed);
  return PlayedPosition(consumed, chunk, callbackAt, hostNow);
}

pc::TimeNs AudioOutput::PlayedUpTo(pc::TimeNs hostNow) {
  // Being lost is final: from here on HeardUpTo answers -1 and Write discards its input.
  if (hostNow - lastCallbackNs_.load(std::memory_order_acquire) > kStallNs) MarkLost();
  return HeardUpTo(hostNow);
}

void SDLCALL AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* frames = reinterpret_cast<StereoFrame*>(stream);
  static_cast<AudioOutput*>(self)->Play(
      std::span<StereoFrame>(frames, static_cast<std::size_t>(bytes) / sizeof(StereoFrame)),
      HostNowNs());
}

void AudioOutput::Play(std::span<StereoFrame> out, pc::TimeNs hostNow) {
  // The difference in popped frames, not out.size(), keeps the chunk in 48 kHz frames and leaves
  // out silence, which does not advance the position.
  const std::uint64_t before = ring_.Popped();
  Fill(out);
  // Stored before the time, because HeardUpTo loads the time first: having seen a new time, it
  // also sees a chunk size at least as recent.
  lastChunkFrames_.store(ring_.Popped() - before, std::memory_order_release);
  lastCallbackNs_.store(hostNow, std::memory_order_release);
}

void AudioOutput::StartAfter(pc::TimeNs buffered) {
  startFrames_.store(static_cast<std::uint64_t>(std::max<pc::TimeNs>(buffered, 0)) * kRateHz /
                     pc::kNsPerSecond);
}

void AudioOutput::Fill(std::span<StereoFrame> out) {
  const std::size_t asked = out.size();
  std::size_t missing = 0;
  // Before it starts, the device waits for the sound the machine is to fill it with, but
  // for half a second at most once some has come.
  if (!started_ && ring_.Size() > 0) waitedFrames_ += asked;
  if (!started_ && ring_.Size() < startFrames_.load(std::memory_order_relaxed) &&
      waitedFrames_ < static_cast<std::uint64_t>(deviceRateHz_ / 2)) {
    missing = asked;
    std::fill(out.begin(), out.end(), StereoFrame{});
  } else if (deviceRateHz_ == kRateHz) {
    started_ = true;
    const std::size_t got = ring_.Pop(out);
    missing = out.size() - got;
    if (got > 0) lastFrame_ = out[got - 1];
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), StereoFrame{});
  } else {
    started_ = true;
    while (!out.empty()) {
      // The scratch buffer holds the input for one device block, so a larger request is worked off
      // in pieces.
      std::size_t piece =
          std::min<std::size_t>(out.size(), static_cast<std::size_t>(deviceFrames_));
      const std::size_t need = resampler_.InputFor(piece);
      std::span<StereoFrame> in(scratch_.data(), std::min(need, scratch_.size()));
      if (in.size() < need) break;  // cannot happen: the scratch fits a whole block
      const std::size_t got = ring_.Pop(in);
      missing += need - got;
      // DropOuts judges by this frame whether a gap began in sound or in silence, so it must come
      // from the ring and not from the padding.
      if (got > 0) lastFrame_ = in[got - 1];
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
