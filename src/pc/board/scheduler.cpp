/*
 * Keeps the timer table and runs what is due, earliest first. Changing a timer's moment just marks
 * the cached earliest moments stale; they are found again before their next use. Callbacks may
 * add, arm or remove timers, themselves included, so a slot whose callback is running is neither
 * reused nor cleared until it returns.
 */
#include "pc/board/scheduler.h"

#include <cassert>

namespace pc {

Scheduler::TimerId Scheduler::Add(std::string name, Kind kind, Callback callback) {
  Timer timer{true, std::make_unique<Callback>(std::move(callback)), std::move(name)};
  // Takes the first free slot, so a removed timer's id is handed out again.
  std::size_t i = 0;
  while (i < timers_.size() && (timers_[i].inUse || IsRunning(static_cast<TimerId>(i)))) ++i;
  if (i == timers_.size()) {
    timers_.emplace_back();
    slots_.emplace_back();
  }
  timers_[i] = std::move(timer);
  slots_[i].kind = kind;
  Disarm(static_cast<TimerId>(i));
  return static_cast<TimerId>(i);
}

void Scheduler::Remove(TimerId id) {
  assert(id >= 0 && static_cast<std::size_t>(id) < timers_.size());
  Disarm(id);
  Timer& timer = timers_[static_cast<std::size_t>(id)];
  if (IsRunning(id)) {
    timer.inUse = false;
    return;
  }
  timer = Timer{};
}

void Scheduler::Refresh() const {
  TimeNs hardware = kNever;
  TimeNs waking = kNever;
  TimeNs any = kNever;
  for (const Slot& slot : slots_) {
    any = std::min(any, slot.due);
    if (slot.kind == Kind::kObserver) continue;
    waking = std::min(waking, slot.due);
    if (slot.kind == Kind::kHardware) hardware = std::min(hardware, slot.due);
  }
  checkHardware_ = hardware;
  checkAny_ = any;
  earliestWaking_ = waking;
  stale_ = false;
}

void Scheduler::RunTimers(TimeNs now, bool includeHostInput) {
  for (;;) {
    if (stale_) Refresh();
    const TimeNs due = includeHostInput ? checkAny_ : checkHardware_;
    if (due > now) return;
    // The first of the timers due then.
    TimerId id = 0;
    // Needs no bound: due was taken from one of these slots. Equal moments run in id order.
    while (slots_[static_cast<std::size_t>(id)].due != due ||
           (!includeHostInput && slots_[static_cast<std::size_t>(id)].kind != Kind::kHardware)) {
      ++id;
    }
    // Disarmed before the call, so that an Arm made by the callback survives it.
    Disarm(id);
    running_.push_back(id);
    (*timers_[static_cast<std::size_t>(id)].callback)(due);
    running_.pop_back();
    // Removed by its own callback: the callback goes now.
    Timer& after = timers_[static_cast<std::size_t>(id)];
    if (!after.inUse && !IsRunning(id)) after = Timer{};
  }
}

}  // namespace pc
