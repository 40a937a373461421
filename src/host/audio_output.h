#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/drop_outs.h"
#include "host/resampler.h"
#include "host/spsc_ring.h"
#include "pc/virtual_time.h"

namespace host {

// Where the sound heard now stands, in the machine's virtual time: what paces the machine in
// real time. The audio device answers from what it has consumed; no answer means there is no
// device (any more) and the host clock paces instead.
class PlaybackClock {
 public:
  virtual ~PlaybackClock() = default;
  // Virtual time of the sound at the device at host time `hostNow`, or -1 without a device.
  virtual pc::TimeNs PlayedUpTo(pc::TimeNs hostNow) = 0;
  // How long one hand-over to the device lasts: how far ahead the machine must stay.
  virtual pc::TimeNs ChunkNs() const = 0;
  // Frames the device has played as silence for want of sound, so far.
  virtual std::uint64_t MissedFrames() const { return 0; }
};

// Where the sound at the device stands in virtual time (frames at 48 kHz from virtual time 0):
// every hand-over but the last has been played, the last one plays from its call on.
pc::TimeNs PlayedPosition(std::uint64_t consumedFrames, std::uint64_t lastChunkFrames,
                          pc::TimeNs callbackAt, pc::TimeNs hostNow);

// The machine's speakers on the host's audio device through SDL: the machine's thread writes
// 48 kHz stereo frames into a lock-free ring; SDL's audio callback, the only other thread,
// takes them out (resampled when the device runs at another rate) and touches nothing else.
// Missing frames are played as silence.
class AudioOutput final : public PlaybackClock {
 public:
  static constexpr int kRateHz = 48'000;
  // A device that has not asked for sound for this long is taken as lost.
  static constexpr pc::TimeNs kStallNs = 500 * pc::kNsPerMillisecond;

  // Opens the default output device (SDL's audio must be initialised); nullptr and why.
  static std::unique_ptr<AudioOutput> Open(std::string& error);
  ~AudioOutput() override;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // The machine's side: interleaved left, right frames. What does not fit is dropped.
  void Write(std::span<const std::int16_t> interleaved);
  // Frames waiting in the ring.
  std::size_t Buffered() const { return ring_.Size(); }

  pc::TimeNs PlayedUpTo(pc::TimeNs hostNow) override;
  pc::TimeNs ChunkNs() const override { return chunkNs_; }
  std::uint64_t MissedFrames() const override { return UnderrunFrames(); }

  // The device went away (SDL said so): stop using it.
  void MarkLost() { lost_ = true; }
  bool Lost() const { return lost_; }
  SDL_AudioDeviceID Device() const { return device_; }
  int DeviceRateHz() const { return deviceRateHz_; }
  int DeviceFrames() const { return deviceFrames_; }
  std::uint64_t UnderrunFrames() const { return underrunFrames_.load(std::memory_order_relaxed); }
  const DropOuts& dropOuts() const { return dropOuts_; }

  // The host's clock in nanoseconds (the callback stamps its calls with it).
  static pc::TimeNs HostNowNs();

 private:
  AudioOutput();
  static void SDLCALL Callback(void* self, Uint8* stream, int bytes);
  void Fill(std::span<StereoFrame> out);

  SpscRing<StereoFrame> ring_;
  Resampler resampler_{kRateHz, kRateHz};
  int deviceRateHz_ = kRateHz;
  int deviceFrames_ = 1;
  pc::TimeNs chunkNs_ = 0;
  std::vector<StereoFrame> scratch_;  // the callback's, sized once
  std::vector<StereoFrame> staging_;  // the writer's
  SDL_AudioDeviceID device_ = 0;
  bool lost_ = false;
  std::uint64_t dropped_ = 0;  // frames that did not fit (the writer's)
  // Written by the callback, read by the machine's thread.
  std::atomic<pc::TimeNs> lastCallbackNs_{0};
  std::atomic<std::uint64_t> lastChunkFrames_{0};
  std::atomic<std::uint64_t> underrunFrames_{0};
  StereoFrame lastFrame_;  // the callback's: the last frame it played from the ring
  DropOuts dropOuts_;
};

}  // namespace host
