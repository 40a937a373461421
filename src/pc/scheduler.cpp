#include "pc/scheduler.h"

#include <cassert>

namespace pc {

Scheduler::TimerId Scheduler::Add(std::string name, Kind kind, Callback callback) {
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    if (!timers_[i].inUse) {
      timers_[i] = Timer{std::move(name), kind, std::move(callback), kNever, true};
      return static_cast<TimerId>(i);
    }
  }
  timers_.push_back(Timer{std::move(name), kind, std::move(callback), kNever, true});
  return static_cast<TimerId>(timers_.size() - 1);
}

void Scheduler::Remove(TimerId id) {
  assert(id >= 0 && static_cast<std::size_t>(id) < timers_.size());
  timers_[id] = Timer{};
}

void Scheduler::Arm(TimerId id, TimeNs due) {
  timers_.at(id).due = due;
}

void Scheduler::Disarm(TimerId id) {
  timers_.at(id).due = kNever;
}

bool Scheduler::IsArmed(TimerId id) const {
  return timers_.at(id).due != kNever;
}

TimeNs Scheduler::DueTime(TimerId id) const {
  return timers_.at(id).due;
}

TimeNs Scheduler::NextDue(bool includeHostInput) const {
  TimeNs next = kNever;
  for (const Timer& t : timers_) {
    if (t.inUse && t.due < next && (includeHostInput || t.kind == Kind::kHardware)) next = t.due;
  }
  return next;
}

void Scheduler::RunDue(TimeNs now, bool includeHostInput) {
  for (;;) {
    Timer* earliest = nullptr;
    for (Timer& t : timers_) {
      if (!t.inUse || t.due > now) continue;
      if (!includeHostInput && t.kind == Kind::kHostInput) continue;
      if (earliest == nullptr || t.due < earliest->due) earliest = &t;
    }
    if (earliest == nullptr) return;
    const TimeNs due = earliest->due;
    earliest->due = kNever;
    // Copy: the callback may add timers and so move the vector.
    Callback callback = earliest->callback;
    callback(due);
  }
}

}  // namespace pc
