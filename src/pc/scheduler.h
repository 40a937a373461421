#pragma once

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
  enum class Kind { kHardware, kHostInput };
  using Callback = std::function<void(TimeNs due)>;
  using TimerId = int;

  TimerId Add(std::string name, Kind kind, Callback callback);
  void Remove(TimerId id);
  void Arm(TimerId id, TimeNs due);
  void Disarm(TimerId id);
  bool IsArmed(TimerId id) const;
  TimeNs DueTime(TimerId id) const;

  // The earliest armed moment, or kNever.
  TimeNs NextDue(bool includeHostInput) const;
  // Runs every timer due at or before `now`, earliest first; a callback may arm timers again.
  void RunDue(TimeNs now, bool includeHostInput);

 private:
  struct Timer {
    std::string name;
    Kind kind = Kind::kHardware;
    Callback callback;
    TimeNs due = kNever;
    bool inUse = false;
  };
  std::vector<Timer> timers_;
};

}  // namespace pc
