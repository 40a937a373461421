#pragma once

#include <functional>
#include <string_view>

#include "host/audio_output.h"
#include "pc/machine.h"

namespace host {

// The host's side of waiting: its clock, and a sleep that host input cuts short.
class HostWaiter {
 public:
  virtual ~HostWaiter() = default;
  // The host's steady clock in nanoseconds.
  virtual pc::TimeNs Now() = 0;
  // Sleeps until host time `until` at the latest, taking in host input meanwhile; answers true
  // as soon as some arrived (it waits in the host's queue for the machine).
  virtual bool Sleep(pc::TimeNs until) = 0;
};

// Paces the machine in real time. With an audio device the virtual clock is slaved to it: the
// machine may be ahead of the sound being heard by `Lead()` at most, so the sound never runs
// dry or drifts, and what the program does in answer to a key is heard after about the lead
// plus one hand-over to the device (under 20 ms with 5.3 ms hand-overs; a host that lets the
// sound run dry gets a longer lead, a hand-over each time). Without a device (or once it is gone)
// the host clock paces. While sound is due a wait may end before the next event, with nothing
// delivered, as a wait that host input ends does: the program's wait loops test their condition and
// wait again.
class RealtimePacer final : public pc::Pacer {
 public:
  struct Hooks {
    // Renders the machine's sound up to a virtual time and hands it to the device.
    std::function<void(pc::TimeNs upTo)> renderSound;
    // Host input arrived: arm the host-input timer for this virtual time.
    std::function<void(pc::TimeNs at)> inputArrived;
    std::function<void(std::string_view)> warn;
  };
  // A machine that falls this far behind the host clock (no audio) lets the time go.
  static constexpr pc::TimeNs kMaxLagNs = 100 * pc::kNsPerMillisecond;

  RealtimePacer(HostWaiter& host, PlaybackClock* playback, Hooks hooks);

  pc::TimeNs WaitUntil(pc::TimeNs now, pc::TimeNs nextDue) override;
  // From a hardware timer: holds back a machine that ran ahead without waiting (a polling loop
  // advances virtual time by its port accesses alone).
  void Throttle(pc::TimeNs now);
  // The virtual time of the window's next frame: a machine held back before it goes on when it
  // may reach it, so that one wake-up serves both.
  void WakeForFrame(pc::TimeNs at) { frameAt_ = at; }

  // The latest virtual time the machine may have reached at host time `hostNow`.
  pc::TimeNs Allowed(pc::TimeNs hostNow, pc::TimeNs machineNow);
  bool SlavedToAudio() const { return playback_ != nullptr; }
  pc::TimeNs Lead() const { return lead_; }

 private:
  void FollowHostClock(pc::TimeNs hostNow, pc::TimeNs machineNow);
  void SetLead(pc::TimeNs lead);
  void Render(pc::TimeNs upTo);

  HostWaiter& host_;
  PlaybackClock* playback_;
  Hooks hooks_;
  pc::TimeNs lead_ = 0;
  pc::TimeNs longestStill_ = 0;  // how long the machine may stay at one time while sound is due
  pc::TimeNs batch_ = 0;         // how far a machine held back may run once it goes on
  pc::TimeNs longestBatch_ = 0;  // the same when it goes on for a frame
  pc::TimeNs frameAt_ = pc::kNever;
  pc::TimeNs allowedSeen_ = 0;  // what `Allowed` answered at the last look
  bool anchored_ = false;
  pc::TimeNs anchorHost_ = 0;
  pc::TimeNs anchorVirtual_ = 0;
  pc::TimeNs renderedTo_ = 0;
  std::uint64_t missedSeen_ = 0;
};

}  // namespace host
