#pragma once

#include <functional>
#include <string_view>

#include "host/audio/audio_output.h"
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
// machine may be ahead of the sound being heard by `Lead()` at most, so the sound neither drifts
// nor, while the host wakes the machine in time, runs dry; what the program does in answer to a
// key is heard after about the lead plus one hand-over to the device: the latency asked for.
// The machine sleeps until the sound it handed over has run down to what the host's recent
// lateness needs (one hand-over, a margin and the latest wake-ups' worst lateness); the window
// shows each of its frames when the frame's sound is heard, so it need not wake for them. A host
// that wakes it so late that this no longer fits lengthens the lead before the sound runs dry, up
// to a quarter of a second (or the latency asked for, if longer), and the lead comes back as the
// lateness fades. It starts at that longest lead, for the program's start-up, which keeps the
// machine busy, and comes back from it within a few seconds; the device starts playing once the
// machine has filled it. Without a device (or once it is gone) the host clock paces. While sound is
// due a wait may end before the next event, with nothing delivered, as a wait that host input ends
// does: the program's wait loops test their condition and wait again.
class RealtimePacer final : public pc::Pacer {
 public:
  struct Hooks {
    // Renders the machine's sound up to a virtual time and hands it to the device.
    std::function<void(pc::TimeNs upTo)> renderSound;
    // Host input arrived: arm the host-input timer for this virtual time.
    std::function<void(pc::TimeNs at)> inputArrived;
    std::function<void(std::string_view)> warn;
  };
  // The hooks of a session that plays the machine's output mix and warns on stderr.
  static Hooks MachineHooks(pc::Machine& machine, std::function<void(pc::TimeNs at)> inputArrived);
  // Key to sound unless asked otherwise: a player is no instrument, and a busy desktop wakes a
  // program tens of milliseconds late now and then.
  static constexpr pc::TimeNs kDefaultLatencyNs = 40 * pc::kNsPerMillisecond;
  // A machine that falls this far behind the host clock (no audio) lets the time go.
  static constexpr pc::TimeNs kMaxLagNs = 100 * pc::kNsPerMillisecond;

  RealtimePacer(HostWaiter& host, PlaybackClock* playback, Hooks hooks,
                pc::TimeNs latency = kDefaultLatencyNs);

  pc::TimeNs WaitUntil(pc::TimeNs now, pc::TimeNs nextDue) override;
  // From a hardware timer: holds back a machine that ran ahead without waiting (a polling loop
  // advances virtual time by its port accesses alone).
  void Throttle(pc::TimeNs now);

  // The latest virtual time the machine may have reached at host time `hostNow`.
  pc::TimeNs Allowed(pc::TimeNs hostNow, pc::TimeNs machineNow);
  bool SlavedToAudio() const { return playback_ != nullptr; }
  pc::TimeNs Lead() const { return lead_; }
  // The lead that the latency asked for leaves, and the longest it may grow to.
  pc::TimeNs AskedLead() const { return askedLead_; }
  pc::TimeNs LongestLead() const { return longestLead_; }
  // The worst lateness of the host's wake-ups lately (it fades after a while).
  pc::TimeNs RecentLateness() const { return late_; }
  // The longest lead the host's lateness asked for once the start was over, and the worst
  // lateness seen then.
  pc::TimeNs LongestLeadUsed() const { return longestUsed_; }
  pc::TimeNs WorstLateness() const { return worstLate_; }

 private:
  void Render(pc::TimeNs upTo);
  // The machine woke, or looked at the clock, `lateNs` later than the sound needed.
  void Observe(pc::TimeNs hostNow, pc::TimeNs lateNs);
  void SetLead();
  // A peak seen `since` ago as it is now: it holds for `hold`, then fades by half every
  // `halfLife`.
  static pc::TimeNs Faded(pc::TimeNs peak, pc::TimeNs since, pc::TimeNs hold, pc::TimeNs halfLife);
  void FollowHostClock(pc::TimeNs hostNow, pc::TimeNs machineNow);

  HostWaiter& host_;
  PlaybackClock* playback_;
  Hooks hooks_;
  pc::TimeNs chunk_ = 0;
  pc::TimeNs shortestRun_ = 0;
  pc::TimeNs leastLate_ = 0;
  pc::TimeNs askedLead_ = 0;
  pc::TimeNs longestLead_ = 0;
  pc::TimeNs lead_ = 0;
  pc::TimeNs run_ = 0;  // how far a machine held back may run at once
  pc::TimeNs late_ = 0;
  pc::TimeNs latePeak_ = 0;  // the last peak and when it was seen: it holds, then fades
  pc::TimeNs latePeakAt_ = 0;
  pc::TimeNs startedAt_ = 0;
  pc::TimeNs mostLate_ = 0;
  pc::TimeNs longestUsed_ = 0;
  pc::TimeNs worstLate_ = 0;
  pc::TimeNs allowedSeen_ = 0;  // what `Allowed` answered at the last look
  bool anchored_ = false;
  pc::TimeNs anchorHost_ = 0;
  pc::TimeNs anchorVirtual_ = 0;
  pc::TimeNs renderedTo_ = 0;
};

}  // namespace host
