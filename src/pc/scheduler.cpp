/*
 * Holds the timers in a vector whose index is the timer's id, and runs those due one at a time,
 * earliest first. Three cached minima let RunDue and NextDue answer without a scan; Arm lowers
 * them where it can, and changes that might raise one set stale_, which makes the next NextDue
 * call Refresh.
 */
#include "pc/scheduler.h"

#include <algorithm>
#include <cassert>

namespace pc {

Scheduler::TimerId Scheduler::Add(std::string name, Kind kind, Callback callback) {
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    // Reusing a freed slot leaves other ids untouched, but a removed id may later name another
    // timer, so its owner must forget it. The new timer is unarmed, so the minima still hold.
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
  stale_ = true;
}

void Scheduler::Arm(TimerId id, TimeNs due) {
  Timer& timer = timers_.at(id);
  // An earlier moment keeps the summary right; a later one may move the earliest away.
  if (due >= timer.due) stale_ = true;
  timer.due = due;
  // A timer moved from 500 to 300 can only lower the minimum; moved from 500 to 900 it may have
  // been the minimum, and a rescan is needed.
  if (!stale_) {
    if (timer.kind == Kind::kObserver) {
      earliestObserver_ = std::min(earliestObserver_, due);
    } else {
      earliestAll_ = std::min(earliestAll_, due);
    }
    if (timer.kind == Kind::kHardware && due < earliestHardware_) earliestHardware_ = due;
  }
}

void Scheduler::Disarm(TimerId id) {
  Timer& timer = timers_.at(id);
  if (timer.due != kNever) stale_ = true;
  timer.due = kNever;
}

void Scheduler::Refresh() const {
  earliestHardware_ = earliestAll_ = earliestObserver_ = kNever;
  for (const Timer& t : timers_) {
    if (!t.inUse) continue;
    if (t.kind == Kind::kObserver) {
      earliestObserver_ = std::min(earliestObserver_, t.due);
      continue;
    }
    earliestAll_ = std::min(earliestAll_, t.due);
    if (t.kind == Kind::kHardware) earliestHardware_ = std::min(earliestHardware_, t.due);
  }
  stale_ = false;
}

bool Scheduler::IsArmed(TimerId id) const {
  return timers_.at(id).due != kNever;
}

TimeNs Scheduler::DueTime(TimerId id) const {
  return timers_.at(id).due;
}

TimeNs Scheduler::NextDue(bool includeHostInput) const {
  if (stale_) Refresh();
  return includeHostInput ? earliestAll_ : earliestHardware_;
}

void Scheduler::RunTimers(TimeNs now, bool includeHostInput) {
  for (;;) {
    // NextDue comes first because it also refreshes earliestObserver_, which it leaves out of its
    // answer.
    if (NextDue(includeHostInput) > now && (!includeHostInput || earliestObserver_ > now)) return;
    Timer* earliest = nullptr;
    for (Timer& t : timers_) {
      if (!t.inUse || t.due > now) continue;
      if (!includeHostInput && t.kind != Kind::kHardware) continue;
      // On equal moments the lower slot runs first.
      if (earliest == nullptr || t.due < earliest->due) earliest = &t;
    }
    if (earliest == nullptr) return;
    const TimeNs due = earliest->due;
    // Disarmed before the callback, so that a new Arm made inside it survives.
    earliest->due = kNever;
    stale_ = true;
    // Copy: the callback may add timers and so move the vector.
    Callback callback = earliest->callback;
    callback(due);
  }
}

}  // namespace pc
