#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/audio/drop_outs.h"
#include "host/audio/resampler.h"
#include "host/audio/spsc_ring.h"
#include "pc/board/virtual_time.h"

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
  // The device plays silence until this much sound waits for it, so that the machine's start
  // has a lead to spend.
  virtual void StartAfter(pc::TimeNs /*buffered*/) {}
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

  // Opens the default output device (SDL's audio must be initialised) with hand-overs that
  // suit a key-to-sound latency; nullptr and why.
  static std::unique_ptr<AudioOutput> Open(pc::TimeNs latency, std::string& error);
  // The frames of one hand-over asked of the device for a latency: a sixth of it or a little
  // less (a power of two), so that the machine has room to stay ahead of the device.
  static int HandOverFrames(pc::TimeNs latency);
  // The same without a device: whoever plays its part calls Play (a test's device on a clock of
  // its own).
  static std::unique_ptr<AudioOutput> Unplugged(int deviceRateHz, int deviceFrames,
                                                pc::TimeNs hostNow);
  ~AudioOutput() override;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // The machine's side: interleaved left, right frames. What does not fit is dropped.
  void Write(std::span<const std::int16_t> interleaved);
  // Frames waiting in the ring.
  std::size_t Buffered() const { return ring_.Size(); }

  pc::TimeNs PlayedUpTo(pc::TimeNs hostNow) override;
  // The same for any thread (the window times its frames by it), without taking a device that
  // stalls as lost: -1 once it is.
  pc::TimeNs HeardUpTo(pc::TimeNs hostNow) const;
  pc::TimeNs ChunkNs() const override { return chunkNs_; }
  void StartAfter(pc::TimeNs buffered) override;

  // The device went away (SDL said so, to the window's thread): stop using it.
  void MarkLost() { lost_.store(true, std::memory_order_relaxed); }
  bool Lost() const { return lost_.load(std::memory_order_relaxed); }
  SDL_AudioDeviceID Device() const { return device_; }
  int DeviceRateHz() const { return deviceRateHz_; }
  int DeviceFrames() const { return deviceFrames_; }
  std::uint64_t UnderrunFrames() const { return underrunFrames_.load(std::memory_order_relaxed); }
  const DropOuts& dropOuts() const { return dropOuts_; }

  // The device's side: one hand-over at host time `hostNow`, from the ring; what is missing
  // is played as silence and counted.
  void Play(std::span<StereoFrame> out, pc::TimeNs hostNow);

  // The host's clock in nanoseconds (the callback stamps its calls with it).
  static pc::TimeNs HostNowNs();

 private:
  AudioOutput();
  void SetDevice(int rateHz, int frames, pc::TimeNs hostNow);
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
  std::atomic<bool> lost_{false};
  std::atomic<std::uint64_t> dropped_{0};  // frames that did not fit (the writer adds them)
  // Written by the callback, read by the machine's thread.
  std::atomic<pc::TimeNs> lastCallbackNs_{0};
  std::atomic<std::uint64_t> lastChunkFrames_{0};
  std::atomic<std::uint64_t> underrunFrames_{0};
  std::atomic<std::uint64_t> startFrames_{0};
  bool started_ = false;            // the callback's: it has taken sound
  std::uint64_t waitedFrames_ = 0;  // the callback's: played as silence before, with sound waiting
  StereoFrame lastFrame_;           // the callback's: the last frame it played from the ring
  DropOuts dropOuts_;
};

}  // namespace host
