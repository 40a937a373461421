#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/board/port_bus.h"
#include "pc/board/scheduler.h"

namespace pc {

// The 8253 programmable interval timer: three counters on a 1,193,182 Hz clock. Channel 0's
// output rising edges raise IRQ 0; channel 2 feeds the speaker through its gate on port 61h.
class Pit {
 public:
  static constexpr std::int64_t kClockHz = 1'193'182;
  static constexpr std::uint16_t kCounterPort0 = 0x40;
  static constexpr std::uint16_t kControlPort = 0x43;

  using IrqLine = std::function<void()>;
  // Called before a channel's state changes, so a listener can render its output up to now.
  using ChangeListener = std::function<void(int channel, TimeNs now)>;
  // Called after a count has been loaded into a channel (the speaker's pulse widths).
  using LoadListener = std::function<void(int channel, TimeNs now, std::uint32_t count)>;

  Pit(PortBus& bus, Scheduler& scheduler, const Clock& clock, IrqLine irq0);
  ~Pit();
  Pit(const Pit&) = delete;
  Pit& operator=(const Pit&) = delete;

  void Write(std::uint16_t port, std::uint8_t value, TimeNs now);
  std::uint8_t Read(std::uint16_t port, TimeNs now);

  void SetGate(int channel, bool high, TimeNs now);
  bool Gate(int channel) const { return channels_[channel].gate; }
  // The counter's output at a moment not before the last change of the channel.
  bool Output(int channel, TimeNs t) const;
  std::uint16_t Count(int channel, TimeNs t) const;
  // The first moment after `t` at which the output changes if nothing is written meanwhile,
  // or kNever; `t` obeys the same rule as for Output.
  TimeNs NextOutputChange(int channel, TimeNs t) const;
  int Mode(int channel) const { return channels_[channel].mode; }
  // Counter value in use: 1..65536, 0 while no count has been written since the control word.
  std::uint32_t Reload(int channel) const { return channels_[channel].reload; }

  void SetChangeListener(int channel, ChangeListener listener) {
    listeners_[channel] = std::move(listener);
  }
  void SetLoadListener(int channel, LoadListener listener) {
    loadListeners_[channel] = std::move(listener);
  }

  static std::int64_t ClockAt(TimeNs t);
  static TimeNs TimeOfClock(std::int64_t clock);

 private:
  struct Channel {
    int mode = 3;
    int access = 3;  // 1 low byte, 2 high byte, 3 low then high
    std::uint32_t reload = 0;
    std::uint32_t pendingReload = 0;  // modes 2 and 3 take a new count at the period's end
    std::int64_t baseClock = 0;       // clock at which the counter was (re)loaded
    bool running = false;
    bool gate = true;
    bool writeHighNext = false;
    std::uint8_t lowByte = 0;
    bool latched = false;
    std::uint16_t latch = 0;
    bool readHighNext = false;
    std::int64_t pausedElapsed = 0;  // mode 0 holds its count while the gate is low
  };

  void Notify(int channel, TimeNs now);
  void WriteControl(std::uint8_t value, TimeNs now);
  void WriteCounter(int channel, std::uint8_t value, TimeNs now);
  void LoadCount(int channel, std::uint32_t count, TimeNs now);
  void CatchUp(Channel& c, std::int64_t clock) const;
  void ScheduleIrq0();
  void OnIrq0(TimeNs due);

  std::int64_t Elapsed(const Channel& c, std::int64_t clock) const {
    return (c.mode == 0 && !c.gate) ? c.pausedElapsed : clock - c.baseClock;
  }

  PortBus& bus_;
  Scheduler& scheduler_;
  const Clock& clock_;
  IrqLine irq0_;
  Scheduler::TimerId timer_;
  mutable std::array<Channel, 3> channels_{};
  std::array<ChangeListener, 3> listeners_{};
  std::array<LoadListener, 3> loadListeners_{};
};

}  // namespace pc
