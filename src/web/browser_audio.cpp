/*
 * Keeps the playback position that paces the machine, as a count of frames turned into virtual
 * time. Sound written here is counted, collected while the worklet runs and sent on by Flush.
 * While it runs, the position follows its reports; otherwise it advances with the page's clock, up
 * to what the machine has mixed.
 */
#include "web/browser_audio.h"

#include <algorithm>

#include "web/browser.h"

namespace web {

void BrowserAudio::Write(std::span<const std::int16_t> interleaved) {
  // Counted with the sound off too, since Start takes this total as the position of the first
  // frame it sends.
  mixedFrames_ += interleaved.size() / 2;
  if (!running_) return;
  waiting_.insert(waiting_.end(), interleaved.begin(), interleaved.end());
}

void BrowserAudio::Flush() {
  if (waiting_.empty()) return;
  SendToWorklet(waiting_.data(), waiting_.size() / 2);
  sentFrames_ += waiting_.size() / 2;
  waiting_.clear();
}

void BrowserAudio::Start() {
  if (running_) return;
  running_ = true;
  firstSent_ = mixedFrames_;
  sentFrames_ = 0;
  playedFrames_ = 0;
  playedAt_ = BrowserNowNs();
}

void BrowserAudio::Stopped() {
  if (!running_) return;
  const pc::TimeNs now = BrowserNowNs();
  // Asked while running_ is still true, so the silent device carries on from the worklet's
  // position.
  silentFrames_ = static_cast<std::uint64_t>(PlayedUpTo(now)) * kRateHz / pc::kNsPerSecond;
  silentAt_ = now;
  running_ = false;
}

void BrowserAudio::Played(std::uint64_t frames, pc::TimeNs atNs) {
  playedFrames_ = frames;
  playedAt_ = atNs;
}

pc::TimeNs BrowserAudio::PlayedUpTo(pc::TimeNs hostNow) {
  if (!running_) {
    // It plays what the machine made as the clock goes, and waits for a machine behind.
    if (silentAt_ < 0) silentAt_ = hostNow;
    const auto elapsed = static_cast<std::uint64_t>(std::max<pc::TimeNs>(hostNow - silentAt_, 0));
    // 30,000 ns make 1.44 frames, counted as 1; silentAt_ then moves 20,833 ns and the rest counts
    // next time.
    const std::uint64_t frames = elapsed * kRateHz / pc::kNsPerSecond;
    if (silentFrames_ + frames >= mixedFrames_) {
      silentFrames_ = std::max(silentFrames_, mixedFrames_);
      silentAt_ = hostNow;
    } else {
      // The time of whole frames only: looked at often, it still moves on.
      silentFrames_ += frames;
      silentAt_ += static_cast<pc::TimeNs>(frames * pc::kNsPerSecond / kRateHz);
    }
    return static_cast<pc::TimeNs>(silentFrames_ * pc::kNsPerSecond / kRateHz);
  }
  // Between two reports the worklet goes on playing what it holds.
  const std::uint64_t since =
      static_cast<std::uint64_t>(std::max<pc::TimeNs>(hostNow - playedAt_, 0)) * kRateHz /
      pc::kNsPerSecond;
  // Capped at what was sent, so a late report cannot move the position past the sound the worklet
  // was given.
  const std::uint64_t played =
      std::min(playedFrames_ + since, std::max(sentFrames_, playedFrames_));
  return static_cast<pc::TimeNs>((firstSent_ + played) * pc::kNsPerSecond / kRateHz);
}

void BrowserAudio::StartAfter(pc::TimeNs buffered) {
  WorkletStartAfter(
      static_cast<std::size_t>(std::max<pc::TimeNs>(buffered, 0) * kRateHz / pc::kNsPerSecond));
}

}  // namespace web
