#include "host/realtime_pacer.h"

#include <algorithm>

namespace host {

namespace {
// Close enough: a sleep shorter than this costs more than it gains.
constexpr pc::TimeNs kToleranceNs = 500 * pc::kNsPerMicrosecond;
// Room for the host's scheduling: a busy host wakes the machine a few milliseconds late.
constexpr pc::TimeNs kMarginNs = 3 * pc::kNsPerMillisecond;
// The lead is what a key's answer waits before it is heard: two hand-overs and the margin,
// and more only on a host that let the sound run dry with that (each time by a hand-over).
constexpr pc::TimeNs kMinLeadNs = 12 * pc::kNsPerMillisecond;
constexpr pc::TimeNs kMaxLeadNs = 60 * pc::kNsPerMillisecond;
// The device's first hand-overs come before the machine has sound: silence there is no sign.
constexpr pc::TimeNs kStartNs = 250 * pc::kNsPerMillisecond;
constexpr pc::TimeNs kMinStillNs = 4 * pc::kNsPerMillisecond;
// A machine held back waits until it may run this far at once (or to the next frame): each
// wake-up costs the host far more than the events it lets through (a timer-fed device
// interrupts every 22 µs).
constexpr pc::TimeNs kBatchNs = 8 * pc::kNsPerMillisecond;
constexpr pc::TimeNs kLongestBatchNs = 20 * pc::kNsPerMillisecond;
}  // namespace

RealtimePacer::RealtimePacer(HostWaiter& host, PlaybackClock* playback, Hooks hooks)
    : host_(host),
      playback_(playback),
      hooks_(std::move(hooks)),
      batch_(kBatchNs),
      longestBatch_(kLongestBatchNs) {
  if (playback_ != nullptr) {
    // The device takes one hand-over at a time; while it plays one, the next must be ready.
    SetLead(std::max(kMinLeadNs, 2 * playback_->ChunkNs() + kMarginNs));
  }
}

void RealtimePacer::SetLead(pc::TimeNs lead) {
  lead_ = lead;
  // The machine's sound reaches the ring only as far as its clock: a machine that stays at one
  // time for longer would let the ring run down below a hand-over.
  longestStill_ = std::max(kMinStillNs, lead_ - playback_->ChunkNs() - kMarginNs);
  batch_ = std::min(kBatchNs, longestStill_);
  longestBatch_ = std::min(kLongestBatchNs, longestStill_);
}

void RealtimePacer::FollowHostClock(pc::TimeNs hostNow, pc::TimeNs machineNow) {
  anchored_ = true;
  anchorHost_ = hostNow;
  anchorVirtual_ = machineNow;
}

pc::TimeNs RealtimePacer::Allowed(pc::TimeNs hostNow, pc::TimeNs machineNow) {
  if (playback_ != nullptr) {
    const pc::TimeNs played = playback_->PlayedUpTo(hostNow);
    if (played >= 0) {
      const std::uint64_t missed = playback_->MissedFrames();
      if (missed != missedSeen_) {
        missedSeen_ = missed;
        if (played > kStartNs && lead_ < kMaxLeadNs) {
          SetLead(std::min(kMaxLeadNs, lead_ + playback_->ChunkNs()));
        }
      }
      return played + lead_;
    }
    playback_ = nullptr;
    if (hooks_.warn) hooks_.warn("the audio device stopped; playing on without sound");
    FollowHostClock(hostNow, machineNow);
  }
  if (!anchored_) FollowHostClock(hostNow, machineNow);
  pc::TimeNs allowed = anchorVirtual_ + (hostNow - anchorHost_);
  if (allowed - machineNow > kMaxLagNs) {
    // The host could not keep up; catching up in a burst would help nobody.
    FollowHostClock(hostNow, machineNow);
    allowed = machineNow;
  }
  return allowed;
}

void RealtimePacer::Render(pc::TimeNs upTo) {
  if (upTo <= renderedTo_) return;
  renderedTo_ = upTo;
  if (hooks_.renderSound) hooks_.renderSound(upTo);
}

pc::TimeNs RealtimePacer::WaitUntil(pc::TimeNs now, pc::TimeNs nextDue) {
  Render(now);
  // Within what the host allowed at the last look the machine goes on without reading the
  // clock again (a timer-fed device has an event every 22 µs); what is allowed never shrinks
  // while the device plays.
  if (nextDue <= allowedSeen_) return nextDue;
  // Far events: the machine goes on to a nearer time where, finding nothing due, it waits
  // again, and hands its sound up to there to the device. (Rendering ahead of the machine's
  // clock instead would have the devices answer for a time the machine has not reached.)
  const pc::TimeNs target = playback_ != nullptr ? std::min(nextDue, now + longestStill_) : nextDue;
  for (;;) {
    const pc::TimeNs hostNow = host_.Now();
    const pc::TimeNs allowed = Allowed(hostNow, now);
    allowedSeen_ = allowed;
    if (allowed + kToleranceNs >= nextDue) return nextDue;
    if (allowed + kToleranceNs >= target) return std::max(target, std::min(allowed, nextDue));
    const bool frameNear = frameAt_ > now && frameAt_ - now <= longestBatch_;
    const pc::TimeNs wake = std::max(target, frameNear ? frameAt_ : now + batch_);
    if (host_.Sleep(hostNow + (wake - allowed))) {
      const pc::TimeNs resume = std::max(now, std::min(nextDue, Allowed(host_.Now(), now)));
      if (hooks_.inputArrived) hooks_.inputArrived(resume);
      return resume;
    }
  }
}

void RealtimePacer::Throttle(pc::TimeNs now) {
  Render(now);
  for (;;) {
    const pc::TimeNs hostNow = host_.Now();
    const pc::TimeNs allowed = Allowed(hostNow, now);
    if (allowed + kToleranceNs >= now) return;
    // Input taken in meanwhile stays queued: it is delivered where the program next waits.
    if (host_.Sleep(hostNow + (now - allowed))) {
      if (hooks_.inputArrived) hooks_.inputArrived(now);
    }
  }
}

}  // namespace host
