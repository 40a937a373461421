/*
 * Models the timer's counters by arithmetic on virtual time instead of ticking them: a channel
 * keeps the clock at which its count began and its reload, and Count, Output and NextOutputChange
 * derive the rest on demand. Port writes go through WriteControl and WriteCounter to LoadCount,
 * which starts a count or leaves it pending. Channel 0 also keeps a scheduler timer armed for its
 * next interrupt edge. Notify runs before a channel's state changes, so a listener can still query
 * the old waveform up to that moment.
 */
#include "pc/chips/pit.h"

namespace pc {

namespace {
// A programmed 0 stands for 65536, the longest count; this also keeps the reload non-zero for the
// modulo operations below.
constexpr std::uint32_t ToReload(std::uint32_t count) {
  return count == 0 ? 65536u : count;
}
}  // namespace

Pit::Pit(PortBus& bus, Scheduler& scheduler, const Clock& clock, IrqLine irq0)
    : bus_(bus), scheduler_(scheduler), clock_(clock), irq0_(std::move(irq0)) {
  timer_ = scheduler_.Add("pit channel 0", Scheduler::Kind::kHardware,
                          [this](TimeNs due) { OnIrq0(due); });
  bus_.Map(
      kCounterPort0, kControlPort, [this](std::uint16_t port) { return Read(port, clock_.Now()); },
      [this](std::uint16_t port, std::uint8_t v) { Write(port, v, clock_.Now()); });
  // Until SetGate raises channel 2's gate, NextOutputChange reports no edge for it, and modes 2
  // and 3 hold its output high.
  channels_[2].gate = false;
}

Pit::~Pit() {
  // Both the timer and the port handlers capture this, so neither may outlive the object.
  scheduler_.Remove(timer_);
  bus_.Unmap(kCounterPort0, kControlPort);
}

// Whole seconds and the rest apart, so that the products fit in 64 bits at any time (the
// interrupt path runs these for every timer interrupt; 128-bit division is a library call).
std::int64_t Pit::ClockAt(TimeNs t) {
  const std::int64_t seconds = t / kNsPerSecond;
  const std::int64_t rest = t % kNsPerSecond;
  return seconds * kClockHz + rest * kClockHz / kNsPerSecond;
}

// Rounds up where ClockAt rounds down, so ClockAt(TimeOfClock(n)) is n again; rounding down here
// could fire an edge one clock early.
TimeNs Pit::TimeOfClock(std::int64_t clock) {
  const std::int64_t seconds = clock / kClockHz;
  const std::int64_t rest = clock % kClockHz;
  return seconds * kNsPerSecond + (rest * kNsPerSecond + kClockHz - 1) / kClockHz;
}

void Pit::Notify(int channel, TimeNs now) {
  if (listeners_[channel]) listeners_[channel](channel, now);
}

// Called before a channel's count or level is worked out, even from const queries, so that a
// pending reload which is due is applied first.
void Pit::CatchUp(Channel& c, std::int64_t clock) const {
  if (!c.running || c.pendingReload == 0 || (c.mode != 2 && c.mode != 3)) return;
  if (clock - c.baseClock < c.reload) return;
  // The new count took over at the end of the period that was running when it was written.
  c.baseClock += c.reload;
  c.reload = c.pendingReload;
  c.pendingReload = 0;
}

std::uint16_t Pit::Count(int channel, TimeNs t) const {
  Channel& c = channels_[channel];
  const std::int64_t clock = ClockAt(t);
  CatchUp(c, clock);
  // A stopped channel reads as its last reload; the cast turns 65536 into 0, as the 16-bit counter
  // shows it.
  if (!c.running) return static_cast<std::uint16_t>(c.reload);
  const std::int64_t elapsed = Elapsed(c, clock);
  switch (c.mode) {
    case 0:
    case 1:
    case 4:
    case 5:
      // Loaded one clock after the write, then counts down through zero and wraps.
      if (elapsed < 1) return static_cast<std::uint16_t>(c.reload);
      return static_cast<std::uint16_t>(c.reload - static_cast<std::uint32_t>(elapsed - 1));
    case 2:
      // Runs from reload down to 1 and never shows 0 for reloads below 65536: a reload of 5 gives
      // 5, 4, 3, 2, 1.
      return static_cast<std::uint16_t>(c.reload - elapsed % c.reload);
    default: {  // mode 3 counts down by two, twice per period
      const std::int64_t phase = elapsed % c.reload;
      // An odd reload gives the extra clock to the high half: 5 reads 4, 2, 0 while high, then 4,
      // 2 while low.
      const std::int64_t highClocks = (c.reload + 1) / 2;
      const std::int64_t within = phase < highClocks ? phase : phase - highClocks;
      const std::int64_t even = c.reload & ~1u;
      return static_cast<std::uint16_t>(even - 2 * within);
    }
  }
}

bool Pit::Output(int channel, TimeNs t) const {
  Channel& c = channels_[channel];
  const std::int64_t clock = ClockAt(t);
  CatchUp(c, clock);
  switch (c.mode) {
    case 0:
      if (!c.running) return false;
      // Goes high as Count reaches zero: the extra clock is the load delay, so a reload of 3
      // raises the output at elapsed 4.
      return Elapsed(c, clock) >= static_cast<std::int64_t>(c.reload) + 1;
    case 2:
      if (!c.running || !c.gate) return true;
      // Low only for the last clock of each period, when the count reads 1.
      return (clock - c.baseClock) % c.reload != c.reload - 1;
    case 3: {
      if (!c.running || !c.gate) return true;
      const std::int64_t phase = (clock - c.baseClock) % c.reload;
      return phase < (c.reload + 1) / 2;
    }
    default:
      return true;
  }
}

// The edge returned lies on a clock after the one containing t. NextOutputChange must agree with
// Output on where the level flips.
TimeNs Pit::NextOutputChange(int channel, TimeNs t) const {
  Channel& c = channels_[channel];
  const std::int64_t clock = ClockAt(t);
  CatchUp(c, clock);
  if (!c.running || !c.gate) return kNever;  // held: mode 0 pauses, modes 2 and 3 stay high
  const std::int64_t reload = c.reload;
  switch (c.mode) {
    case 0: {
      const std::int64_t edge = c.baseClock + reload + 1;
      return clock < edge ? TimeOfClock(edge) : kNever;
    }
    case 2: {
      // With a reload of 1 the phase is always 0 and the level constant, so there is no edge to
      // report.
      if (reload == 1) return kNever;
      const std::int64_t phase = (clock - c.baseClock) % reload;
      // With a reload of 5, phase 1 is three clocks from the low pulse at phase 4, and phase 4 is
      // one clock from its end.
      return TimeOfClock(phase == reload - 1 ? clock + 1 : clock + (reload - 1 - phase));
    }
    case 3: {
      if (reload == 1) return kNever;
      const std::int64_t phase = (clock - c.baseClock) % reload;
      const std::int64_t highClocks = (reload + 1) / 2;
      return TimeOfClock(phase < highClocks ? clock + (highClocks - phase)
                                            : clock + (reload - phase));
    }
    default:
      return kNever;
  }
}

void Pit::Write(std::uint16_t port, std::uint8_t value, TimeNs now) {
  if (port == kControlPort) {
    WriteControl(value, now);
  } else {
    WriteCounter(port - kCounterPort0, value, now);
  }
}

void Pit::WriteControl(std::uint8_t value, TimeNs now) {
  const int channel = value >> 6;
  if (channel == 3) return;  // read-back exists on the 8254 only
  Channel& c = channels_[channel];
  const int access = (value >> 4) & 3;
  if (access == 0) {  // counter latch
    // A second latch command before the first value has been read out is ignored, so the program
    // gets the count from the first one.
    if (!c.latched) {
      c.latch = Count(channel, now);
      c.latched = true;
      c.readHighNext = false;
    }
    return;
  }
  Notify(channel, now);
  c.access = access;
  c.mode = (value >> 1) & 7;
  if (c.mode > 5) c.mode -= 4;  // modes 6 and 7 are aliases of 2 and 3
  // A control word stops the channel until a new count is loaded; for channel 0 the reschedule
  // below therefore disarms the timer.
  c.running = false;
  c.pendingReload = 0;
  c.writeHighNext = false;
  c.latched = false;
  c.readHighNext = false;
  if (channel == 0) ScheduleIrq0();
}

void Pit::WriteCounter(int channel, std::uint8_t value, TimeNs now) {
  Channel& c = channels_[channel];
  switch (c.access) {
    case 1:
      LoadCount(channel, value, now);
      break;
    case 2:
      LoadCount(channel, static_cast<std::uint32_t>(value) << 8, now);
      break;
    default:
      // Low byte first, then high: A9h followed by 04h loads 04A9h, or 1193 clocks, about 1 ms.
      if (!c.writeHighNext) {
        c.lowByte = value;
        c.writeHighNext = true;
        if (c.mode == 0) {  // writing the first byte stops a mode-0 count
          Notify(channel, now);
          c.running = false;
        }
      } else {
        c.writeHighNext = false;
        LoadCount(channel, c.lowByte | (static_cast<std::uint32_t>(value) << 8), now);
      }
  }
}

void Pit::LoadCount(int channel, std::uint32_t count, TimeNs now) {
  Channel& c = channels_[channel];
  Notify(channel, now);
  const std::int64_t clock = ClockAt(now);
  CatchUp(c, clock);
  const std::uint32_t reload = ToReload(count);
  // A running periodic count is not restarted: the new value waits until CatchUp or OnIrq0 swaps
  // it in. Other cases begin counting from this clock.
  if (c.running && (c.mode == 2 || c.mode == 3)) {
    c.pendingReload = reload;
  } else {
    c.reload = reload;
    c.baseClock = clock;
    c.pausedElapsed = 0;
    c.running = true;
    c.pendingReload = 0;
  }
  if (channel == 0) ScheduleIrq0();
  // Unlike Notify's listeners, this one runs after the load and receives the reload with 0 already
  // turned into 65536.
  if (loadListeners_[channel]) loadListeners_[channel](channel, now, reload);
}

void Pit::SetGate(int channel, bool high, TimeNs now) {
  Channel& c = channels_[channel];
  // Repeating a level must do nothing: a second high in mode 0 would move baseClock by a stale
  // pausedElapsed.
  if (c.gate == high) return;
  Notify(channel, now);
  const std::int64_t clock = ClockAt(now);
  CatchUp(c, clock);
  if (c.mode == 0) {
    if (!high) {
      c.pausedElapsed = clock - c.baseClock;
    } else {
      // Shifts the start by the length of the pause: begun at clock 100, stopped at 140 and
      // resumed at 200, the count gets base 160 and continues at elapsed 40.
      c.baseClock = clock - c.pausedElapsed;
    }
  } else if (high && c.running) {
    c.baseClock = clock;  // a rising gate restarts the count in modes 2 and 3
  }
  c.gate = high;
  if (channel == 0) ScheduleIrq0();
}

// Must run after any change to channel 0's mode, count, gate or base, since the armed time is
// computed from them. Modes 1, 4 and 5 raise no interrupt here.
void Pit::ScheduleIrq0() {
  Channel& c = channels_[0];
  if (!c.running || !c.gate) {
    scheduler_.Disarm(timer_);
    return;
  }
  std::int64_t edgeClock;
  if (c.mode == 2 || c.mode == 3) {
    edgeClock = c.baseClock + c.reload;
  } else if (c.mode == 0) {
    edgeClock = c.baseClock + c.reload + 1;
  } else {
    scheduler_.Disarm(timer_);
    return;
  }
  scheduler_.Arm(timer_, TimeOfClock(edgeClock));
}

void Pit::OnIrq0(TimeNs due) {
  Channel& c = channels_[0];
  irq0_();
  if (c.mode == 2 || c.mode == 3) {
    // Steps by exactly one period rather than from the time of the call, so late delivery does not
    // accumulate as drift.
    c.baseClock += c.reload;
    if (c.pendingReload != 0) {
      c.reload = c.pendingReload;
      c.pendingReload = 0;
    }
    ScheduleIrq0();
  } else {
    scheduler_.Disarm(timer_);
  }
  (void)due;
}

std::uint8_t Pit::Read(std::uint16_t port, TimeNs now) {
  if (port == kControlPort) return 0xFF;
  Channel& c = channels_[port - kCounterPort0];
  // Without a latch the count is computed afresh for each byte, so the two halves of a 16-bit read
  // can come from different counts.
  const std::uint16_t value = c.latched ? c.latch : Count(port - kCounterPort0, now);
  std::uint8_t result;
  switch (c.access) {
    case 1:
      result = static_cast<std::uint8_t>(value);
      c.latched = false;
      break;
    case 2:
      result = static_cast<std::uint8_t>(value >> 8);
      c.latched = false;
      break;
    default:
      if (!c.readHighNext) {
        result = static_cast<std::uint8_t>(value);
        c.readHighNext = true;
      } else {
        result = static_cast<std::uint8_t>(value >> 8);
        c.readHighNext = false;
        // The latch is held until the high byte has gone out, so both bytes come from the same
        // value.
        c.latched = false;
      }
  }
  return result;
}

}  // namespace pc
