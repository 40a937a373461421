#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pc/virtual_time.h"

namespace pc {

// The machine's event queue: a small set of named timers, each armed for at most one moment.
// Devices own their timers; a machine has a dozen of them, so a linear scan beats a heap.
class Scheduler {
 public:
  // Hardware events run at every delivery point; host input only where the program waits or
  // calls a service, so that it never lands between two port accesses of the main program.
  // An observer runs where host input would, but never wakes a waiting machine: it watches
  // (a video's frames) without changing when the program runs.
  enum class Kind { kHardware, kHostInput, kObserver };
  using Callback = std::function<void(TimeNs due)>;
  using TimerId = int;

  TimerId Add(std::string name, Kind kind, Callback callback);
  void Remove(TimerId id);
  void Arm(TimerId id, TimeNs due);
  void Disarm(TimerId id);
  bool IsArmed(TimerId id) const;
  TimeNs DueTime(TimerId id) const;

  // The earliest armed moment that wakes the machine (observers never do), or kNever.
  TimeNs NextDue(bool includeHostInput) const;
  // Runs every timer due at or before `now`, earliest first; a callback may arm timers again.
  // Every delivery point asks; most find nothing due. Observers run with host input.
  void RunDue(TimeNs now, bool includeHostInput) {
    if (!stale_ &&
        (includeHostInput ? std::min(earliestAll_, earliestObserver_) : earliestHardware_) > now) {
      return;
    }
    RunTimers(now, includeHostInput);
  }

 private:
  struct Timer {
    std::string name;
    Kind kind = Kind::kHardware;
    Callback callback;
    TimeNs due = kNever;
    bool inUse = false;
  };
  // The earliest armed moments, hardware only and with host input; valid unless `stale_`. Most
  // delivery points find nothing due, and answer from these without scanning.
  void Refresh() const;
  void RunTimers(TimeNs now, bool includeHostInput);
  std::vector<Timer> timers_;
  mutable TimeNs earliestHardware_ = kNever;
  mutable TimeNs earliestAll_ = kNever;  // hardware and host input
  mutable TimeNs earliestObserver_ = kNever;
  mutable bool stale_ = false;
};

}  // namespace pc
