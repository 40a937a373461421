#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/audio/audio_output.h"

namespace web {

// The machine's speakers on the page's audio worklet. The machine's sound collects here and goes
// to the worklet whenever the machine hands control to the browser; the worklet tells the page
// how far it has played, which paces the machine as an audio device's callback does. While the
// browser keeps the sound off, a silent device takes the sound as the page's clock goes (so the
// pacer never takes it for a device that went away, and the sound can start later).
class BrowserAudio final : public host::PlaybackClock {
 public:
  static constexpr int kRateHz = host::AudioOutput::kRateHz;

  // The machine's side: interleaved left, right frames.
  void Write(std::span<const std::int16_t> interleaved);
  // Sends what collected to the worklet.
  void Flush();

  // The page's side: the worklet runs (the browser let the sound start); it has played `frames`
  // in all, as of page time `atNs`; or it stopped (the host clock paces again).
  void Start();
  void Played(std::uint64_t frames, pc::TimeNs atNs);
  void Stopped();
  bool Running() const { return running_; }

  pc::TimeNs PlayedUpTo(pc::TimeNs hostNow) override;
  // The worklet reports about every 1,024 frames.
  pc::TimeNs ChunkNs() const override { return 1024 * pc::kNsPerSecond / kRateHz; }
  void StartAfter(pc::TimeNs buffered) override;

 private:
  std::vector<std::int16_t> waiting_;
  // The speakers' frames count from virtual time 0; those before the sound started went nowhere.
  std::uint64_t mixedFrames_ = 0;
  std::uint64_t firstSent_ = 0;
  std::uint64_t sentFrames_ = 0;
  std::uint64_t playedFrames_ = 0;
  pc::TimeNs playedAt_ = 0;
  bool running_ = false;
  // The silent device's: where it stands, and when it stood there (-1: not yet).
  std::uint64_t silentFrames_ = 0;
  pc::TimeNs silentAt_ = -1;
};

}  // namespace web
