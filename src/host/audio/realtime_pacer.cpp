#include "host/audio/realtime_pacer.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace host {

namespace {
using pc::kNsPerMillisecond;
using pc::TimeNs;

// Close enough: a sleep shorter than this costs more than it gains.
constexpr TimeNs kToleranceNs = 500 * pc::kNsPerMicrosecond;
// Room beyond the lateness seen: the next wake-up may be later still, by a quarter more and
// this. And however punctual the host has been, the machine wakes with the sound of this much
// lateness still at the device: a busy desktop's first hiccup is not heard.
constexpr TimeNs kMarginNs = 2 * kNsPerMillisecond;
constexpr TimeNs kLeastLateNs = 10 * kNsPerMillisecond;
// A machine held back runs at least this far at each wake-up (a timer-fed device interrupts
// every 22 µs, a card a few hundred times a second; each wake-up costs the host far more than
// the events it lets through), or a quarter of a shorter latency asked for, and at least
// kLeastRunNs where the longest lead leaves no more.
constexpr TimeNs kShortestRunNs = 8 * kNsPerMillisecond;
constexpr TimeNs kLeastRunNs = kNsPerMillisecond;
// How long the lead may grow on a host that wakes the machine late (unless more was asked for).
constexpr TimeNs kLongestLeadNs = 250 * kNsPerMillisecond;
// While the machine runs without waiting, its sound reaches the device at least this often.
constexpr TimeNs kRenderStepNs = kNsPerMillisecond;
// The worst lateness seen holds for a while, then fades by half every so often (a busy host
// wakes a program late again and again, seconds apart); the start's lead fades sooner.
constexpr TimeNs kLateHoldNs = 20 * pc::kNsPerSecond;
constexpr TimeNs kLateHalfLifeNs = 5 * pc::kNsPerSecond;
constexpr TimeNs kStartHoldNs = 2 * pc::kNsPerSecond;
constexpr TimeNs kStartHalfLifeNs = 500 * kNsPerMillisecond;
// The device's first hand-overs come before the machine has sound: no lateness is counted then.
constexpr TimeNs kStartNs = 250 * kNsPerMillisecond;
}  // namespace

RealtimePacer::Hooks RealtimePacer::MachineHooks(pc::Machine& machine,
                                                 std::function<void(TimeNs at)> inputArrived) {
  Hooks hooks;
  hooks.renderSound = [&machine](TimeNs upTo) {
    machine.outputMix().RenderUpTo(upTo);
    machine.outputMix().Flush();
  };
  hooks.inputArrived = std::move(inputArrived);
  hooks.warn = [](std::string_view text) { std::cerr << "ondascope: " << text << '\n'; };
  return hooks;
}

RealtimePacer::RealtimePacer(HostWaiter& host, PlaybackClock* playback, Hooks hooks, TimeNs latency)
    : host_(host), playback_(playback), hooks_(std::move(hooks)) {
  if (playback_ != nullptr) {
    chunk_ = playback_->ChunkNs();
    // The device takes one hand-over at a time; while it plays one, the next must be ready.
    shortestRun_ = std::min(kShortestRunNs, latency / 4);
    askedLead_ = std::max(latency - chunk_, chunk_ + kMarginNs + shortestRun_);
    longestLead_ = std::max(askedLead_, kLongestLeadNs);
    // A short latency asked for leaves room for less.
    leastLate_ = std::clamp<TimeNs>((askedLead_ - chunk_ - kMarginNs - shortestRun_) * 4 / 5, 0,
                                    kLeastLateNs);
    // The most lateness the longest lead covers. The program's start (the panel drawn and
    // faded in, a song loaded and scanned) keeps the machine busy for longer than a lead of the
    // latency asked for lasts on a busy host: it counts as that much lateness, which fades
    // sooner than lateness seen.
    startedAt_ = host_.Now();
    mostLate_ = (longestLead_ - chunk_ - kMarginNs - shortestRun_) * 4 / 5;
    late_ = mostLate_;
    // (Less than the machine reaches before it waits for the device.)
    playback_->StartAfter(mostLate_);
  }
  SetLead();
}

TimeNs RealtimePacer::Faded(TimeNs peak, TimeNs since, TimeNs hold, TimeNs halfLife) {
  since -= hold;
  if (since <= 0) return peak;
  if (since > 16 * halfLife) return 0;
  return static_cast<TimeNs>(static_cast<double>(peak) * std::exp2(-static_cast<double>(since) /
                                                                   static_cast<double>(halfLife)));
}

void RealtimePacer::SetLead() {
  // What the device must still hold when the machine is due to wake.
  const TimeNs late = std::max(late_, leastLate_);
  const TimeNs need = chunk_ + kMarginNs + late + late / 4;
  lead_ = std::clamp(need + shortestRun_, askedLead_, longestLead_);
  run_ = std::max(kLeastRunNs, lead_ - need);
}

void RealtimePacer::Observe(TimeNs hostNow, TimeNs lateNs) {
  TimeNs late = Faded(latePeak_, hostNow - latePeakAt_, kLateHoldNs, kLateHalfLifeNs);
  if (lateNs > late) {
    late = std::min(lateNs, mostLate_);
    latePeak_ = late;
    latePeakAt_ = hostNow;
  }
  const TimeNs start = Faded(mostLate_, hostNow - startedAt_, kStartHoldNs, kStartHalfLifeNs);
  late_ = std::max(late, start);
  SetLead();
  if (start == 0) {
    longestUsed_ = std::max(longestUsed_, lead_);
    worstLate_ = std::max(worstLate_, std::min(lateNs, mostLate_));
  }
}

void RealtimePacer::FollowHostClock(TimeNs hostNow, TimeNs machineNow) {
  anchored_ = true;
  anchorHost_ = hostNow;
  anchorVirtual_ = machineNow;
}

TimeNs RealtimePacer::Allowed(TimeNs hostNow, TimeNs machineNow) {
  if (playback_ != nullptr) {
    const TimeNs played = playback_->PlayedUpTo(hostNow);
    if (played >= 0) return played + lead_;
    playback_ = nullptr;
    if (hooks_.warn) hooks_.warn("the audio device stopped; playing on without sound");
    FollowHostClock(hostNow, machineNow);
  }
  if (!anchored_) FollowHostClock(hostNow, machineNow);
  TimeNs allowed = anchorVirtual_ + (hostNow - anchorHost_);
  if (allowed - machineNow > kMaxLagNs) {
    // The host could not keep up; catching up in a burst would help nobody.
    FollowHostClock(hostNow, machineNow);
    allowed = machineNow;
  }
  return allowed;
}

void RealtimePacer::Render(TimeNs upTo) {
  if (upTo <= renderedTo_) return;
  renderedTo_ = upTo;
  if (hooks_.renderSound) hooks_.renderSound(upTo);
}

TimeNs RealtimePacer::WaitUntil(TimeNs now, TimeNs nextDue) {
  // Within what the host allowed at the last look the machine goes on without reading the
  // clock again (a timer-fed device has an event every 22 µs); what is allowed never shrinks
  // much while the device plays.
  if (nextDue <= allowedSeen_) {
    if (now - renderedTo_ >= kRenderStepNs) Render(now);
    return nextDue;
  }
  Render(now);
  // Far events: the machine goes on to a nearer time where, finding nothing due, it waits
  // again, and hands its sound up to there to the device. (Rendering ahead of the machine's
  // clock instead would have the devices answer for a time the machine has not reached.)
  // Without a device the machine keeps to the host clock in steps it cannot lag behind.
  const TimeNs step = playback_ != nullptr ? run_ : kMaxLagNs / 2;
  const TimeNs target = std::min(nextDue, now + step);
  TimeNs sleptUntil = pc::kNever;  // the host time at which the last sleep was to end
  for (;;) {
    const TimeNs hostNow = host_.Now();
    const TimeNs allowed = Allowed(hostNow, now);
    allowedSeen_ = allowed;
    if (playback_ != nullptr && allowed > kStartNs + lead_) {
      // How much less sound the device holds than planned (a machine that took long over its
      // work), or how late the host woke it (which the device, once it has run dry, no longer
      // shows).
      TimeNs late = allowed - now - run_;
      if (sleptUntil != pc::kNever) late = std::max(late, hostNow - sleptUntil);
      Observe(hostNow, late);
    }
    if (allowed + kToleranceNs >= nextDue) return nextDue;
    if (allowed + kToleranceNs >= target) return std::max(target, std::min(allowed, nextDue));
    // With a device, until the machine may run a whole run at once.
    const TimeNs wake = playback_ != nullptr ? now + run_ : target;
    sleptUntil = hostNow + (wake - allowed);
    if (host_.Sleep(sleptUntil)) {
      const TimeNs resume = std::max(now, std::min(nextDue, Allowed(host_.Now(), now)));
      if (hooks_.inputArrived) hooks_.inputArrived(resume);
      return resume;
    }
  }
}

void RealtimePacer::Throttle(TimeNs now) {
  Render(now);
  for (;;) {
    const TimeNs hostNow = host_.Now();
    const TimeNs allowed = Allowed(hostNow, now);
    if (allowed + kToleranceNs >= now) return;
    // Input taken in meanwhile stays queued: it is delivered where the program next waits.
    const TimeNs until = hostNow + (now - allowed);
    if (host_.Sleep(until)) {
      if (hooks_.inputArrived) hooks_.inputArrived(now);
    } else if (playback_ != nullptr) {
      Observe(host_.Now(), host_.Now() - until);
    }
  }
}

}  // namespace host
