#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pc/board/virtual_time.h"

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
  void Arm(TimerId id, TimeNs due) {
    slots_[static_cast<std::size_t>(id)].due = due;
    stale_ = true;
    checkHardware_ = checkAny_ = kPast;
  }
  void Disarm(TimerId id) { Arm(id, kNever); }
  bool IsArmed(TimerId id) const { return slots_.at(static_cast<std::size_t>(id)).due != kNever; }
  TimeNs DueTime(TimerId id) const { return slots_.at(static_cast<std::size_t>(id)).due; }

  // The earliest armed moment that wakes the machine (observers never do), or kNever.
  TimeNs NextDue(bool includeHostInput) const {
    if (stale_) Refresh();
    return includeHostInput ? earliestWaking_ : checkHardware_;
  }
  // Runs every timer due at or before `now`, earliest first; a callback may arm timers again.
  // Every delivery point asks; most find nothing due. Observers run with host input.
  void RunDue(TimeNs now, bool includeHostInput) {
    if (now >= (includeHostInput ? checkAny_ : checkHardware_)) RunTimers(now, includeHostInput);
  }

 private:
  // Each timer's moment and kind, apart from the rest: what every refresh reads.
  struct Slot {
    TimeNs due = kNever;
    Kind kind = Kind::kHardware;
  };
  struct Timer {
    bool inUse = false;
    // On the heap: a timer added by a callback may move the table, not the running callback.
    std::unique_ptr<Callback> callback;
    std::string name;
  };
  // The earliest moments, found again after any change: a few timers, one short pass.
  void Refresh() const;
  void RunTimers(TimeNs now, bool includeHostInput);
  bool IsRunning(TimerId id) const {
    return std::find(running_.begin(), running_.end(), id) != running_.end();
  }

  std::vector<Timer> timers_;
  std::vector<Slot> slots_;
  // The timers whose callbacks run (nested, innermost last): one removed meanwhile keeps its
  // callback until that returns.
  std::vector<TimerId> running_;
  // Valid unless `stale_`.
  mutable TimeNs earliestWaking_ = kNever;
  mutable bool stale_ = false;
  // What RunDue compares a delivery point's moment with: the earliest due moment of the timers
  // it would run, or kPast when that must be found again. One comparison at most points.
  static constexpr TimeNs kPast = std::numeric_limits<TimeNs>::min();
  mutable TimeNs checkHardware_ = kNever;
  mutable TimeNs checkAny_ = kNever;
};

}  // namespace pc
