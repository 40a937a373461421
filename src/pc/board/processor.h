#pragma once

#include <cstdint>
#include <functional>

#include "pc/board/virtual_time.h"

namespace pc {

// One port access costs an ISA bus cycle of virtual time.
inline constexpr TimeNs kPortAccessNs = kNsPerMicrosecond;

// What the machine's own firmware and drivers (the BIOS, DOS, the mouse driver) need of the
// processor that runs them. The machine provides it; they never see the machine itself.
class Processor {
 public:
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
  virtual void CallInterrupt(std::uint8_t vector) = 0;
  // Waits for the next event and delivers what it brings.
  virtual void Halt() = 0;
  // Every service call passes here first: interrupts and host input due meanwhile arrive.
  virtual void ServicePoint() = 0;
  virtual bool InterruptsEnabled() const = 0;
  // Runs native code as an interrupt handler runs: how a driver calls the program's handler.
  virtual void RunAsInterrupt(const std::function<void()>& code) = 0;

 protected:
  ~Processor() = default;
};

}  // namespace pc
